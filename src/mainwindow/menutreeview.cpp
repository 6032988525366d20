#include "mainwindow/menutreeview.h"

#include "context/menumodel.h"

#include <QSplitter>

#include <algorithm>

MenuTreeView::MenuTreeView(QWidget* parent)
    : SectionTreeView(parent)
{
    setHoverMode(3);
    connect(this, &QTreeView::expanded, this, &MenuTreeView::collapseOtherSections);
    connect(this, &QAbstractItemView::clicked, this, &MenuTreeView::onClicked);
}

MenuTreeView::~MenuTreeView() = default;

QSize MenuTreeView::minimumSizeHint() const
{
    QSize hint = SectionTreeView::minimumSizeHint();
    const QAbstractItemModel* m = model();
    if (!m)
        return hint;
    int sections = 0;
    int longest = 0;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex section = m->index(row, 0);
        sections += indexRowSizeHint(section);
        int entries = 0;
        for (int child = 0; child < m->rowCount(section); ++child)
            entries += indexRowSizeHint(m->index(child, 0, section));
        longest = std::max(longest, entries);
    }
    // The frame and the style's padding around the rows; and the margins of a splitter that
    // holds the view, which the splitter leaves out of its own minimum size.
    const QMargins frame = contentsMargins();
    const QMargins viewport = viewportMargins();
    int around = frame.top() + frame.bottom() + viewport.top() + viewport.bottom();
    if (const auto* splitter = qobject_cast<const QSplitter*>(parentWidget())) {
        const QMargins outer = splitter->contentsMargins();
        around += outer.top() + outer.bottom();
    }
    hint.setHeight(std::max(hint.height(), sections + longest + around));
    return hint;
}

void MenuTreeView::onClicked(const QModelIndex& index)
{
    if (!index.isValid() || !index.model())
        return;
    // The menu model gives every node its type and every leaf its id; a node without them is
    // a fault of the model, not something a user can cause.
    bool ok = false;
    const int type = index.data(MenuModel::NodeTypeRole).toInt(&ok);
    Q_ASSERT(ok);
    switch (type) {
    case MenuModel::ActionType: {
        const int id = index.data(MenuModel::ActionIdRole).toInt(&ok);
        Q_ASSERT(ok);
        emit runAction(static_cast<ActionModel::ActionId>(id));
        break;
    }
    case MenuModel::FilterType: {
        const int id = index.data(MenuModel::FilterIdRole).toInt(&ok);
        Q_ASSERT(ok);
        emit addFilter(static_cast<ImageFilter::ImageFilterId>(id));
        break;
    }
    case MenuModel::ParentType:
        expandRecursively(index);
        break;
    default:
        break;
    }
}

void MenuTreeView::collapseOtherSections(const QModelIndex& index)
{
    if (!index.isValid() || index.parent().isValid())
        return;
    const QAbstractItemModel* m = model();
    if (!m)
        return;
    // The row count is read anew on every step: collapsing may run code that changes it.
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex section = m->index(row, 0);
        if (section != index)
            collapse(section);
    }
}
