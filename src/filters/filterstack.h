#pragma once

#include "filters/formatnegotiation.h"
#include "filters/imagefilter.h"

#include <QAbstractListModel>
#include <QJsonObject>

#include <memory>
#include <vector>

class FilterStackPrivate;

// The filter chain as a list model: three stage queues (pre-filtering, filtering,
// post-filtering) shown one after another, rows in processing order. The only place where
// filters enter or leave a chain. Keeps the pixel formats of neighbouring rows consistent by
// inserting, merging and dropping automatic colour conversions, tracks the row the user is
// editing, and hands out snapshots of the chain for the player and the exporters.
//
// Threads: no lock. The main stack lives on the GUI thread and is reached from the display
// thread only through a blocking call into the GUI thread; an export task's private stack
// lives on that task's thread. Nothing else touches a stack: processing threads run the
// vectors that snapshot() returns, so a filter taken out of the stack lives on until the
// last snapshot holding it is dropped.
class FilterStack : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int editIndex READ editIndex WRITE setEditIndex NOTIFY editIndexChanged)

public:
    // Item roles besides display (the factory's name of the filter's id) and check state
    // (checked for the edited row).
    enum Role {
        FilterRole = Qt::UserRole,   // 256: ImageFilter*
        FilterIdRole,                // 257: ImageFilter::ImageFilterId
        IsUserFilterRole,            // 258: bool
        IsAppliedRole,               // 259: bool
    };

    using Filters = std::vector<std::shared_ptr<ImageFilter>>;

    explicit FilterStack(QObject* parent = nullptr);
    ~FilterStack() override;

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Removes exactly the one user filter at row (count and parent only serve the trace).
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // A new filter of that kind from the registered factory; it becomes the edited filter.
    bool addFilter(ImageFilter::ImageFilterId id);
    // A copy of a filter from its JSON (export tasks cloning the main chain).
    bool addFilter(ImageFilter::ImageFilterId id, const QJsonObject& json, bool applied, int version);
    bool addFilter(const std::shared_ptr<ImageFilter>& filter);
    bool removeFilter(ImageFilter* filter);

    // Empties the chain; the user formats stay.
    void reset();
    // The format of the pictures entering the chain and the one it must deliver. Meant for an
    // empty stack right after reset().
    void setUserFormats(int inputFormat, int outputFormat);
    // Rebuilds the chain from these filters, each marked applied; false when any was refused
    // (the others are in).
    bool setFilters(const Filters& filters);
    // The filters in processing order.
    Filters snapshot() const;
    // The queue of one stage, in order (what a conversion's own stage cannot tell: merging may
    // leave one in the queue before the stage it carries).
    const Filters& queue(ImageFilter::FilterStage stage) const;

    int editIndex() const;
    void setEditIndex(int row);

    std::shared_ptr<ImageFilter> filterAtRow(int row) const;
    int indexOf(const ImageFilter* filter) const;

signals:
    void editIndexChanged(int editIndex);
    void stackChanged();
    void paramChanged();

private:
    friend class FilterStackPrivate;
    std::unique_ptr<FilterStackPrivate> d;
};
