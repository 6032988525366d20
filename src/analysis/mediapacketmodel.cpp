/*
 * Runs the per-track analysis and keeps its result as the table. ffparse() resets the model, then
 * starts one task on the private single-thread pool; the task hands ParseResult values (blocks of
 * records, stream info or a failure) to its future, and the watcher's handlers on the model's
 * thread append the new columns, then the new rows. Rows are stored as whole blocks with a
 * parallel list of cumulative row ends, which row() searches to find a record. reset() cancels and
 * waits for the task before emptying the table, and changing the url, track or parse mode calls
 * it.
 */
#include "analysis/mediapacketmodel.h"

#include "analysis/detailedffprober.h"
#include "analysis/mediapacketmodelprivate.h"
#include "analysis/mediapacketmodelsnapshot.h"
#include "analysis/packetinfo.h"
#include "base/pooltask.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <type_traits>

MediaPacketModelPrivate::MediaPacketModelPrivate(MediaPacketModel* model)
    : q(model)
    , watcher(std::make_unique<QFutureWatcher<ParseResult>>())
{
    // Tasks of this pool run one at a time.
    pool.setMaxThreadCount(1);
    pool.setObjectName(QStringLiteral("analysis"));
    // The handlers use q as context, so they run on the model's thread, not the pool's.
    QObject::connect(watcher.get(), &QFutureWatcherBase::resultsReadyAt, q,
                     [this](int begin, int end) { onResultsReadyAt(begin, end); });
    QObject::connect(watcher.get(), &QFutureWatcherBase::finished, q, [this] { onFinished(); });
    // The minimum of the range is ignored; only the maximum is kept.
    QObject::connect(watcher.get(), &QFutureWatcherBase::progressRangeChanged, q, [this](int, int maximum) {
        progressMax = maximum;
        emit q->progressMaxChanged(progressMax);
    });
    QObject::connect(watcher.get(), &QFutureWatcherBase::progressValueChanged, q, [this](int value) {
        progress = value;
        emit q->progressChanged(progress);
    });
}

MediaPacketModelPrivate::~MediaPacketModelPrivate() = default;

// Runs on a pool thread and reaches the model only through promise; when open() fails, run() is
// skipped. frames selects the argument 1, else 0.
void MediaPacketModelPrivate::task(QPromise<ParseResult>& promise, const QString& url, int track, bool frames, bool motionVectors)
{
    DetailedFFProber prober(promise);
    if (prober.open(url, unsigned(track), motionVectors))
        prober.run(frames ? 1 : 0);
}

// Emits even when the value is unchanged: ffparse() with a negative track emits Uninitialized,
// Parsing, then Uninitialized again.
void MediaPacketModelPrivate::setStatus(MediaPacketModel::ParseStatus value)
{
    status = value;
    emit q->statusChanged(status);
}

void MediaPacketModelPrivate::ffparse()
{
    reset();
    setStatus(MediaPacketModel::Parsing);
    q->beginResetModel();
    blocks.clear();
    blockEnds.clear();
    columns.clear();
    q->endResetModel();
    // A negative track leaves the table empty and the status Uninitialized.
    if (track < 0) {
        setStatus(MediaPacketModel::Uninitialized);
        return;
    }
    // The lambda captures copies of url, track and the modes, so setters called during the run do
    // not reach the task; frames is true for every mode but Packet.
    QFuture<ParseResult> future = startPoolTask<ParseResult>(pool,
        [url = url, track = track, frames = parseMode != MediaPacketModel::Packet, motionVectors = extractMotionVectors](
            QPromise<ParseResult>& promise) { task(promise, url, track, frames, motionVectors); });
    // Replacing the future drops what the watcher had not yet delivered of the old one.
    watcher->setFuture(future);
}

// Blocks the calling thread until the task stops. failedReasonChanged fires only if a reason was
// set; progress and status are always re-announced.
void MediaPacketModelPrivate::reset()
{
    if (watcher->isStarted()) {
        watcher->cancel();
        watcher->waitForFinished();
        // The future holds every block it reported: let them go with the table.
        watcher->setFuture(QFuture<ParseResult>());
    }
    q->beginResetModel();
    blocks.clear();
    blockEnds.clear();
    columns.clear();
    q->endResetModel();
    progress = 0;
    progressMax = 0;
    emit q->progressMaxChanged(0);
    emit q->progressChanged(0);
    if (!failedReason.isEmpty()) {
        failedReason.clear();
        emit q->failedReasonChanged(failedReason);
    }
    setStatus(MediaPacketModel::Uninitialized);
}

// Results begin to end - 1 are read in order. All new columns are inserted before any new rows, so
// a reader reacting to the rows finds their columns in place. Empty blocks are skipped, which
// keeps blockEnds strictly increasing.
void MediaPacketModelPrivate::onResultsReadyAt(int begin, int end)
{
    std::vector<MediaPacketModel::Key> newColumns;
    std::vector<PacketInfoBlock> newBlocks;
    int newRows = 0;
    for (int i = begin; i < end; ++i) {
        const ParseResult result = watcher->resultAt(i);
        if (const auto* block = std::get_if<PacketInfoBlock>(&result)) {
            for (const std::shared_ptr<PacketInfo>& record : *block)
                newColumns.insert(newColumns.end(), record->newKeys.begin(), record->newKeys.end());
            if (!block->isEmpty()) {
                newRows += int(block->size());
                newBlocks.push_back(*block);
            }
        } else if (const auto* info = std::get_if<StreamInfo>(&result)) {
            // A later stream info replaces an earlier one.
            streamInfo = *info;
            qDebug().nospace() << "analysing " << url << " track " << track << ": time base " << info->timeBase.num << "/"
                               << info->timeBase.den << ", start time " << info->startTime;
        } else if (const auto* failure = std::get_if<ParseFailure>(&result)) {
            // The rows read before the failure stay in the table.
            failedReason = failure->reason;
            emit q->failedReasonChanged(failedReason);
        }
    }
    if (!newColumns.empty()) {
        const int first = int(columns.size());
        q->beginInsertColumns({}, first, first + int(newColumns.size()) - 1);
        columns.insert(columns.end(), newColumns.begin(), newColumns.end());
        q->endInsertColumns();
    }
    if (newRows > 0) {
        // The new rows start at the current last row end.
        const int first = blockEnds.empty() ? 0 : blockEnds.back();
        q->beginInsertRows({}, first, first + newRows - 1);
        for (PacketInfoBlock& block : newBlocks) {
            // E.g. ends {30, 55} and new blocks of 25 and 10 rows give {30, 55, 80, 90} and
            // announce rows 55 to 89.
            blockEnds.push_back((blockEnds.empty() ? 0 : blockEnds.back()) + int(block.size()));
            blocks.push_back(std::move(block));
        }
        q->endInsertRows();
    }
}

// A run that reported a ParseFailure still ends as Parsed; failedReason tells it apart.
void MediaPacketModelPrivate::onFinished()
{
    // A cancelled parse keeps the status its reset gave it.
    if (watcher->future().isCanceled())
        return;
    setStatus(MediaPacketModel::Parsed);
}

// upper_bound finds the first block whose end exceeds index. E.g. ends {30, 55, 80}: index 30 is
// block 1, offset 0; index 54 is block 1, offset 24; index 80 or a negative one gives nullptr.
const PacketInfo* MediaPacketModelPrivate::row(int index) const
{
    if (index < 0 || blockEnds.empty() || index >= blockEnds.back())
        return nullptr;
    const auto at = std::upper_bound(blockEnds.begin(), blockEnds.end(), index);
    const size_t block = size_t(at - blockEnds.begin());
    const int offset = index - (block == 0 ? 0 : blockEnds[block - 1]);
    return blocks[block][offset].get();
}

MediaPacketModel::MediaPacketModel(QObject* parent)
    : QAbstractTableModel(parent)
    , d(std::make_unique<MediaPacketModelPrivate>(this))
{
    // Registered so these types can travel in QVariants and queued signal arguments.
    qRegisterMetaType<MediaPacketModel::Key>("MediaPacketModel::Key");
    qRegisterMetaType<AVAudioServiceType>("AVAudioServiceType");
    qRegisterMetaType<std::chrono::milliseconds>();
    // Changing the url, track or parse mode cancels and empties the table, so rows never outlive
    // the settings that produced them; changing extractMotionVectors does not.
    connect(this, &MediaPacketModel::urlChanged, this, &MediaPacketModel::cancel);
    connect(this, &MediaPacketModel::trackChanged, this, &MediaPacketModel::cancel);
    connect(this, &MediaPacketModel::parseModeChanged, this, &MediaPacketModel::cancel);
}

MediaPacketModel::~MediaPacketModel()
{
    // Disconnected first so the cancel in reset() reaches none of the watcher handlers of the
    // model being destroyed.
    d->watcher->disconnect(this);
    d->reset();
}

// Returns true whether or not a task was started.
bool MediaPacketModel::parse()
{
    qDebug() << "parsing media" << d->url;
    d->ffparse();
    return true;
}

void MediaPacketModel::suspend()
{
    // Only a parse still running can be held; a finished one has nothing left to hold.
    if (!d->watcher->isStarted() || d->watcher->isFinished())
        return;
    // Paused is announced as soon as the suspension is requested.
    d->watcher->suspend();
    d->setStatus(Paused);
}

void MediaPacketModel::resume()
{
    // Acts only while a suspension is requested or in effect.
    if (!d->watcher->isSuspending() && !d->watcher->isSuspended())
        return;
    d->watcher->resume();
    // A parse that reached its end while held has already said so.
    if (d->status == Paused)
        d->setStatus(Parsing);
}

void MediaPacketModel::cancel()
{
    d->reset();
}

QString MediaPacketModel::url() const { return d->url; }
int MediaPacketModel::track() const { return d->track; }
MediaPacketModel::ParseMode MediaPacketModel::parseMode() const { return d->parseMode; }
bool MediaPacketModel::extractMotionVectors() const { return d->extractMotionVectors; }
MediaPacketModel::ParseStatus MediaPacketModel::status() const { return d->status; }
int MediaPacketModel::progressMax() const { return d->progressMax; }
int MediaPacketModel::progress() const { return d->progress; }
QString MediaPacketModel::failedReason() const { return d->failedReason; }

void MediaPacketModel::setUrl(const QString& url)
{
    if (d->url == url)
        return;
    d->url = url;
    emit urlChanged(d->url);
}

void MediaPacketModel::setTrack(int track)
{
    if (d->track == track)
        return;
    d->track = track;
    emit trackChanged(d->track);
}

void MediaPacketModel::setParseMode(ParseMode mode)
{
    if (d->parseMode == mode)
        return;
    d->parseMode = mode;
    emit parseModeChanged(d->parseMode);
}

void MediaPacketModel::setExtractMotionVectors(bool extract)
{
    if (d->extractMotionVectors == extract)
        return;
    d->extractMotionVectors = extract;
    emit extractMotionVectorsChanged(d->extractMotionVectors);
}

int MediaPacketModel::rowCount(const QModelIndex& parent) const
{
    // The row count is the last cumulative end; 0 before any block.
    return parent.isValid() || d->blockEnds.empty() ? 0 : d->blockEnds.back();
}

int MediaPacketModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->columns.size());
}

QVariant MediaPacketModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows are left to row(), which returns nullptr for them.
    if (index.column() < 0 || size_t(index.column()) >= d->columns.size())
        return {};
    const PacketInfo* record = d->row(index.row());
    if (!record)
        return {};
    if (role == Qt::DisplayRole)
        return record->value(d->columns[size_t(index.column())]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    return {};
}

QVariant MediaPacketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        // Only the text: a vertical header asked for a size hint or font that comes back as
        // a number collapses to no width.
        return role == Qt::DisplayRole ? QVariant(section) : QVariant();
    if (section < 0 || size_t(section) >= d->columns.size())
        return {};
    const Key key = d->columns[size_t(section)];
    if (role == Qt::DisplayRole)
        return keyName(key);
    // UserRole gives the column's Key; GopAnalysis finds the Pict Type column this way.
    if (role == Qt::UserRole)
        return QVariant::fromValue(key);
    return {};
}

std::shared_ptr<const MediaPacketModelSnapshot> MediaPacketModel::snapshot() const
{
    // Titles are resolved here, on the model's thread, so the snapshot's reader need not call
    // headerData().
    QStringList titles;
    titles.reserve(qsizetype(d->columns.size()));
    for (int column = 0; column < int(d->columns.size()); ++column)
        titles << headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // The blocks are implicitly shared: copying them copies no record.
    return std::make_shared<const MediaPacketModelSnapshot>(d->blocks, d->columns, titles);
}

// The titles are indexed by key value, so their order must follow the Key enum: PictType (26)
// gives "Pict Type". QT_TR_NOOP only marks the strings; tr() translates them at each call. A value
// outside 0 to KeyCount - 1 gives an empty string.
QString MediaPacketModel::keyName(Key key)
{
    static const char* const titles[KeyCount] = {
        QT_TR_NOOP("Frame Number"),
        QT_TR_NOOP("Color Range"),
        QT_TR_NOOP("Color Space"),
        QT_TR_NOOP("Color Primaries"),
        QT_TR_NOOP("Color Transfer"),
        QT_TR_NOOP("Chroma Location"),
        QT_TR_NOOP("Media Type"),
        QT_TR_NOOP("Stream Index"),
        QT_TR_NOOP("Key Frame"),
        QT_TR_NOOP("PTS"),
        QT_TR_NOOP("PTS Time"),
        QT_TR_NOOP("PTS (Seconds)"),
        QT_TR_NOOP("PTS (Adjusted)"),
        QT_TR_NOOP("PTS Delta"),
        QT_TR_NOOP("Pkt DTS"),
        QT_TR_NOOP("Pkt DTS Time"),
        QT_TR_NOOP("Best Effort Timestamp"),
        QT_TR_NOOP("Best Effort Timestamp Time"),
        QT_TR_NOOP("Pkt Duration"),
        QT_TR_NOOP("Pkt Duration Time"),
        QT_TR_NOOP("Pkt Pos"),
        QT_TR_NOOP("Pkt Size"),
        QT_TR_NOOP("Width"),
        QT_TR_NOOP("Height"),
        QT_TR_NOOP("Pix Fmt"),
        QT_TR_NOOP("Sample Aspect Ratio"),
        QT_TR_NOOP("Pict Type"),
        QT_TR_NOOP("Interlaced Frame"),
        QT_TR_NOOP("Top Field First"),
        QT_TR_NOOP("Repeat Pict"),
        QT_TR_NOOP("Coded Picture Number"),
        QT_TR_NOOP("Display Picture Number"),
        QT_TR_NOOP("Sample Fmt"),
        QT_TR_NOOP("Nb Samples"),
        QT_TR_NOOP("Channels"),
        QT_TR_NOOP("Side data Type"),
        QT_TR_NOOP("Displaymatrix"),
        QT_TR_NOOP("Rotation"),
        QT_TR_NOOP("Timecode"),
        QT_TR_NOOP("Timecodes"),
        QT_TR_NOOP("Red x"),
        QT_TR_NOOP("Red y"),
        QT_TR_NOOP("Green x"),
        QT_TR_NOOP("Green y"),
        QT_TR_NOOP("Blue x"),
        QT_TR_NOOP("Blue y"),
        QT_TR_NOOP("White Point x"),
        QT_TR_NOOP("White Point y"),
        QT_TR_NOOP("Min Luminance"),
        QT_TR_NOOP("Max Luminance"),
        QT_TR_NOOP("Max content"),
        QT_TR_NOOP("Max average"),
        QT_TR_NOOP("ICC Size"),
        QT_TR_NOOP("DTS"),
        QT_TR_NOOP("Duration"),
        QT_TR_NOOP("Size"),
        QT_TR_NOOP("Flags"),
        QT_TR_NOOP("Type"),
        QT_TR_NOOP("Inverted"),
        QT_TR_NOOP("Projection"),
        QT_TR_NOOP("Padding"),
        QT_TR_NOOP("Bound Left"),
        QT_TR_NOOP("Bound Top"),
        QT_TR_NOOP("Bound Right"),
        QT_TR_NOOP("Bound Bottom"),
        QT_TR_NOOP("Yaw"),
        QT_TR_NOOP("Pitch"),
        QT_TR_NOOP("Roll"),
        QT_TR_NOOP("Skip Samples"),
        QT_TR_NOOP("Discard Padding"),
        QT_TR_NOOP("Skip Reason"),
        QT_TR_NOOP("Discard Reason"),
        QT_TR_NOOP("DV Version Major"),
        QT_TR_NOOP("DV Version Minor"),
        QT_TR_NOOP("DV Profile"),
        QT_TR_NOOP("DV Level"),
        QT_TR_NOOP("RPU Present Flag"),
        QT_TR_NOOP("EL Present Flag"),
        QT_TR_NOOP("BL Present Flag"),
        QT_TR_NOOP("DV BL Signal Compatibility Id"),
        QT_TR_NOOP("Service Type"),
        QT_TR_NOOP("Id"),
        QT_TR_NOOP("Max Bitrate"),
        QT_TR_NOOP("Min Bitrate"),
        QT_TR_NOOP("Avg Bitrate"),
        QT_TR_NOOP("Buffer Size"),
        QT_TR_NOOP("VBV Delay"),
    };
    const int k = int(key);
    if (k < 0 || k >= KeyCount)
        return {};
    return tr(titles[k]);
}
