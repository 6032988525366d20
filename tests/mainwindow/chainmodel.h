#pragma once

#include <QAbstractListModel>

#include <memory>
#include <vector>

// A filter chain for the history's tests: a flat list model with the filter stack's rows,
// roles and notifications (edited row through role 10, applied flag changes as role 259,
// removal refused for inserted conversions, and a filter whose formats differ replaced in
// place by a conversion with an all-roles dataChanged). Each row's internal pointer is its
// own node, as in the stack.
class ChainModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Node {
        QString name;
        int id = 0;
        bool user = true;
        bool applied = false;
        bool changesFormat = false;
    };

    explicit ChainModel(QObject* parent = nullptr);
    ~ChainModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Appends a user filter as the edited, not yet applied row; returns its row.
    int addFilter(const QString& name, int id, bool changesFormat = false);
    // Inserts an automatic colour conversion (applied, not removable) at row.
    void insertConversion(int row, bool applied = true);
    void setApplied(int row, bool applied);
    void rename(int row, const QString& name);
    void setEditIndex(int row);
    int editIndex() const { return m_edit; }
    void clear();
    QString nameAt(int row) const { return m_nodes.at(size_t(row))->name; }

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
    int m_edit = -1;
};
