#include "analysis/trackthumbnailextractor.h"

#include "analysis/logging.h"
#include "base/pooltask.h"
#include "utils/avframeptr.h"
#include "utils/ffmpegholders.h"
#include "analysis/trackthumbnailrules.h"

#include <QFutureWatcher>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QThreadPool>

#include <vector>

// Everything the listing task needs lives in this namespace (the target is a unity build).
namespace trackthumbnails_detail {

struct TrackInfo {
    int videoTrack = -1;
    int audioTrack = -1;
    QString title;
    QImage thumbnail;
};

// Written by the listing task, read on the GUI thread after the task has ended.
class ListingReport
{
public:
    void setFailure(const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        m_failure = text;
    }
    QString failure() const
    {
        QMutexLocker lock(&m_mutex);
        return m_failure;
    }

private:
    mutable QMutex m_mutex; // guards m_failure
    QString m_failure;
};

using Promise = QPromise<TrackInfo>;

// Decodes the first usable frame of one stream, starting at a tenth of the duration (or where
// the reader is, which must then be the start of the file: atStart). Runs on
// the task's own demuxer context; checks for cancellation per packet so that a reset waits
// for one packet at most, not for a whole thumbnail.
QImage decodeThumbnail(AVFormatContext* input, int streamIndex, int width, int height, bool atStart, const Promise& promise)
{
    AVStream* stream = input->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    AVCodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return {};
    decoder->thread_count = 2;
    decoder->skip_frame = AVDISCARD_NONREF;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};

    const int64_t duration = input->duration;
    const int64_t start = trackthumbnails::thumbnailSeekTimestamp(duration, stream->time_base);
    if (start != AV_NOPTS_VALUE) {
        // A failed seek reads from where the reader is: the start of the file, unless that
        // could not be reached after the previous track either.
        const int sought = av_seek_frame(input, streamIndex, start, AVSEEK_FLAG_BACKWARD);
        if (sought < 0 && !atStart) {
            qCWarning(lcAnalysis).noquote() << QStringLiteral("no thumbnail for track %1: cannot seek in the file: %2")
                                                   .arg(streamIndex)
                                                   .arg(avErrorText(sought));
            return {};
        }
        avcodec_flush_buffers(decoder.get());
    } else if (!atStart) {
        qCWarning(lcAnalysis).noquote() << QStringLiteral("no thumbnail for track %1: cannot go back to the start of the file")
                                               .arg(streamIndex);
        return {};
    }

    AVPacketPtr packet(av_packet_alloc());
    AVFramePtr frame;
    if (!packet || !frame.allocate())
        return {};
    QImage thumbnail;
    while (thumbnail.isNull() && !promise.isCanceled()) {
        if (av_read_frame(input, packet.get()) < 0)
            break;
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0)
            continue;
        while (thumbnail.isNull() && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            if (!trackthumbnails::skipsThumbnailFrame(frame->pts, duration))
                thumbnail = trackthumbnails::scaleFrameToThumbnail(frame.get(), width, height);
            av_frame_unref(frame.get());
        }
    }
    if (thumbnail.isNull() && !promise.isCanceled() && avcodec_send_packet(decoder.get(), nullptr) >= 0) {
        while (thumbnail.isNull() && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            thumbnail = trackthumbnails::scaleFrameToThumbnail(frame.get(), width, height);
            av_frame_unref(frame.get());
        }
    }
    return thumbnail;
}

int interruptWhenCancelled(void* promise)
{
    return static_cast<const Promise*>(promise)->isCanceled() ? 1 : 0;
}

// The listing task: one row per video stream that is not an attached picture.
void listTracks(Promise& promise, const QString& url, int width, int height, const std::shared_ptr<ListingReport>& report)
{
    AVFormatInputPtr input(avformat_alloc_context());
    if (!input) {
        report->setFailure(TrackThumbnailExtractor::tr("Cannot open file: %1").arg(url) + QStringLiteral(": ") + avErrorText(AVERROR(ENOMEM)));
        return;
    }
    // Opening, probing and reading give up as soon as the listing is cancelled.
    input->interrupt_callback = AVIOInterruptCB{&interruptWhenCancelled, const_cast<Promise*>(&promise)};
    AVFormatContext* opening = input.release(); // avformat_open_input frees it when it fails
    int result = avformat_open_input(&opening, url.toUtf8().constData(), nullptr, nullptr);
    input.reset(opening);
    if (promise.isCanceled())
        return;
    if (result < 0) {
        const QString text = TrackThumbnailExtractor::tr("Cannot open file: %1").arg(url) + QStringLiteral(": ") + avErrorText(result);
        qCWarning(lcAnalysis).noquote() << text;
        report->setFailure(text);
        return;
    }
    result = avformat_find_stream_info(input.get(), nullptr);
    if (promise.isCanceled())
        return;
    if (result < 0) {
        const QString text =
            TrackThumbnailExtractor::tr("Cannot find stream info in: %1").arg(url) + QStringLiteral(": ") + avErrorText(result);
        qCWarning(lcAnalysis).noquote() << text;
        report->setFailure(text);
        return;
    }
    qCDebug(lcAnalysis) << "start thumbnail generation";

    std::vector<AVMediaType> streamTypes;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        streamTypes.push_back(input->streams[i]->codecpar->codec_type);
    std::vector<std::vector<int>> programs;
    for (unsigned p = 0; p < input->nb_programs; ++p) {
        const AVProgram* program = input->programs[p];
        programs.emplace_back(program->stream_index, program->stream_index + program->nb_stream_indexes);
    }

    promise.setProgressRange(0, int(input->nb_streams));
    int videoRows = 0;
    bool atStart = true; // nothing read yet
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (promise.isCanceled())
            return;
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            ++videoRows;
            TrackInfo row;
            row.videoTrack = int(i);
            const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
            row.title = trackthumbnails::trackTitle(title ? title->value : nullptr, videoRows);
            row.audioTrack = trackthumbnails::pairedAudioStream(streamTypes, programs, int(i));
            row.thumbnail = decodeThumbnail(input.get(), int(i), width, height, atStart, promise);
            if (promise.isCanceled())
                return;
            qCDebug(lcAnalysis).noquote() << "add thumbnail for " + row.title;
            promise.addResult(std::move(row)); // ignored once the promise is cancelled or finished
            // The next stream is searched from the beginning.
            atStart = av_seek_frame(input.get(), -1, 0, AVSEEK_FLAG_BACKWARD) >= 0;
        }
        promise.setProgressValue(int(i) + 1);
    }
    qCDebug(lcAnalysis) << "thumbnail generation done";
}

} // namespace trackthumbnails_detail

using trackthumbnails_detail::TrackInfo;

class TrackThumbnailExtractorPrivate
{
public:
    explicit TrackThumbnailExtractorPrivate(TrackThumbnailExtractor* owner)
        : q(owner)
    {
    }

    void setStatus(TrackThumbnailExtractor::ParseStatus value)
    {
        status = value;
        emit q->statusChanged(value);
    }

    void watch(QFuture<TrackInfo> future);
    // Cuts the current watcher off from the model: nothing it still has queued reaches the
    // model. Deleted later, since this may run inside one of its own notifications.
    void detachWatcher()
    {
        if (!watcher)
            return;
        QFutureWatcher<TrackInfo>* old = watcher.release();
        QObject::disconnect(old, nullptr, nullptr, nullptr);
        old->setParent(q);
        old->deleteLater();
    }
    // Cancels the running listing and blocks until it has ended.
    void cancelAndWait()
    {
        if (!watcher)
            return;
        QFuture<TrackInfo> future = watcher->future();
        future.cancel();
        future.waitForFinished();
    }

    TrackThumbnailExtractor* q;
    // One watcher per listing, so that a cancelled listing cannot deliver into a newer one.
    std::unique_ptr<QFutureWatcher<TrackInfo>> watcher;
    QString url;
    TrackThumbnailExtractor::ParseStatus status = TrackThumbnailExtractor::Uninitialized;
    int progress = 0;
    int progressMax = 0;
    std::vector<TrackInfo> rows;
    std::shared_ptr<trackthumbnails_detail::ListingReport> report;
    QString failedReason;
};

void TrackThumbnailExtractorPrivate::watch(QFuture<TrackInfo> future)
{
    watcher = std::make_unique<QFutureWatcher<TrackInfo>>();
    QFutureWatcher<TrackInfo>* w = watcher.get();
    QObject::connect(w, &QFutureWatcherBase::resultsReadyAt, q, &TrackThumbnailExtractor::onResultReady);
    QObject::connect(w, &QFutureWatcherBase::finished, q, [this] {
        failedReason = report ? report->failure() : QString();
        setStatus(TrackThumbnailExtractor::Parsed);
    });
    QObject::connect(w, &QFutureWatcherBase::progressRangeChanged, q, [this](int, int maximum) {
        progressMax = maximum;
        emit q->progressMaxChanged(maximum);
    });
    QObject::connect(w, &QFutureWatcherBase::progressValueChanged, q, [this](int value) {
        progress = value;
        emit q->progressChanged(value);
    });
    w->setFuture(future);
}

TrackThumbnailExtractor::TrackThumbnailExtractor(QObject* parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<TrackThumbnailExtractorPrivate>(this))
{
    connect(this, &TrackThumbnailExtractor::urlChanged, this, &TrackThumbnailExtractor::reset);
}

TrackThumbnailExtractor::~TrackThumbnailExtractor()
{
    // The task must not outlive the model's process-wide resources: end it here.
    if (d->watcher) {
        d->watcher->disconnect(this);
        d->cancelAndWait();
    }
}

int TrackThumbnailExtractor::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

QVariant TrackThumbnailExtractor::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= int(d->rows.size())) {
        qCWarning(lcAnalysis) << "TrackThumbnailExtractor OOB" << index.isValid() << index.row();
        return {};
    }
    const TrackInfo& row = d->rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case ThumbnailRole:
        return row.thumbnail;
    case VideoStreamIndexRole:
        return row.videoTrack;
    case AudioStreamIndexRole:
        return row.audioTrack;
    default:
        return {};
    }
}

QString TrackThumbnailExtractor::url() const { return d->url; }
TrackThumbnailExtractor::ParseStatus TrackThumbnailExtractor::status() const { return d->status; }
int TrackThumbnailExtractor::progressMax() const { return d->progressMax; }
int TrackThumbnailExtractor::progress() const { return d->progress; }
QString TrackThumbnailExtractor::failedReason() const { return d->failedReason; }

void TrackThumbnailExtractor::setUrl(const QString& url)
{
    if (d->url == url)
        return;
    d->url = url;
    emit urlChanged(d->url);
}

void TrackThumbnailExtractor::parse()
{
    if (d->status != Uninitialized)
        return;
    // The status stays Uninitialized while a listing runs; a second call would list the
    // same file again.
    if (d->watcher && !d->watcher->isFinished())
        return;
    d->detachWatcher();
    d->failedReason.clear();
    d->report = std::make_shared<trackthumbnails_detail::ListingReport>();
    d->watch(startPoolTask<trackthumbnails_detail::TrackInfo>(*QThreadPool::globalInstance(),
        [url = d->url, report = d->report](trackthumbnails_detail::Promise& promise) {
            trackthumbnails_detail::listTracks(promise, url, trackthumbnails::kThumbnailWidth, trackthumbnails::kThumbnailHeight, report);
        }));
}

void TrackThumbnailExtractor::reset()
{
    d->cancelAndWait();
    d->detachWatcher();
    d->report.reset();
    d->failedReason.clear();
    beginResetModel();
    d->rows.clear();
    endResetModel();
    d->progressMax = 0;
    d->progress = 0;
    emit progressMaxChanged(0);
    emit progressChanged(0);
    d->setStatus(Uninitialized);
}

void TrackThumbnailExtractor::pause()
{
    if (!d->watcher || !d->watcher->isStarted())
        return;
    d->watcher->suspend();
    d->setStatus(Paused);
}

void TrackThumbnailExtractor::resume()
{
    if (!d->watcher || !(d->watcher->isSuspending() || d->watcher->isSuspended()))
        return;
    d->watcher->resume();
    d->setStatus(Parsing);
}

void TrackThumbnailExtractor::onResultReady(int begin, int end)
{
    qCDebug(lcAnalysis) << "onResultReady" << begin << end;
    if (!d->watcher || end <= begin)
        return;
    const int first = int(d->rows.size());
    beginInsertRows({}, first, first + (end - begin) - 1);
    const QFuture<TrackInfo> future = d->watcher->future();
    for (int i = begin; i < end; ++i)
        d->rows.push_back(future.resultAt(i));
    endInsertRows();
}
