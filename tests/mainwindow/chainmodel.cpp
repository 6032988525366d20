/*
 * A flat list model of filter-chain nodes, each owned through a unique_ptr in m_nodes, with m_edit
 * holding the edited row or -1. addFilter appends user rows and makes them edited,
 * insertConversion adds non-user conversion rows, and removeRows either erases a user row or turns
 * a format-changing one into an applied conversion in place. Each change emits the matching model
 * signals, and m_edit is shifted on inserts and removals so it stays on the same node.
 */
#include "chainmodel.h"

#include "filters/imagefilter.h"

ChainModel::ChainModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

ChainModel::~ChainModel() = default;

QModelIndex ChainModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= int(m_nodes.size()))
        return QModelIndex();
    // The internal pointer is the node itself, which keeps its address while rows shift because
    // the vector holds pointers.
    return createIndex(row, column, m_nodes.at(size_t(row)).get());
}

int ChainModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_nodes.size());
}

QVariant ChainModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_nodes.size()))
        return QVariant();
    const Node& node = *m_nodes.at(size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return node.name;
    case Qt::CheckStateRole:
        // Only the edited row reports 2 (checked); every other row reports 0.
        return index.row() == m_edit ? 2 : 0;
    case 257:
        return node.id;
    case 258:
        return node.user;
    case 259:
        return node.applied;
    default:
        return QVariant();
    }
}

// The value is ignored: any check-state write makes that row the edited one.
bool ChainModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    setEditIndex(index.row());
    return true;
}

void ChainModel::setEditIndex(int row)
{
    // Setting the same row again emits nothing.
    if (row == m_edit)
        return;
    const int previous = m_edit;
    m_edit = row;
    // The old row is refreshed only while it still exists.
    if (previous >= 0 && previous < int(m_nodes.size()))
        emit dataChanged(index(previous, 0), index(previous, 0), {Qt::CheckStateRole});
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

bool ChainModel::removeRows(int row, int, const QModelIndex& parent)
{
    // Only one row is handled whatever the count, and rows that are not user filters are refused.
    if (parent.isValid() || row < 0 || row >= int(m_nodes.size()) || !m_nodes.at(size_t(row))->user)
        return false;
    // A format-changing filter keeps its row as an applied, non-user conversion, so the row count
    // is unchanged and a second removal is refused; the empty role list marks all roles changed,
    // and m_edit is left as it was.
    if (m_nodes.at(size_t(row))->changesFormat) {
        m_nodes.at(size_t(row)) = std::make_unique<Node>(
            Node{QStringLiteral("Color Convert"), ImageFilter::COLOR_CONVERT, false, true, false});
        emit dataChanged(index(row, 0), index(row, 0), {});
        return true;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_nodes.erase(m_nodes.begin() + row);
    // Example: edited row 3, row 1 removed, so the edited row becomes 2; removing the edited row
    // itself leaves none edited.
    if (m_edit == row)
        m_edit = -1;
    else if (m_edit > row)
        --m_edit;
    endRemoveRows();
    return true;
}

int ChainModel::addFilter(const QString& name, int id, bool changesFormat)
{
    const int row = int(m_nodes.size());
    beginInsertRows(QModelIndex(), row, row);
    m_nodes.push_back(std::make_unique<Node>(Node{name, id, true, false, changesFormat}));
    endInsertRows();
    setEditIndex(row);
    return row;
}

void ChainModel::insertConversion(int row, bool applied)
{
    beginInsertRows(QModelIndex(), row, row);
    m_nodes.insert(m_nodes.begin() + row,
                   std::make_unique<Node>(Node{QStringLiteral("Color Convert"), ImageFilter::COLOR_CONVERT, false, applied, false}));
    // Example: edited row 2, conversion inserted at 2, so the edited node moves to row 3.
    if (m_edit >= row)
        ++m_edit;
    endInsertRows();
}

void ChainModel::setApplied(int row, bool applied)
{
    // vector::at throws on a row out of range.
    m_nodes.at(size_t(row))->applied = applied;
    emit dataChanged(index(row, 0), index(row, 0), {259});
}

void ChainModel::rename(int row, const QString& name)
{
    m_nodes.at(size_t(row))->name = name;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole});
}

void ChainModel::clear()
{
    // A reset also drops the edited row, since no node remains.
    beginResetModel();
    m_nodes.clear();
    m_edit = -1;
    endResetModel();
}
