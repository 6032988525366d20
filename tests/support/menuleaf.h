#pragma once

#include "context/menumodel.h"
#include "filters/imagefilter.h"

#include <QAbstractItemModel>
#include <QModelIndex>

// The filter menu's entry for a filter kind, in whatever category it stands; invalid if none.
inline QModelIndex menuLeafOf(const QAbstractItemModel& menu, ImageFilter::ImageFilterId id)
{
    for (int category = 0; category < menu.rowCount(); ++category) {
        const QModelIndex parent = menu.index(category, 0);
        for (int row = 0; row < menu.rowCount(parent); ++row) {
            const QModelIndex leaf = menu.index(row, 0, parent);
            if (leaf.data(MenuModel::NodeTypeRole).toInt() == MenuModel::FilterType
                && leaf.data(MenuModel::FilterIdRole).toInt() == int(id))
                return leaf;
        }
    }
    return {};
}
