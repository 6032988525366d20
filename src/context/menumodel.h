#pragma once

#include <QAbstractItemModel>

#include <memory>

class MenuModelPrivate;

// The fixed two-level model behind the main window's menu tree: six categories holding the
// filters that can be added to the chain and the export commands. Built once in the
// constructor and never changed; the view decides what a click does by the node type. The
// filter titles are the registered filter factory's names.
// GUI thread only.
class MenuModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum NodeType { ActionType = 0, FilterType = 1, ParentType = 2 };
    Q_ENUM(NodeType)

    // Roles beyond display and decoration.
    static constexpr int NodeTypeRole = Qt::UserRole;     // NodeType as a plain int
    static constexpr int FilterIdRole = Qt::UserRole + 1; // filter entries: ImageFilter::ImageFilterId
    static constexpr int ActionIdRole = Qt::UserRole + 2; // action entries: ActionModel::ActionId

    explicit MenuModel(QObject* parent = nullptr);
    ~MenuModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    friend class MenuModelPrivate;
    std::unique_ptr<MenuModelPrivate> d;
};
