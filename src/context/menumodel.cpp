/*
 * Builds a fixed two-level tree of menu entries and serves it through the item-model interface.
 * Each index carries a raw pointer to its node, so parent(), rowCount() and data() read the node
 * directly instead of searching for it. Top-level categories live in a root list, and each
 * category owns its leaves. The type of value each node holds decides the node type that the view
 * reads through a custom role.
 */
#include "context/menumodel.h"

#include "context/actionmodel.h"
#include "filters/filterfactory.h"
#include "utils/iconpaths.h"

#include <QIcon>
#include <QList>

#include <variant>

class MenuModelPrivate
{
public:
    // One entry of the menu tree. A category has no value, no parent and an icon; a leaf has a
    // filter or an action id, its category as parent, no children and no icon.
    struct TreeNode {
        using Value = std::variant<std::monostate, ImageFilter::ImageFilterId, ActionModel::ActionId>;

        // The value is stored as given; a category passes monostate and a null parent.
        TreeNode(QString title, Value value, TreeNode* parent)
            : title(std::move(title))
            , value(value)
            , parent(parent)
        {
        }
        // Deleting a node deletes its whole subtree, so only the root list has to be freed.
        ~TreeNode() { qDeleteAll(children); }
        // Copying is disabled, because two copies would both delete the same children.
        TreeNode(const TreeNode&) = delete;
        TreeNode& operator=(const TreeNode&) = delete;

        // Example: a Crop leaf holds an ImageFilterId and reports FilterType; a category holds
        // monostate and falls through to ParentType.
        MenuModel::NodeType type() const
        {
            if (std::holds_alternative<ActionModel::ActionId>(value))
                return MenuModel::ActionType;
            if (std::holds_alternative<ImageFilter::ImageFilterId>(value))
                return MenuModel::FilterType;
            return MenuModel::ParentType;
        }

        QString title;
        Value value;
        TreeNode* parent;
        QList<TreeNode*> children; // owned
        QIcon icon;
    };

    explicit MenuModelPrivate(MenuModel* q) : q(q) {}
    // Deleting each root frees every leaf through the node destructor.
    ~MenuModelPrivate() { qDeleteAll(roots); }

    void populate();
    TreeNode* addCategory(const QString& title, const QString& iconFile);
    void addFilter(TreeNode* category, ImageFilter::ImageFilterId id);
    void addAction(TreeNode* category, const QString& title, ActionModel::ActionId id);

    // Valid only for indexes made by this model, whose internal pointer is always a TreeNode.
    static TreeNode* node(const QModelIndex& index) { return static_cast<TreeNode*>(index.internalPointer()); }

    MenuModel* q;
    QList<TreeNode*> roots; // owned, in display order
};

MenuModelPrivate::TreeNode* MenuModelPrivate::addCategory(const QString& title, const QString& iconFile)
{
    auto* category = new TreeNode(title, std::monostate{}, nullptr);
    // The icon is shown for the selected mode only.
    category->icon.addFile(iconFile, QSize(), QIcon::Selected, QIcon::Off);
    // Categories are appended in call order, so the call sequence in populate() sets their rows.
    roots << category;
    return category;
}

void MenuModelPrivate::addFilter(TreeNode* category, ImageFilter::ImageFilterId id)
{
    FilterFactory* factory = FilterFactory::instance();
    // The title falls back to an empty string when no factory instance exists.
    category->children << new TreeNode(factory ? factory->name(id) : QString(), id, category);
}

void MenuModelPrivate::addAction(TreeNode* category, const QString& title, ActionModel::ActionId id)
{
    category->children << new TreeNode(title, id, category);
}

void MenuModelPrivate::populate()
{
    using F = ImageFilter;
    // Six categories are made in display order: Analyze 2, Process 2, Edit 5, Annotate 1 and
    // Adjust 5 filters, then Render with 3 actions.
    TreeNode* analyze = addCategory(MenuModel::tr("Analyze"), ICON_ANALYSE_20);
    addFilter(analyze, F::MOTION_VECTOR);
    addFilter(analyze, F::WHEEL_POINT);

    TreeNode* process = addCategory(MenuModel::tr("Process"), ICON_PROCESS_20);
    addFilter(process, F::PERSPECTIVE);
    addFilter(process, F::DEINTERLACE);

    TreeNode* edit = addCategory(MenuModel::tr("Edit"), ICON_EDIT_20);
    addFilter(edit, F::CROP);
    addFilter(edit, F::ROTATE);
    addFilter(edit, F::FLIP);
    addFilter(edit, F::RESIZE);
    addFilter(edit, F::TRIM);

    TreeNode* annotate = addCategory(MenuModel::tr("Annotate"), ICON_ANNOTATE_20);
    addFilter(annotate, F::FRAME_INFO);

    TreeNode* adjust = addCategory(MenuModel::tr("Adjust"), ICON_ADJUST_20);
    addFilter(adjust, F::TONE);
    addFilter(adjust, F::LEVEL);
    addFilter(adjust, F::THRESHOLD);
    addFilter(adjust, F::SHARPEN);
    addFilter(adjust, F::ASPECT_RATIO);

    TreeNode* render = addCategory(MenuModel::tr("Render"), ICON_RENDER_20);
    addAction(render, MenuModel::tr("Export Frames"), ActionModel::ExportFrame);
    addAction(render, MenuModel::tr("Export Video"), ActionModel::ExportVideo);
    addAction(render, MenuModel::tr("Convert"), ActionModel::ConvertVideo);
}

MenuModel::MenuModel(QObject* parent)
    : QAbstractItemModel(parent)
    , d(std::make_unique<MenuModelPrivate>(this))
{
    // The tree is built before any view can attach, so no insert notifications are needed.
    d->populate();
}

MenuModel::~MenuModel() = default;

QModelIndex MenuModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // An invalid parent means the top level; otherwise the parent's children are listed.
    const QList<MenuModelPrivate::TreeNode*>& list = parent.isValid() ? MenuModelPrivate::node(parent)->children : d->roots;
    if (row < 0 || row >= list.size())
        return QModelIndex();
    // The node pointer is stored in the index so the other methods need no lookup.
    return createIndex(row, column, list.at(row));
}

QModelIndex MenuModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    // Only leaves have a parent node, so categories return the invalid root index.
    MenuModelPrivate::TreeNode* category = MenuModelPrivate::node(index)->parent;
    if (!category)
        return QModelIndex();
    // The category's row is its place in roots; for example, a Crop leaf gives a parent at row 2,
    // Edit.
    return createIndex(int(d->roots.indexOf(category)), 0, category);
}

int MenuModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, following the item-model convention.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(d->roots.size());
    // Leaves have empty child lists, so they report 0 rows.
    return int(MenuModelPrivate::node(parent)->children.size());
}

int MenuModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant MenuModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes from other models, whose internal pointer is not a TreeNode.
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const MenuModelPrivate::TreeNode* node = MenuModelPrivate::node(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->title;
    case Qt::DecorationRole:
        // Leaves never get an icon, so they return an empty variant rather than a null icon.
        return node->icon.isNull() ? QVariant() : QVariant(node->icon);
    case NodeTypeRole:
        return int(node->type());
    case FilterIdRole:
        // Set only for filter leaves; for categories and actions the role is an invalid variant.
        if (const auto* id = std::get_if<ImageFilter::ImageFilterId>(&node->value))
            return QVariant::fromValue(*id);
        return QVariant();
    case ActionIdRole:
        if (const auto* id = std::get_if<ActionModel::ActionId>(&node->value))
            return QVariant::fromValue(*id);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant MenuModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The single column is labelled for horizontal header display only.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Title");
    return QVariant();
}
