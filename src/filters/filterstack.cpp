#include "filters/filterstack.h"

#include "filters/imagefilter.h"

FilterStack::FilterStack(QObject* parent)
    : QAbstractListModel(parent)
{
}

FilterStack::~FilterStack() = default;

int FilterStack::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_filters.size());
}

QVariant FilterStack::data(const QModelIndex&, int) const
{
    return {};
}

std::vector<std::shared_ptr<ImageFilter>> FilterStack::snapshot() const
{
    return m_filters;
}

void FilterStack::reset()
{
    beginResetModel();
    m_filters.clear();
    endResetModel();
    emit stackChanged();
}

void FilterStack::setEditIndex(int row)
{
    if (row == m_editIndex)
        return;
    m_editIndex = row;
    emit editIndexChanged(row);
}
