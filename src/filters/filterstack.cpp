/*
 * Keeps an image pipeline's filters in three queues, one per stage in pre-filtering, filtering,
 * post-filtering order, and shows them as one list model whose rows run through the queues in that
 * order. Adding a filter asks formatnegotiation what to do: the private part describes the queues
 * as a chain of pixel formats, and applyEdit carries out the answering edits by inserting, merging
 * or dropping ColorConvert rows. Row changes reach views one by one, except inside setFilters'
 * model reset. One row can be the edited one; its index and a guarded pointer follow removals, and
 * leaving an edited filter that is no longer applied removes it.
 */
#include "filters/filterstack.h"

#include "filters/colorconvert.h"
#include "filters/filterdeleter.h"
#include "filters/filterfactory.h"
#include "filters/filterparameter.h"
#include "filters/logging.h"

#include <QDebug>
#include <QMetaEnum>
#include <QPointer>

#include <algorithm>
#include <array>

namespace filterstackdetail {

using formatnegotiation::formatName;

// Gives the enumerator's key from Qt's meta-object data, or the number itself when the value has
// no key, so logs still show unknown values.
template <typename Enum>
QString enumName(Enum value)
{
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return key ? QString::fromLatin1(key) : QString::number(int(value));
}

// Only the COLOR_CONVERT id marks a chain entry as a conversion.
bool isConversion(const ImageFilter& filter)
{
    return filter.id() == ImageFilter::COLOR_CONVERT;
}

constexpr int kStageCount = formatnegotiation::kStageCount;
// Entry s names the stage of queues[s]; rowsBefore, placeOf and the queues all take stages as
// these indices.
constexpr std::array<ImageFilter::FilterStage, kStageCount> kStages = {ImageFilter::PRE_FILTERING, ImageFilter::FILTERING,
                                                                       ImageFilter::POST_FILTERING};

} // namespace filterstackdetail

// Holds the three queues, the user formats at the chain's ends and the edit selection, with the
// steps that change them and tell the views.
class FilterStackPrivate
{
public:
    using Queue = std::vector<std::shared_ptr<ImageFilter>>;

    explicit FilterStackPrivate(FilterStack* owner)
        : q(owner)
    {
    }

    // Where a row lives: its stage and its place in that stage's queue.
    struct Place {
        int stage = -1;
        int position = -1;
        bool valid() const { return stage >= 0; }
    };

    int rowCount() const
    {
        int rows = 0;
        for (const Queue& queue : queues)
            rows += int(queue.size());
        return rows;
    }
    // Row of the stage's first entry: with queue sizes 2, 0 and 3, rowsBefore(2) is 2.
    int rowsBefore(int stage) const
    {
        int rows = 0;
        for (int s = 0; s < stage && s < filterstackdetail::kStageCount; ++s)
            rows += int(queues[s].size());
        return rows;
    }
    // Takes each queue's size off the row in turn: with sizes 2, 0 and 3, row 4 becomes 2 after
    // stage 0, passes the empty stage 1 and lands at {2, 2}. Negative rows and rows past the end
    // give an invalid place.
    Place placeOf(int row) const
    {
        if (row < 0)
            return {};
        for (int s = 0; s < filterstackdetail::kStageCount; ++s) {
            if (row < int(queues[s].size()))
                return {s, row};
            row -= int(queues[s].size());
        }
        return {};
    }
    const std::shared_ptr<ImageFilter>& at(Place place) const { return queues[place.stage][place.position]; }
    bool empty() const { return rowCount() == 0; }

    // Core insertion of a user filter (or a filter handed in by pointer).
    bool addFilter(const std::shared_ptr<ImageFilter>& filter);
    void selectFilter(const ImageFilter* filter);
    // Removes the row at place with row notifications and adjusts the edit index.
    void removeAt(Place place);
    // Follows a removed row with the edit index; the change is announced by
    // emitEditIndexIfPending once the views have heard of the removal.
    void onRowRemoved(int row);
    void emitEditIndexIfPending();

    // The formats of the rows, for the rules of formatnegotiation; the stack makes the edits
    // they answer with.
    formatnegotiation::Chain describeChain() const;
    void applyEdit(const formatnegotiation::Edit& edit);
    static std::unique_ptr<ColorConvert> makeColorConvert(int input, int output, ImageFilter::FilterStage stage);
    void pushBack(const std::shared_ptr<ImageFilter>& filter, ImageFilter::FilterStage stage);
    void pushFront(const std::shared_ptr<ImageFilter>& filter, ImageFilter::FilterStage stage);
    void negotiateInput(ImageFilter& filter, ImageFilter::FilterStage stage);
    void closeStage(ImageFilter& filter, ImageFilter::FilterStage stage);
    void normalizeChain();
    void putUserConversion();

    // Row notifications; none while the model is being reset, which covers every change.
    void beginInsertRow(int row);
    void endInsertRow();
    void beginRemoveRow(int row);
    void endRemoveRow();
    void announceRow(int row, const QList<int>& roles);
    // Cuts what the stack listens to on a filter that leaves it; a snapshot may still run it.
    void detach(const ImageFilter& filter);
    void clearQueues();
    void dump(const QString& title) const;

    FilterStack* q;
    int userInputFormat = -1;
    int userOutputFormat = -1;
    // Filters are held by shared pointer, so a snapshot keeps a removed filter alive.
    std::array<Queue, filterstackdetail::kStageCount> queues;
    // Guards the edited filter itself and turns null if that object is destroyed; editIndex is its
    // row, -1 for none.
    QPointer<ImageFilter> editedFilter;
    int editIndex = -1;
    // An edit index change made while rows were being removed, announced after endRemoveRows.
    bool editIndexPending = false;
    // Inside setFilters' model reset: views must not hear of single rows meanwhile.
    bool resetting = false;
};

// Each row becomes its conversion flag and its input and output formats, stage by stage in row
// order; the negotiation works only on this copy.
formatnegotiation::Chain FilterStackPrivate::describeChain() const
{
    formatnegotiation::Chain chain;
    chain.userInput = userInputFormat;
    chain.userOutput = userOutputFormat;
    for (int s = 0; s < filterstackdetail::kStageCount; ++s) {
        for (const std::shared_ptr<ImageFilter>& filter : queues[s])
            chain.queues[s].push_back(
                {filterstackdetail::isConversion(*filter), filter->inputPixelFormat(), filter->outputPixelFormat()});
    }
    return chain;
}

void FilterStackPrivate::applyEdit(const formatnegotiation::Edit& edit)
{
    using formatnegotiation::Edit;
    const auto stage = ImageFilter::FilterStage(edit.stage);
    switch (edit.kind) {
    case Edit::PushBack:
        pushBack(makeColorConvert(edit.input, edit.output, stage), stage);
        return;
    case Edit::PushFront:
        pushFront(makeColorConvert(edit.input, edit.output, stage), stage);
        return;
    // The conversions at stage/position and at keptStage/keptPosition become one new node from
    // edit.input to edit.output in the kept slot; the kept row is announced with all roles, since
    // its node changed.
    case Edit::Merge: {
        qCDebug(lcFilters).noquote() << QStringLiteral("remove filter %1 at position %2")
                                    .arg(filterstackdetail::enumName(at({edit.stage, edit.position})->id()))
                                    .arg(rowsBefore(edit.stage) + edit.position);
        std::shared_ptr<ImageFilter> merged = makeColorConvert(edit.input, edit.output, stage);
        queues[edit.keptStage][edit.keptPosition] = merged;
        const int keptRow = rowsBefore(edit.keptStage) + edit.keptPosition;
        // The edited row keeps pointing at the node that stands there now.
        if (keptRow == editIndex)
            editedFilter = merged.get();
        announceRow(keptRow, {});
        // Removal comes last because it may shift the kept row's number; removeAt also moves the
        // edit index.
        removeAt({edit.stage, edit.position});
        return;
    }
    case Edit::Drop:
        removeAt({edit.stage, edit.position});
        return;
    }
}

// A new conversion is applied from the start and carries its stage; the returned unique_ptr
// converts into the shared pointer the queue holds.
std::unique_ptr<ColorConvert> FilterStackPrivate::makeColorConvert(int input, int output, ImageFilter::FilterStage stage)
{
    auto convert = std::make_unique<ColorConvert>();
    convert->setPixelFormat(input);
    convert->setOutputPixelFormat(output);
    convert->setIsApplied(true);
    convert->setStage(stage);
    return convert;
}

void FilterStackPrivate::pushBack(const std::shared_ptr<ImageFilter>& filter, ImageFilter::FilterStage stage)
{
    // The new row follows the stage's last row: sizes 2, 1, 0 and stage 1 give row 3.
    const int row = rowsBefore(stage) + int(queues[stage].size());
    qCDebug(lcFilters).noquote() << QStringLiteral("push back filter %1 at position %2 in queue %3")
                                .arg(filterstackdetail::enumName(filter->id()))
                                .arg(row)
                                .arg(filterstackdetail::enumName(stage));
    beginInsertRow(row);
    queues[stage].push_back(filter);
    endInsertRow();
}

void FilterStackPrivate::pushFront(const std::shared_ptr<ImageFilter>& filter, ImageFilter::FilterStage stage)
{
    const int row = rowsBefore(stage);
    qCDebug(lcFilters).noquote() << QStringLiteral("push front filter %1 at position %2 in queue %3")
                                .arg(filterstackdetail::enumName(filter->id()))
                                .arg(row)
                                .arg(filterstackdetail::enumName(stage));
    beginInsertRow(row);
    queues[stage].insert(queues[stage].begin(), filter);
    endInsertRow();
}

// Runs before the filter is pushed, so the described chain does not yet contain it; any conversion
// the negotiation asks for goes in first, then the filter takes the chosen input format.
void FilterStackPrivate::negotiateInput(ImageFilter& filter, ImageFilter::FilterStage stage)
{
    const formatnegotiation::InputChoice choice =
        formatnegotiation::negotiateInput(describeChain(), stage, filter.supportedPixelFormats());
    if (choice.conversion)
        applyEdit(*choice.conversion);
    filter.setPixelFormat(choice.format);
}

// Must run once the filter is the last row of its stage, as the assert checks; the negotiation may
// then add a conversion after it.
void FilterStackPrivate::closeStage(ImageFilter& filter, ImageFilter::FilterStage stage)
{
    Q_ASSERT(!queues[stage].empty() && queues[stage].back().get() == &filter);
    if (const auto convert = formatnegotiation::closeStage(describeChain(), stage))
        applyEdit(*convert);
}

// Warns when either end of the chain differs from the user formats, then applies each edit
// normalize returns, in order.
void FilterStackPrivate::normalizeChain()
{
    const formatnegotiation::Chain chain = describeChain();
    const int last = formatnegotiation::chainOutput(chain);
    if (last != userOutputFormat)
        qCWarning(lcFilters).noquote() << QStringLiteral("Output of stage POST_FILTERING doesn't match userOuputFormat %1 %2")
                                    .arg(filterstackdetail::formatName(last), filterstackdetail::formatName(userOutputFormat));
    const int first = formatnegotiation::chainInput(chain);
    if (first != userInputFormat)
        qCWarning(lcFilters).noquote() << QStringLiteral("Input of stage PRE_FILTERING doesn't match m_userInputFormat %1 %2")
                                    .arg(filterstackdetail::formatName(first), filterstackdetail::formatName(userInputFormat));
    for (const formatnegotiation::Edit& edit : formatnegotiation::normalize(chain))
        applyEdit(edit);
}

// Removes one entry without detaching it; the row number is taken before the erase.
void FilterStackPrivate::removeAt(Place place)
{
    const int row = rowsBefore(place.stage) + place.position;
    beginRemoveRow(row);
    queues[place.stage].erase(queues[place.stage].begin() + place.position);
    // The edit index is right before the views hear of the removal; its signal follows.
    onRowRemoved(row);
    endRemoveRow();
    emitEditIndexIfPending();
}

// With editIndex 3, removing row 1 makes it 2, removing row 3 makes it -1 and clears the edited
// filter, and removing row 5 changes nothing and leaves no signal pending.
void FilterStackPrivate::onRowRemoved(int row)
{
    if (editIndex == -1)
        return;
    if (row == editIndex) {
        editIndex = -1;
        editedFilter.clear();
    } else if (row < editIndex) {
        --editIndex;
    } else {
        return;
    }
    editIndexPending = true;
}

void FilterStackPrivate::emitEditIndexIfPending()
{
    if (!editIndexPending)
        return;
    editIndexPending = false;
    emit q->editIndexChanged(editIndex);
}

// Lets the negotiation add the conversion the user formats alone call for, if any.
void FilterStackPrivate::putUserConversion()
{
    if (const auto convert = formatnegotiation::userConversion(userInputFormat, userOutputFormat))
        applyEdit(*convert);
}

// These wrappers let callers skip the row calls while a reset runs; endResetModel then tells views
// everything.
void FilterStackPrivate::beginInsertRow(int row)
{
    if (!resetting)
        q->beginInsertRows(QModelIndex(), row, row);
}

void FilterStackPrivate::endInsertRow()
{
    if (!resetting)
        q->endInsertRows();
}

void FilterStackPrivate::beginRemoveRow(int row)
{
    if (!resetting)
        q->beginRemoveRows(QModelIndex(), row, row);
}

void FilterStackPrivate::endRemoveRow()
{
    if (!resetting)
        q->endRemoveRows();
}

void FilterStackPrivate::announceRow(int row, const QList<int>& roles)
{
    if (resetting)
        return;
    const QModelIndex index = q->index(row);
    emit q->dataChanged(index, index, roles);
}

// Cuts every connection from the filter and its parameters to the stack, the isAppliedChanged
// lambda included, since the stack is its context object.
void FilterStackPrivate::detach(const ImageFilter& filter)
{
    QObject::disconnect(&filter, nullptr, q, nullptr);
    for (FilterParameter* parameter : filter.parameters())
        QObject::disconnect(parameter, nullptr, q, nullptr);
}

void FilterStackPrivate::clearQueues()
{
    for (Queue& queue : queues) {
        for (const std::shared_ptr<ImageFilter>& filter : queue)
            detach(*filter);
        queue.clear();
    }
}

void FilterStackPrivate::selectFilter(const ImageFilter* filter)
{
    const int row = q->indexOf(filter);
    if (row != -1)
        q->setEditIndex(row);
}

// Refuses a null filter, one without a valid stage, a second UniqueInStack filter of the same id
// in that stage (selecting the present one instead), and one whose onAddedToStack says no.
bool FilterStackPrivate::addFilter(const std::shared_ptr<ImageFilter>& filter)
{
    if (!filter)
        return false;
    const ImageFilter::FilterStage stage = filter->stage();
    if (stage < ImageFilter::PRE_FILTERING || stage > ImageFilter::POST_FILTERING) {
        qCWarning(lcFilters) << "filter" << filter->id() << "has no stage";
        return false;
    }
    if (filter->flags().testFlag(ImageFilter::UniqueInStack)) {
        for (const std::shared_ptr<ImageFilter>& present : queues[stage]) {
            if (present->id() == filter->id()) {
                selectFilter(present.get());
                return false;
            }
        }
    }
    if (!filter->onAddedToStack())
        return false;

    // Clearing the selection may remove an edited filter that is no longer applied, so it happens
    // before the chain is described.
    q->setEditIndex(-1);
    negotiateInput(*filter, stage);
    pushBack(filter, stage);

    for (FilterParameter* parameter : filter->parameters())
        QObject::connect(parameter, &FilterParameter::updated, q, &FilterStack::paramChanged);
    ImageFilter* raw = filter.get();
    // The row is looked up when the signal comes, because rows shift as others are added or
    // removed.
    QObject::connect(raw, &ImageFilter::isAppliedChanged, q, [this, raw] {
        const int row = q->indexOf(raw);
        if (row != -1)
            announceRow(row, {FilterStack::IsAppliedRole});
    });

    // The input is settled and the filter pushed before its stage is closed, and the whole chain
    // is normalized last.
    closeStage(*filter, stage);
    normalizeChain();
    // Looked up again by pointer, since conversions may have been put before the new row.
    selectFilter(raw);
    emit q->stackChanged();
    dump(QStringLiteral("addFilter %1").arg(int(filter->id())));
    return true;
}

void FilterStackPrivate::dump(const QString& title) const
{
    qCDebug(lcFilters).noquote() << QStringLiteral("Queue after %1").arg(title);
    for (int s = 0; s < filterstackdetail::kStageCount; ++s) {
        qCDebug(lcFilters).noquote() << QStringLiteral("[%1]").arg(filterstackdetail::enumName(filterstackdetail::kStages[s]));
        for (const std::shared_ptr<ImageFilter>& filter : queues[s])
            qCDebug(lcFilters).noquote() << QStringLiteral("    * filter %1 I/O %2 \u2192 %3")
                                      .arg(filterstackdetail::enumName(filter->id()),
                                           filterstackdetail::formatName(filter->inputPixelFormat()),
                                           filterstackdetail::formatName(filter->outputPixelFormat()));
    }
    qCDebug(lcFilters).noquote() << QStringLiteral("edit index %1 with filter %2")
                              .arg(editIndex)
                              .arg(editedFilter ? int(editedFilter->id()) : int(ImageFilter::IMAGE_FILTER_ID_MAX));
}

FilterStack::FilterStack(QObject* parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<FilterStackPrivate>(this))
{
    qRegisterMetaType<ImageFilter*>("ImageFilter*");
}

FilterStack::~FilterStack() = default;

// Each index carries the row's filter as its internal pointer at creation time.
QModelIndex FilterStack::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column, d->at(d->placeOf(row)).get());
}

int FilterStack::rowCount(const QModelIndex& parent) const
{
    // A list has no children under its rows; answering the count there would make views
    // recurse into every row.
    if (parent.isValid())
        return 0;
    return d->rowCount();
}

// Indexes of other models and rows past the end get a warning and no data. CheckStateRole checks
// only the edited row.
QVariant FilterStack::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= d->rowCount()) {
        qCWarning(lcFilters) << "filter is OOB" << index.isValid() << index.row();
        return QVariant();
    }
    const std::shared_ptr<ImageFilter>& filter = d->at(d->placeOf(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return filter->displayName();
    case Qt::CheckStateRole:
        return index.row() == d->editIndex ? int(Qt::Checked) : int(Qt::Unchecked);
    case FilterRole:
        return QVariant::fromValue(filter.get());
    case FilterIdRole:
        return QVariant::fromValue(filter->id());
    case IsUserFilterRole:
        return filter->isUserFilter();
    case IsAppliedRole:
        return filter->isApplied();
    default:
        return QVariant();
    }
}

// The value is ignored: any CheckStateRole write selects the row for editing, so a row cannot be
// unchecked here.
bool FilterStack::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!index.isValid() || index.model() != this || index.row() >= d->rowCount()) {
        qCWarning(lcFilters) << "filter is OOB" << index.isValid() << index.row();
        return false;
    }
    if (role != Qt::CheckStateRole)
        return false;
    setEditIndex(index.row());
    return true;
}

QVariant FilterStack::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

// Removes only the row at row, whatever count is; count appears only in the log. Rows that are not
// user filters are refused.
bool FilterStack::removeRows(int row, int count, const QModelIndex& parent)
{
    Q_UNUSED(parent);
    const std::shared_ptr<ImageFilter> filter = filterAtRow(row);
    if (!filter)
        return false;
    qCDebug(lcFilters).noquote() << QStringLiteral("remove filter %1 at row %2").arg(filterstackdetail::enumName(filter->id())).arg(row);
    if (!filter->isUserFilter())
        return false;

    const FilterStackPrivate::Place place = d->placeOf(row);
    d->beginRemoveRow(row);
    // This path detaches the filter, undoing the connections addFilter made.
    d->detach(*filter);
    d->queues[place.stage].erase(d->queues[place.stage].begin() + place.position);
    d->onRowRemoved(row);
    d->endRemoveRow();
    d->emitEditIndexIfPending();

    // Normalizing after the erase lets the negotiation see the chain without the removed row.
    d->normalizeChain();
    d->dump(QStringLiteral("remove rows %1 %2").arg(row).arg(count));
    emit stackChanged();
    return true;
}

// Builds the filter with the factory and hands the stack a shared pointer from
// FilterDeleter::share; false when there is no factory or the id is unknown.
bool FilterStack::addFilter(ImageFilter::ImageFilterId id)
{
    FilterFactory* factory = FilterFactory::instance();
    std::unique_ptr<ImageFilter> filter = factory ? factory->create(id) : nullptr;
    if (!filter) {
        qCWarning(lcFilters) << "invalid filter id" << int(id);
        return false;
    }
    return d->addFilter(FilterDeleter::share(std::move(filter)));
}

// The JSON goes through fromJson with the saved version first; a failure there adds nothing. The
// applied flag is set before the filter enters the stack.
bool FilterStack::addFilter(ImageFilter::ImageFilterId id, const QJsonObject& json, bool applied, int version)
{
    FilterFactory* factory = FilterFactory::instance();
    std::unique_ptr<ImageFilter> filter = factory ? factory->create(id) : nullptr;
    if (!filter) {
        qCWarning(lcFilters) << "invalid filter id" << int(id);
        return false;
    }
    if (!filter->fromJson(json, version))
        return false;
    filter->setIsApplied(applied);
    return d->addFilter(FilterDeleter::share(std::move(filter)));
}

bool FilterStack::addFilter(const std::shared_ptr<ImageFilter>& filter)
{
    return d->addFilter(filter);
}

bool FilterStack::removeFilter(ImageFilter* filter)
{
    if (!filter || !filter->isUserFilter())
        return false;
    const int row = indexOf(filter);
    if (row == -1)
        return false;
    return removeRows(row, 1, QModelIndex());
}

// Clearing the edit index first lets an edited, unapplied filter leave by the normal removal path
// before the model reset.
void FilterStack::reset()
{
    if (d->empty())
        return;
    setEditIndex(-1);
    beginResetModel();
    d->clearQueues();
    endResetModel();
    emit stackChanged();
}

// The formats are stored first so the negotiation sees them; a conversion row may be inserted with
// row notifications.
void FilterStack::setUserFormats(int inputFormat, int outputFormat)
{
    d->userInputFormat = inputFormat;
    d->userOutputFormat = outputFormat;
    d->putUserConversion();
}

// Rebuilds the stack inside one model reset with row notifications silenced; each filter is marked
// applied and added by the usual path, so conversions are negotiated afresh. False if any entry is
// null or refused, the rest still being added.
bool FilterStack::setFilters(const Filters& filters)
{
    setEditIndex(-1);
    beginResetModel();
    d->resetting = true;
    d->clearQueues();
    d->putUserConversion();
    bool all = true;
    for (const std::shared_ptr<ImageFilter>& filter : filters) {
        if (!filter) {
            all = false;
            continue;
        }
        filter->setIsApplied(true);
        if (!d->addFilter(filter))
            all = false;
    }
    d->resetting = false;
    endResetModel();
    emit stackChanged();
    return all;
}

// Copies the shared pointers in row order, so the result stays valid after the stack changes.
FilterStack::Filters FilterStack::snapshot() const
{
    Filters out;
    out.reserve(size_t(d->rowCount()));
    for (const auto& queue : d->queues)
        out.insert(out.end(), queue.begin(), queue.end());
    return out;
}

const FilterStack::Filters& FilterStack::queue(ImageFilter::FilterStage stage) const
{
    // The stage is clamped, so a value outside the three stages reads the nearest stage's queue.
    return d->queues[std::clamp(int(stage), 0, filterstackdetail::kStageCount - 1)];
}

int FilterStack::editIndex() const
{
    return d->editIndex;
}

// The current index and rows outside -1..rowCount-1 are ignored. Leaving a filter that is no
// longer applied removes it, and the wanted row is then found again by its filter.
void FilterStack::setEditIndex(int row)
{
    const int old = d->editIndex;
    if (row == old)
        return;
    if (row < -1 || row >= d->rowCount())
        return;
    // A guarded pointer, so after a removal the wanted filter can be found again or seen as gone.
    QPointer<ImageFilter> wanted = row == -1 ? nullptr : filterAtRow(row).get();

    if (old != -1) {
        QPointer<ImageFilter> edited = d->editedFilter;
        bool removed = false;
        if (edited && !edited->isApplied())
            removed = removeFilter(edited.data());
        if (removed) {
            // The rows have moved: follow the wanted filter; one that left the chain with the
            // normalisation leaves nothing to edit.
            if (row != -1)
                row = wanted ? indexOf(wanted.data()) : -1;
        } else {
            d->announceRow(old, {Qt::CheckStateRole});
        }
    }

    // A removal may already have set editIndex to -1 and emitted that; this stores and emits the
    // final row.
    d->editIndex = row;
    if (row != -1) {
        d->editedFilter = filterAtRow(row).get();
        d->announceRow(row, {Qt::CheckStateRole});
    } else {
        d->editedFilter.clear();
    }
    emit editIndexChanged(row);
    d->dump(QStringLiteral("edit index old %1 new %2").arg(old).arg(row));
}

std::shared_ptr<ImageFilter> FilterStack::filterAtRow(int row) const
{
    if (row < 0)
        return nullptr;
    if (row >= d->rowCount()) {
        qCWarning(lcFilters) << "filterAtRow index OOB" << row;
        return nullptr;
    }
    return d->at(d->placeOf(row));
}

// Linear scan by filter address; rows counted so far give the row, -1 for null or absent.
int FilterStack::indexOf(const ImageFilter* filter) const
{
    if (!filter)
        return -1;
    int row = 0;
    for (const auto& queue : d->queues) {
        for (const std::shared_ptr<ImageFilter>& present : queue) {
            if (present.get() == filter)
                return row;
            ++row;
        }
    }
    return -1;
}
