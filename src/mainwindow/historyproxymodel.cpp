/*
 * Builds a two-level tree over a flat filter model. It has one root row, "History", whose children
 * are the chosen source rows and, while shown, a trailing "Load Video" row. m_rows holds source
 * row numbers in display order and is rebuilt by remap. The root and "Load Video" indexes carry
 * the addresses of two static chars as tags, and filter rows reuse the source index's internal
 * pointer. Structural source changes clear the mapping on the "about to" signal and rebuild it on
 * the matching "done" signal, all inside one model reset.
 */
#include "mainwindow/historyproxymodel.h"

#include "filters/imagefilter.h"
#include "mainwindow/filterstackroles.h"
#include "utils/iconpaths.h"

#include <algorithm>

namespace historyproxy {

// Their addresses tag the two rows of our own, so they never equal a source pointer.
char rootTagObject = 0;
char loadVideoTagObject = 0;
// isRoot and isLoadVideo compare internal pointers against these tags.
void* const HistoryRootTag = &rootTagObject;
void* const LoadVideoTag = &loadVideoTagObject;

} // namespace historyproxy

using historyproxy::HistoryRootTag;
using historyproxy::LoadVideoTag;

HistoryProxyModel::HistoryProxyModel(QObject* parent)
    : QAbstractProxyModel(parent)
    , m_clock(ICON_CLOCK_16)
{
}

HistoryProxyModel::~HistoryProxyModel() = default;

void HistoryProxyModel::setSourceModel(QAbstractItemModel* model)
{
    // Old connections go first, so the previous source can no longer reset this proxy.
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    // The reset encloses both the switch and remap, so views never see rows with a stale mapping.
    beginResetModel();
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        m_sourceConnections = {
            connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &HistoryProxyModel::beginSourceChange),
            connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &HistoryProxyModel::beginSourceChange),
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &HistoryProxyModel::beginSourceChange),
            connect(model, &QAbstractItemModel::rowsInserted, this, &HistoryProxyModel::endSourceChange),
            connect(model, &QAbstractItemModel::rowsRemoved, this, &HistoryProxyModel::endSourceChange),
            connect(model, &QAbstractItemModel::modelReset, this, &HistoryProxyModel::endSourceChange),
            // Moves and layout changes reorder the chain just as well; the mapping must follow.
            connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &HistoryProxyModel::beginSourceChange),
            connect(model, &QAbstractItemModel::rowsMoved, this, &HistoryProxyModel::endSourceChange),
            connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &HistoryProxyModel::beginSourceChange),
            connect(model, &QAbstractItemModel::layoutChanged, this, &HistoryProxyModel::endSourceChange),
            connect(model, &QAbstractItemModel::dataChanged, this, &HistoryProxyModel::onSourceDataChanged),
        };
    }
    remap();
    endResetModel();
}

bool HistoryProxyModel::isRoot(const QModelIndex& index) const
{
    // The model check keeps an index from another model that happens to carry the same pointer
    // from counting as the root.
    return index.isValid() && index.model() == this && index.internalPointer() == HistoryRootTag;
}

bool HistoryProxyModel::isLoadVideo(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.internalPointer() == LoadVideoTag;
}

int HistoryProxyModel::mappedCount() const
{
    return sourceModel() ? int(m_rows.size()) : 0;
}

QModelIndex HistoryProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!sourceModel() || column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, HistoryRootTag) : QModelIndex();
    if (!isRoot(parent))
        return QModelIndex();
    // "Load Video" sits just after the last filter: with 3 mapped rows, rows 0 to 2 are filters
    // and row 3 is "Load Video".
    if (m_showLoadVideo && row == mappedCount())
        return createIndex(row, 0, LoadVideoTag);
    // The child borrows the source index's internal pointer, and parent() reports the root for
    // every non-root index.
    if (row < mappedCount())
        return createIndex(row, 0, sourceModel()->index(m_rows.at(row), 0).internalPointer());
    return QModelIndex();
}

QModelIndex HistoryProxyModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || isRoot(index))
        return QModelIndex();
    return createIndex(0, 0, HistoryRootTag);
}

int HistoryProxyModel::rowCount(const QModelIndex& parent) const
{
    // Without a source there is no row to index, so none is announced either.
    if (!sourceModel())
        return 0;
    if (!parent.isValid())
        return 1;
    if (isRoot(parent))
        return mappedCount() + (m_showLoadVideo ? 1 : 0);
    return 0;
}

int HistoryProxyModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool HistoryProxyModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return sourceModel() != nullptr;
    return isRoot(parent);
}

QModelIndex HistoryProxyModel::mapToSource(const QModelIndex& index) const
{
    // Rows that have no source row, including ones past the mapping, map to an invalid index.
    if (!sourceModel() || !index.isValid() || isRoot(index) || isLoadVideo(index) || index.row() >= mappedCount())
        return QModelIndex();
    return sourceModel()->index(m_rows.at(index.row()), index.column());
}

QModelIndex HistoryProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    // This is a linear search. A source row left out of the history, such as an unapplied filter
    // or a later conversion, maps to nothing.
    const qsizetype position = m_rows.indexOf(sourceIndex.row());
    if (position < 0)
        return QModelIndex();
    return createIndex(int(position), sourceIndex.column(), sourceIndex.internalPointer());
}

QVariant HistoryProxyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (isRoot(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return tr("History");
        case Qt::DecorationRole:
            return m_clock;
        // The root is never user-removable, so the view's Delete key and context menu ignore it.
        case filterstackroles::UserFilterRole:
            return false;
        default:
            return QVariant();
        }
    }
    if (isLoadVideo(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return tr("Load Video");
        case filterstackroles::EditRole:
            // The checked state of "Load Video" lives here, not in the source.
            return m_loadVideoChecked;
        case filterstackroles::UserFilterRole:
            // Marking it removable lets the view's Delete key and "Remove node" reach removeRows,
            // which turns the removal into unloadVideo.
            return true;
        default:
            return QVariant();
        }
    }
    return sourceModel() ? sourceModel()->data(mapToSource(index), role) : QVariant();
}

bool HistoryProxyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || isRoot(index))
        return false;
    if (isLoadVideo(index)) {
        if (role != filterstackroles::EditRole)
            return false;
        // Each EditRole write flips the flag; the value passed is not read.
        m_loadVideoChecked = !m_loadVideoChecked;
        emit dataChanged(index, index, {filterstackroles::EditRole});
        return true;
    }
    // Filter rows are written through mapToSource into the source model.
    return QAbstractProxyModel::setData(index, value, role);
}

Qt::ItemFlags HistoryProxyModel::flags(const QModelIndex& index) const
{
    // Our own rows have no source row to take flags from. "Load Video" must be able to become
    // the current row, or the Delete key could never reach it; the heading is only enabled.
    if (isLoadVideo(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isRoot(index))
        return Qt::ItemIsEnabled;
    return QAbstractProxyModel::flags(index);
}

bool HistoryProxyModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // Only single-row removals under the root are accepted.
    if (!isRoot(parent) || count != 1 || !sourceModel())
        return false;
    if (m_showLoadVideo && row >= mappedCount()) {
        // The owner unloads the video; the row goes when it switches showLoadVideo off.
        emit unloadVideo();
        return false;
    }
    if (row < 0 || row >= mappedCount())
        return false;
    // The source's removal signals then rebuild the mapping through beginSourceChange and
    // endSourceChange.
    return sourceModel()->removeRows(m_rows.at(row), 1, QModelIndex());
}

void HistoryProxyModel::setShowLoadVideo(bool show)
{
    if (m_showLoadVideo == show)
        return;
    // Showing or hiding the row is announced as a full reset, not as a row insertion or removal.
    beginResetModel();
    m_showLoadVideo = show;
    endResetModel();
    emit showLoadVideoChanged(show);
}

void HistoryProxyModel::remap()
{
    m_rows.clear();
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return;
    bool conversionShown = false;
    const int count = source->rowCount();
    // Walks the source from top to bottom. It keeps the first COLOR_CONVERT row whatever its
    // applied state, plus every applied non-conversion row. Example: 0 conversion, 1 applied blur,
    // 2 conversion, 3 unapplied sharpen and 4 applied crop keep 0, 1 and 4.
    for (int i = 0; i < count; ++i) {
        const QModelIndex sourceIndex = source->index(i, 0);
        if (sourceIndex.data(filterstackroles::FilterIdRole).toInt() == ImageFilter::COLOR_CONVERT) {
            // Only the chain's first conversion is shown, applied or not.
            if (!conversionShown)
                m_rows.append(i);
            conversionShown = true;
        } else if (sourceIndex.data(filterstackroles::AppliedRole).toBool()) {
            m_rows.append(i);
        }
    }
    // The last source row comes first, so the example above shows 4, 1, 0.
    std::reverse(m_rows.begin(), m_rows.end());
}

void HistoryProxyModel::beginSourceChange()
{
    // The mapping is emptied for the duration of the change. Each "about to" signal must be
    // followed by its "done" signal, so that endResetModel pairs with this beginResetModel.
    beginResetModel();
    m_rows.clear();
}

void HistoryProxyModel::endSourceChange()
{
    remap();
    endResetModel();
}

void HistoryProxyModel::onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                            const QList<int>& roles)
{
    // A changed applied flag moves rows in or out; a change of every role (a filter replaced
    // in place by a conversion) may too.
    if (roles.isEmpty() || roles.contains(filterstackroles::AppliedRole)) {
        beginResetModel();
        remap();
        endResetModel();
        return;
    }
    // Other role changes are forwarded only for source rows in the mapping; hidden rows are
    // skipped.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex mapped = mapFromSource(sourceModel()->index(row, 0));
        if (mapped.isValid())
            emit dataChanged(mapped, mapped, roles);
    }
}
