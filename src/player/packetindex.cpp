#include "player/packetindex.h"

#include "base/pooltask.h"
#include "player/logging.h"
#include "player/packetindexparser.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

class PacketIndexPrivate
{
public:
    explicit PacketIndexPrivate(PacketIndex* q)
        : q(q)
    {
    }

    void startParse(const QString& url, int track, quint64 generation);
    // The body of cancel(), on behalf of request `generation`.
    void cancelAs(quint64 generation);
    void abandonParse();
    void takeResults(QFutureWatcher<PacketIndexParse>* watcher, quint64 generation);
    const PacketIndexResult* firstWithPts(int64_t pts) const; // caller holds mutex

    PacketIndex* q;

    // Lock order: mutex is a leaf; no signal is emitted and no other lock taken while it is held.
    mutable std::shared_mutex mutex; // guards every field below up to `generation`
    std::vector<PacketIndexResult> table; // sorted by pts
    QHash<int64_t, size_t> ptsMap;        // pts -> first table entry with it; valid for `table` only
    bool done = false;                    // table is the complete result of the current parse
    size_t firstFrame = 0;
    size_t framesCount = 0;
    QString url;
    int track = -1;
    // A parse requested from another thread, waiting for the queued start on the GUI thread.
    struct PendingParse {
        QString url;
        int track;
        quint64 generation;
    };
    std::optional<PendingParse> pending;

    // Bumped by every parse() and cancel(), from any thread: a queued start or a finished task
    // that belongs to an older generation is dropped.
    std::atomic<quint64> generation{0};

    // GUI thread only.
    quint64 stateRequest = 0; // the request whose parse or cancel set the current state
    QFutureWatcher<PacketIndexParse>* watcher = nullptr;
    QList<QFuture<PacketIndexParse>> abandoned; // cancelled tasks that may still be running
};

PacketIndex::PacketIndex(QObject* parent)
    : AsyncModel(parent)
    , d(std::make_unique<PacketIndexPrivate>(this))
{
}

PacketIndex::~PacketIndex()
{
    d->abandonParse();
    for (QFuture<PacketIndexParse>& future : d->abandoned)
        future.waitForFinished();
}

quint64 PacketIndex::parse(const QString& url, int track)
{
    const quint64 generation = ++d->generation;
    if (!url.isEmpty() && track >= 0) {
        // Emptied at once, on the caller's thread: from here on no lookup answers from the
        // previous track.
        std::unique_lock lock(d->mutex);
        d->table.clear();
        d->ptsMap.clear();
        d->done = false;
    }
    if (QThread::currentThread() == thread()) {
        d->startParse(url, track, generation);
        return generation;
    }
    // The request travels under our own lock, not inside the queued call: the event queue
    // hands the call over under Qt's internal lock, which gives no visible order between this
    // thread's writes and the GUI thread's reads.
    {
        std::unique_lock lock(d->mutex);
        d->pending = PacketIndexPrivate::PendingParse{url, track, generation};
    }
    QMetaObject::invokeMethod(this, &PacketIndex::startPendingParse, Qt::QueuedConnection);
    return generation;
}

void PacketIndex::startPendingParse()
{
    std::optional<PacketIndexPrivate::PendingParse> request;
    {
        std::unique_lock lock(d->mutex);
        request = std::exchange(d->pending, std::nullopt);
    }
    // Several queued calls share one request slot: the first takes the newest request, the
    // others find it taken.
    if (request)
        d->startParse(request->url, request->track, request->generation);
}

void PacketIndexPrivate::startParse(const QString& url, int track, quint64 generation)
{
    if (generation != this->generation.load())
        return; // cancelled or replaced before the queued start ran
    stateRequest = generation;
    if (url.isEmpty() || track < 0) {
        qCWarning(lcProbe, "no media to parse");
        {
            std::unique_lock lock(mutex);
            done = false;
        }
        q->setFailedReason(PacketIndex::tr("no media to parse"));
        q->setState(AsyncModel::FAILED);
        return;
    }
    abandonParse();
    q->setUrl(url);
    q->setTrack(track);
    q->setFailedReason(QString());
    q->setProgress(0);

    watcher = new QFutureWatcher<PacketIndexParse>(q);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, q, [this] {
        if (q->state() != AsyncModel::UNINITIALIZED)
            q->setState(AsyncModel::FAILED);
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, q,
                     [this, w = watcher, generation] { takeResults(w, generation); });
    QObject::connect(watcher, &QFutureWatcherBase::started, q, [this] { q->setState(AsyncModel::PROCESSING); });
    q->connectWatcher(watcher);
    QObject::connect(watcher, &QFutureWatcherBase::progressRangeChanged, q,
                     [this](int minimum, int maximum) { q->setHasProgress(maximum > minimum); });
    q->setState(AsyncModel::PROCESSING);
    watcher->setFuture(startPoolTask<PacketIndexParse>(*QThreadPool::globalInstance(),
        [url = url, track = track](QPromise<PacketIndexParse>& promise) { PacketIndexParser::parseTrack(promise, url, track); }));
}

void PacketIndexPrivate::abandonParse()
{
    abandoned.removeIf([](const QFuture<PacketIndexParse>& future) { return future.isFinished(); });
    if (!watcher)
        return;
    QFuture<PacketIndexParse> future = watcher->future();
    future.cancel();
    if (!future.isFinished())
        abandoned.append(future);
    // No notification of the abandoned task reaches the model any more. Deleted later: this
    // may run inside one of the watcher's own signals.
    watcher->disconnect(q);
    watcher->deleteLater();
    watcher = nullptr;
}

void PacketIndexPrivate::takeResults(QFutureWatcher<PacketIndexParse>* finished, quint64 generation)
{
    if (finished != watcher || generation != this->generation.load() || q->state() == AsyncModel::UNINITIALIZED)
        return;
    const QFuture<PacketIndexParse> future = watcher->future();
    PacketIndexParse parse;
    try {
        if (future.resultCount() > 0)
            parse = future.result(); // rethrows an exception the task stored
    } catch (const std::exception& error) {
        parse.failure = QString::fromUtf8(error.what());
    } catch (...) {
        parse.failure = PacketIndex::tr("indexing failed");
    }
    if (future.isCanceled()) {
        parse.frames.clear();
        if (parse.failure.isEmpty())
            parse.failure = PacketIndex::tr("canceled");
    } else if (parse.failure.isEmpty() && parse.frames.empty()) {
        parse.failure = PacketIndex::tr("no frames decoded");
    }
    if (!parse.failure.isEmpty()) {
        q->fail(parse.failure);
        return;
    }

    std::vector<PacketIndexResult> sorted = std::move(parse.frames);
    const size_t untimestamped = numberFrames(sorted);
    if (untimestamped == sorted.size()) {
        q->fail(PacketIndex::tr("no frame has a timestamp"));
        return;
    }
    QHash<int64_t, size_t> map;
    map.reserve(qsizetype(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].samePtsCount == 0)
            map.insert(sorted[i].pts, i);
    const size_t count = sorted.size();
    {
        std::unique_lock lock(mutex);
        table = std::move(sorted);
        ptsMap = std::move(map);
        firstFrame = untimestamped;
        framesCount = count;
        done = true;
    }
    emit q->firstFrameChanged(untimestamped);
    emit q->framesCountChanged(count);
    q->setState(AsyncModel::DONE);
}

void PacketIndex::cancel()
{
    d->cancelAs(++d->generation);
}

void PacketIndex::withdraw(quint64 request)
{
    // Only the latest request is withdrawn, and only once: the step to the next number is the
    // withdrawal's own, which no parse or cancel can take as well.
    quint64 expected = request;
    if (request == 0 || !d->generation.compare_exchange_strong(expected, request + 1))
        return;
    const quint64 withdrawal = request + 1;
    if (QThread::currentThread() == thread()) {
        d->cancelAs(withdrawal);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, withdrawal] {
            if (d->generation.load() == withdrawal)
                d->cancelAs(withdrawal);
        },
        Qt::QueuedConnection);
}

void PacketIndexPrivate::cancelAs(quint64 generation)
{
    stateRequest = generation;
    {
        std::unique_lock lock(mutex);
        done = false;
    }
    q->setUrl(QString());
    q->setTrack(-1);
    q->setState(AsyncModel::UNINITIALIZED);
    abandonParse();
}

quint64 PacketIndex::stateRequest() const
{
    return d->stateRequest;
}

QString PacketIndex::url() const
{
    std::shared_lock lock(d->mutex);
    return d->url;
}

int PacketIndex::track() const
{
    std::shared_lock lock(d->mutex);
    return d->track;
}

size_t PacketIndex::firstFrame() const
{
    std::shared_lock lock(d->mutex);
    return d->firstFrame;
}

size_t PacketIndex::framesCount() const
{
    std::shared_lock lock(d->mutex);
    return d->framesCount;
}

void PacketIndex::setUrl(const QString& url)
{
    {
        std::unique_lock lock(d->mutex);
        if (d->url == url)
            return;
        d->url = url;
    }
    emit urlChanged(url);
}

void PacketIndex::setTrack(int track)
{
    {
        std::unique_lock lock(d->mutex);
        if (d->track == track)
            return;
        d->track = track;
    }
    emit trackChanged(track);
}

void PacketIndex::setFirstFrame(size_t firstFrame)
{
    {
        std::unique_lock lock(d->mutex);
        if (d->firstFrame == firstFrame)
            return;
        d->firstFrame = firstFrame;
    }
    emit firstFrameChanged(firstFrame);
}

void PacketIndex::setFramesCount(size_t framesCount)
{
    {
        std::unique_lock lock(d->mutex);
        if (d->framesCount == framesCount)
            return;
        d->framesCount = framesCount;
    }
    emit framesCountChanged(framesCount);
}

const PacketIndexResult* PacketIndexPrivate::firstWithPts(int64_t pts) const
{
    const auto it = ptsMap.constFind(pts);
    return it == ptsMap.cend() ? nullptr : &table[it.value()];
}

std::optional<int64_t> PacketIndex::frameForPts(int64_t pts, int nth) const
{
    std::shared_lock lock(d->mutex);
    const PacketIndexResult* entry = d->firstWithPts(pts);
    if (!entry)
        return std::nullopt;
    const PacketIndexResult* last = d->table.data() + d->table.size() - 1;
    while (nth > 0 && entry < last && entry[1].pts == pts) {
        ++entry;
        --nth;
    }
    return entry->frameNumber;
}

std::optional<int64_t> PacketIndex::ptsForFrame(int64_t frame) const
{
    std::shared_lock lock(d->mutex);
    if (!d->done || frame < 0 || uint64_t(frame) >= d->table.size())
        return std::nullopt;
    const int64_t pts = d->table[size_t(frame)].pts;
    return pts == AV_NOPTS_VALUE ? std::nullopt : std::optional<int64_t>(pts);
}

int PacketIndex::samePtsCountForFrame(int64_t frame) const
{
    std::shared_lock lock(d->mutex);
    if (!d->done || frame < 0 || uint64_t(frame) >= d->table.size())
        return 0;
    return d->table[size_t(frame)].samePtsCount;
}

std::optional<int64_t> PacketIndex::keyframePtsForPts(int64_t pts) const
{
    std::shared_lock lock(d->mutex);
    const PacketIndexResult* entry = d->firstWithPts(pts);
    return entry ? std::optional<int64_t>(entry->keyframePts) : std::nullopt;
}

std::optional<int64_t> PacketIndex::framePtsAtOrBefore(int64_t pts) const
{
    std::shared_lock lock(d->mutex);
    if (d->table.empty())
        return std::nullopt;
    const auto after = std::upper_bound(d->table.begin(), d->table.end(), pts,
                                        [](int64_t value, const PacketIndexResult& r) { return value < r.pts; });
    return after == d->table.begin() ? d->table.front().pts : std::prev(after)->pts;
}
