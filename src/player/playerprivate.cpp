#include "player/playerprivate.h"

#include "player/audiodecoderthread.h"
#include "player/avframequeue.h"
#include "player/clock.h"
#include "player/conditionwait.h"
#include "player/demuxread.h"
#include "player/durationmath.h"
#include "player/filterrevisionwatcher.h"
#include "player/logging.h"
#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/playbackmath.h"
#include "player/playereventhandler.h"
#include "player/qtaudiodevice.h"
#include "player/seekfeeder.h"
#include "player/videodecoderthread.h"
#include "player/videodisplaythread.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/time.h>
}

namespace {

template <typename Enum>
const char* playerEnumKey(Enum value)
{
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(static_cast<int>(value));
    return key ? key : "?";
}

} // namespace

PlayerPrivate::PlayerPrivate(Player* owner, PacketIndex* index)
    : q(owner)
    , packetIndex(index)
{
    demuxerThread.reset(QThread::create([this] { demuxLoop(); }));
    demuxerThread->setObjectName(QStringLiteral("demuxer"));
    demuxerThread->start(QThread::InheritPriority);

    QObject::connect(packetIndex, &PacketIndex::firstFrameChanged, q,
                     [this](size_t frame) { onIndexFirstFrame(int64_t(frame)); });
    QObject::connect(packetIndex, &PacketIndex::framesCountChanged, q,
                     [this](size_t count) { onIndexFramesCount(int64_t(count)); });
    QObject::connect(packetIndex, &AsyncModel::stateChanged, q, [this](AsyncModel::State indexState) {
        // Read at once: the index's next request may come from the demuxer thread any time.
        const quint64 request = packetIndex->stateRequest();
        // A load that fails because its frames cannot be indexed (a file cut short, say) says
        // why, as every other failed load does, rather than ending FAILED in silence.
        if (indexState == AsyncModel::FAILED && loadingState == Player::LOADING && request == indexRequest) {
            emit q->userError(Player::tr("Could not index the frames of file %1: %2").arg(packetIndex->url(), packetIndex->failedReason()),
                              Player::tr("Media failed to load"));
        }
        postEvent(PacketIndexStateEvent{indexState, request});
    });
}

PlayerPrivate::~PlayerPrivate()
{
    QObject::disconnect(packetIndex, nullptr, q, nullptr);
    // The demuxer thread ends first, so nothing it runs can meet a half-closed player;
    // events still queued are dropped unhandled.
    running.exchange(false);
    {
        QMutexLocker locker(&commands.mutex);
        commands.condition.wakeAll();
    }
    demuxerThread->wait();
    {
        QMutexLocker joined(&commands.mutex);
    }
    close();
    commands.events.clear();
    pendingPacket.reset();
    formatContext.reset();
}

// ---------------------------------------------------------------------------------------
// Command queue

void PlayerPrivate::postEvent(PlayerEvent event)
{
    commands.post(std::move(event));
}

void PlayerPrivate::drainEvents(QMutexLocker<QMutex>& locker)
{
    while (running && !commands.events.isEmpty()) {
        const PlayerEvent event = commands.events.takeFirst();
        locker.unlock();
        dispatchEvent(event);
        locker.relock();
    }
    if (running)
        counters.commandsHandled.store(commands.posted.load(std::memory_order_relaxed), std::memory_order_release);
    if (running && commands.pauseStatusPending.exchange(false)) {
        locker.unlock();
        checkPauseStatus();
        locker.relock();
    }
    if (running && commands.threadingCheckDue.exchange(false)) {
        locker.unlock();
        applyDecoderThreading();
        locker.relock();
    }
}

void PlayerPrivate::applyDecoderThreading()
{
    assertDemuxerThread();
    VideoDecoderThread* video = workers.video();
    if (!video)
        return;
    const bool exact = motionVectorsWanted;
    video->setExactMotionVectors(exact);
    if (video->isHardwareDecoding() || video->openedForExactMotionVectors() == exact)
        return; // nothing to reopen
    // The flush of a seek reopens the decoder; seeking to the shown picture keeps it on screen
    // (and playing goes on from there).
    if (loadingState != Player::LOADED || !seekToShownFrame())
        flushDecoders();
}

bool PlayerPrivate::seekToShownFrame()
{
    uint64_t current = 0;
    {
        QMutexLocker locker(&props.mutex);
        current = frameSought.value_or(props.frameNumber);
    }
    return seekToFrame(current);
}

void PlayerPrivate::dispatchEvent(const PlayerEvent& event)
{
    assertDemuxerThread();
    qCDebug(lcPlayer).noquote() << describePlayerEvent(event);
    std::visit(PlayerEventHandler{this}, event);
    counters.handledByKind[event.index()].fetch_add(1, std::memory_order_relaxed);
}

bool PlayerPrivate::isIdle() const
{
    const Player::PlayingState current = state;
    return current == Player::STOPPED || current == Player::PAUSED;
}

void PlayerPrivate::assertDemuxerThread() const
{
    Q_ASSERT_X(QThread::currentThread() == demuxerThread.get() || demuxerThread->isFinished(), "PlayerPrivate",
               "demuxer thread only");
}

void PlayerPrivate::demuxLoop()
{
    pendingPacket.reset(av_packet_alloc());
    readNextPacket = true;
    qCDebug(lcPlayer) << "start playback thread";
    while (running) {
        QMutexLocker locker(&commands.mutex);
        drainEvents(locker);
        while (running && isIdle()) {
            if (!commands.pendingLocked())
                waitOnCondition(commands.condition, commands.mutex);
            drainEvents(locker);
        }
        if (!running)
            break;
        if (pauseRecheckDue) {
            // Pictures still wait for display before the end-of-stream pause: look again
            // shortly rather than at once (which would spin); a command ends the wait early.
            pauseRecheckDue = false;
            if (!commands.pendingLocked())
                waitOnCondition(commands.condition, commands.mutex, QDeadlineTimer(kPauseRecheckMs, Qt::PreciseTimer));
            counters.pauseRechecks.fetch_add(1, std::memory_order_relaxed);
            locker.unlock();
            checkPauseStatus();
            continue;
        }
        if (workers.decodersSaturated()) {
            // Back off until a decoder has room; a command ends the pause early.
            if (!commands.pendingLocked())
                waitOnCondition(commands.condition, commands.mutex, QDeadlineTimer(10));
            continue;
        }
        locker.unlock();
        if (!readAndRoutePacket()) {
            if (playingStandsAtTheEnd()) {
                qWarning() << "playing stands at the end of the input with nothing left to show: pause";
                setPaused(true);
                continue;
            }
            // Nothing to read (end of file, or a read that keeps failing): sleep until a
            // command arrives or 10 ms have passed, rather than asking again at once.
            QMutexLocker backOff(&commands.mutex);
            if (running && !commands.pendingLocked())
                waitOnCondition(commands.condition, commands.mutex, QDeadlineTimer(10));
        }
    }
    if (!readNextPacket && pendingPacket)
        av_packet_unref(pendingPacket.get());
    // Hands everything this thread wrote to the destructor, which takes the same mutex after
    // joining (QThread::wait orders it too, but out of the sanitizer's sight).
    QMutexLocker finished(&commands.mutex);
}

// ---------------------------------------------------------------------------------------
// Playing-state machine

void PlayerPrivate::setPaused(bool pause)
{
    assertDemuxerThread();
    if (pause && state != Player::PAUSED) {
        workers.setPaused(true);
        setState(Player::PAUSED);
    } else if (!pause && state == Player::PAUSED && loadingState == Player::LOADED) {
        // A step with nothing loaded leaves the player paused; it must not then claim to play.
        workers.setPaused(false);
        setState(Player::PLAYING);
    }
}

void PlayerPrivate::resumePlaying()
{
    bool atRangeEnd = false;
    if (state == Player::PAUSED && loadingState == Player::LOADED && workers.video()) {
        QMutexLocker locker(&props.mutex);
        atRangeEnd = frameSought.value_or(props.frameNumber) >= props.lastFrame;
    }
    if (!atRangeEnd) {
        setPaused(false);
        return;
    }
    // From the last frame of the range there is nothing to play: playback ends at once, as on
    // reaching that frame, and whoever follows the state (the play button) hears it start and
    // end. The workers stay paused; the frame being sought stays the one steps count from.
    const std::optional<uint64_t> sought = frameSought;
    setState(Player::PLAYING);
    setState(Player::PAUSED);
    frameSought = sought;
}

void PlayerPrivate::setState(Player::PlayingState newState)
{
    assertDemuxerThread();
    {
        QMutexLocker locker(&stateMutex);
        if (state == newState)
            return;
        state = newState;
    }
    if (newState != Player::PAUSED)
        frameSought.reset(); // the picture moves on (or goes) from here
    commands.wake();
    emit q->stateChanged(newState);
}

void PlayerPrivate::setLoadingState(Player::LoadingState newState)
{
    assertDemuxerThread();
    {
        QMutexLocker locker(&stateMutex);
        if (loadingState == newState)
            return;
        loadingState = newState;
    }
    commands.wake();
    emit q->loadingStateChanged(newState);
}

void PlayerPrivate::updatePauseStatus()
{
    commands.raise(commands.pauseStatusPending);
}

void PlayerPrivate::checkPauseStatus()
{
    assertDemuxerThread();
    bool allPaused = false;
    bool allRunning = false;
    if (!workers.decoderPauseStates(allPaused, allRunning))
        return;
    if (allPaused && state != Player::PAUSED && workers.picturesOnTheirWay()) {
        // The decoders are done but pictures still wait for display, in the queue or in the
        // display thread's hands: pausing now would leave the last frames of the stream
        // unseen, or announced after the pause. Look again on the next pass.
        pauseRecheckDue = true;
        return;
    }
    if (allPaused && state != Player::PAUSED) {
        qCDebug(lcPlayer) << "updatePauseStatus -> pause";
        setPaused(true);
    } else if (allRunning && state == Player::PAUSED) {
        qCDebug(lcPlayer) << "updatePauseStatus -> playing";
        setPaused(false);
    }
}

// ---------------------------------------------------------------------------------------
// Loading and closing

namespace playeropen {

// Duration of a stream in its time base, and in milliseconds (0 when unknown); the
// container's where the stream carries none.
std::pair<int64_t, std::chrono::milliseconds> streamDuration(const AVStream* stream, const AVFormatContext* format)
{
    const durationmath::MediaDuration d = durationmath::fromStreamOrContainer(stream->duration, stream->time_base, format->duration);
    return {d.duration, d.total};
}

} // namespace playeropen

Expected<void> PlayerPrivate::open(const QString& path, int videoTrack, int audioTrack)
{
    assertDemuxerThread();
    AVFormatContext* raw = nullptr;
    const QByteArray name = path.toUtf8();
    const int opened = avformat_open_input(&raw, name.constData(), nullptr, nullptr);
    AVFormatInputPtr input(raw);
    if (opened < 0)
        return failure(Player::tr("Could not open input file %1").arg(path));
    formatContext = std::move(input);
    if (avformat_find_stream_info(formatContext.get(), nullptr) < 0)
        return failure(Player::tr("Unable to find stream information in file %1").arg(path));
    // The table as found at open; reading may grow it later (see formatContext).
    AVStream* const* streams = formatContext->streams;
    const int64_t streamCount = formatContext->nb_streams;

    if (videoTrack >= 0) {
        if (videoTrack >= streamCount)
            return failure(Player::tr("invalid video track %1 for file %2").arg(videoTrack).arg(path));
        if (streams[videoTrack]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            return failure(Player::tr("track %1 of file %2 is not a video track").arg(videoTrack).arg(path));
        if (videoStreamIndex.exchange(videoTrack) != videoTrack)
            emit q->videoStreamIndexChanged(videoTrack);
    }
    if (audioTrack >= 0) {
        if (audioTrack >= streamCount)
            return failure(Player::tr("invalid audio track %1 for file %2").arg(audioTrack).arg(path));
        if (streams[audioTrack]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            return failure(Player::tr("track %1 of file %2 is not an audio track").arg(audioTrack).arg(path));
        if (audioStreamIndex.exchange(audioTrack) != audioTrack)
            emit q->audioStreamIndexChanged(audioTrack);
    }
    if (videoTrack < 0 && audioTrack < 0)
        return failure(Player::tr("no tracks selected for playback"));

    int64_t newDuration = 0;
    std::chrono::milliseconds newTotal{0};
    {
        QMutexLocker locker(&props.mutex);
        props.position = 0;
        props.duration = 0;
        props.totalTime = std::chrono::milliseconds(0);
        props.startPtsCache.reset();
    }

    if (videoTrack >= 0) {
        AVStream* stream = streams[videoTrack];
        auto queue = std::make_shared<AVFrameQueue>();
        auto display = std::make_unique<VideoDisplayThread>(displayEnvironment(), queue);
        auto decoder = std::make_unique<VideoDecoderThread>(queue, [shown = display.get()] { shown->flush(); },
                                                            hardwareAccelerationEnabled.load());
        QObject::connect(decoder.get(), &VideoDecoderThread::videoSizeChanged, q, [this](const QSize& size) {
            {
                QMutexLocker locker(&props.mutex);
                if (props.videoSize == size)
                    return;
                props.videoSize = size;
            }
            emit q->videoSizeChanged(size);
        });
        QObject::connect(decoder.get(), &VideoDecoderThread::avgFrameRateChanged, q, [this](AVRational rate) {
            {
                QMutexLocker locker(&props.mutex);
                if (props.avgFrameRate.num == rate.num && props.avgFrameRate.den == rate.den)
                    return;
                props.avgFrameRate = rate;
            }
            emit q->avgFrameRateChanged(rate);
        });
        decoder->setExactMotionVectors(motionVectorsWanted);
        bool ready = decoder->open(stream);
        if (ready)
            std::tie(newDuration, newTotal) = playeropen::streamDuration(stream, formatContext.get());
        ready = ready && display->open(stream);
        if (!ready)
            return failure(Player::tr("Could not create video decoder for file %1").arg(path));
        {
            QMutexLocker locker(&props.mutex);
            props.videoTimeBase = stream->time_base;
        }
        decoder->start(QThread::InheritPriority);
        display->start(QThread::InheritPriority);
        QObject::connect(decoder.get(), &DecoderThread::pausedChanged, q, [this] { updatePauseStatus(); });
        workers.adoptVideo(std::move(queue), std::move(decoder), std::move(display));
    }
    if (audioTrack >= 0) {
        AVStream* stream = streams[audioTrack];
        if (videoTrack < 0 || newDuration == AV_NOPTS_VALUE)
            std::tie(newDuration, newTotal) = playeropen::streamDuration(stream, formatContext.get());
        if (!openAudio(stream))
            return failure(Player::tr("Could not create audio decoder for file %1").arg(path));
    }
    if (newDuration == AV_NOPTS_VALUE)
        newTotal = std::chrono::milliseconds(0);
    // A player already paused (a frame step before the load) pauses its new threads too, or
    // they would take up and show what a later step feeds them beyond its target.
    if (state == Player::PAUSED)
        workers.setPaused(true);

    indexRequest = packetIndex->parse(path, videoStreamIndex);

    const QFileInfo info(path);
    openedPath = path;
    openedSize = info.size();
    cutShortReported = false;
    QDateTime created;
    uint64_t size = 0;
    {
        QMutexLocker locker(&props.mutex);
        props.duration = newDuration;
        props.totalTime = newTotal;
        props.fileCreationDate = info.birthTime();
        props.fileSize = static_cast<uint64_t>(info.size());
        storeSpeedLocked(props.speed);
        created = props.fileCreationDate;
        size = props.fileSize;
    }
    emit q->speedChanged(props.speed);
    emit q->fileCreationDateChanged(created);
    emit q->fileSizeChanged(size);
    emit q->durationChanged(static_cast<uint64_t>(newDuration));
    emit q->totalTimeChanged(newTotal);
    return {};
}

bool PlayerPrivate::openAudio(AVStream* stream)
{
    auto decoder = std::make_unique<AudioDecoderThread>(audioEnvironment());
    if (!decoder->open(stream)) {
        // No output at all (a machine without a sound server) is no reason to refuse the
        // picture: the file plays without sound, paced by the display clock.
        if (decoder->lacksOutput()) {
            qCWarning(lcPlayer) << "playing without sound";
            return true;
        }
        return false;
    }
    decoder->start(QThread::InheritPriority);
    float startVolume = 0.0f;
    {
        QMutexLocker locker(&props.mutex);
        startVolume = props.muted ? 0.0f : props.volume;
    }
    decoder->setVolume(startVolume);
    QObject::connect(decoder.get(), &DecoderThread::pausedChanged, q, [this] { updatePauseStatus(); });
    workers.adoptAudio(std::move(decoder));
    return true;
}

void PlayerPrivate::close()
{
    assertDemuxerThread();
    // The index parse of this media may not even have started yet (the index starts it on its
    // own thread): withdrawn, it cannot land after the unload and load a file nobody has open.
    if (const quint64 request = indexRequest.exchange(0))
        packetIndex->withdraw(request);
    // Closing always ends STOPPED, also with nothing loaded (a frame step pauses an empty
    // player, and quitting waits for STOPPED).
    if (loadingState == Player::UNLOADED) {
        setState(Player::STOPPED);
        return;
    }
    workers.stop();
    formatContext.reset();
    videoStreamIndex = -1;
    audioStreamIndex = -1;
    eofSent = false;
    readErrors = 0;
    videoEndPending = audioEndPending = false;
    undecodableReported.clear();
    openedPath.clear();
    openedSize = 0;
    cutShortReported = false;
    if (!readNextPacket && pendingPacket)
        av_packet_unref(pendingPacket.get());
    readNextPacket = true;
    {
        QMutexLocker locker(&props.mutex);
        props.startPtsCache.reset();
    }
    setState(Player::STOPPED);
    setLoadingState(Player::UNLOADED);
}

void PlayerPrivate::onPacketIndexState(AsyncModel::State indexState, quint64 request)
{
    qCDebug(lcPlayer) << "m_packetIndex state changed" << playerEnumKey(indexState) << "player state" << playerEnumKey(state.load());
    if (request != indexRequest) {
        qCDebug(lcPlayer) << "index request" << request << "is not that of the loaded media" << indexRequest.load();
        return;
    }
    switch (indexState) {
    case AsyncModel::FAILED:
        setLoadingState(Player::FAILED);
        break;
    case AsyncModel::PROCESSING:
        setLoadingState(Player::LOADING);
        break;
    case AsyncModel::UNINITIALIZED:
        break;
    case AsyncModel::DONE:
        useIndexedDurationIfUnknown();
        endPicturesAtLastIndexedFrame();
        setLoadingState(Player::LOADED);
        // A step during loading has paused the player before any picture could be shown:
        // it still needs its first one.
        if (state == Player::STOPPED || (state == Player::PAUSED && !currentPicture())) {
            setPaused(true);
            if (workers.video() && workers.display()) {
                uint64_t first = 0;
                {
                    QMutexLocker locker(&props.mutex);
                    first = props.firstFrame;
                }
                seekToFrame(first);
            }
        }
        break;
    }
}

void PlayerPrivate::endPicturesAtLastIndexedFrame()
{
    // A file that grows while it is examined (a recording still being written) is examined
    // as it was indexed: pictures written later have no number, and playing ends on the last
    // frame the index holds, as at the end of any file.
    QMutexLocker locker(&props.mutex);
    if (props.lastFrame == props.lastFrameMax)
        workers.setRangeEnd(props.lastFramePts);
}

void PlayerPrivate::useIndexedDurationIfUnknown()
{
    const int track = videoStreamIndex;
    // Read from the format context itself: reading may have grown its stream table.
    if (!formatContext || track < 0 || track >= int(formatContext->nb_streams))
        return;
    {
        QMutexLocker locker(&props.mutex);
        if (props.duration != AV_NOPTS_VALUE)
            return;
    }
    const size_t count = packetIndex->framesCount();
    if (count == 0)
        return;
    const auto ptsOf = [this](int64_t frame) { return indexPtsForFrame(frame).value_or(AV_NOPTS_VALUE); };
    const int64_t first = int64_t(packetIndex->firstFrame());
    const int64_t last = int64_t(count) - 1;
    const durationmath::MediaDuration found = durationmath::fromIndexedFrames(
        ptsOf(first), last > first ? ptsOf(last - 1) : AV_NOPTS_VALUE, ptsOf(last), formatContext->streams[track]->time_base);
    if (found.duration == AV_NOPTS_VALUE)
        return;
    {
        QMutexLocker locker(&props.mutex);
        props.duration = found.duration;
        props.totalTime = found.total;
    }
    emit q->durationChanged(static_cast<uint64_t>(found.duration));
    emit q->totalTimeChanged(found.total);
}

// ---------------------------------------------------------------------------------------
// Seeking and stepping

void PlayerPrivate::stepFrames(int count)
{
    setPaused(true);
    int64_t target = 0;
    uint64_t current = 0;
    {
        QMutexLocker locker(&props.mutex);
        current = frameSought.value_or(props.frameNumber);
        target = playbackmath::stepTarget(current, count, props.firstFrame, props.lastFrame);
    }
    if (target != static_cast<int64_t>(current)) {
        counters.lastStepTarget.store(target, std::memory_order_relaxed);
        seekToFrame(static_cast<uint64_t>(target));
    }
}

bool PlayerPrivate::seekToFrame(uint64_t frame)
{
    const std::optional<int64_t> pts = indexPtsForFrame(static_cast<int64_t>(frame));
    if (!pts) {
        qCWarning(lcPlayer) << "can't find pts for frame" << frame;
        return false;
    }
    seekPrecise(*pts, false, indexSamePtsCountForFrame(static_cast<int64_t>(frame)));
    return true;
}

void PlayerPrivate::clampToRange(int64_t& pts, int& skip) const
{
    QMutexLocker locker(&props.mutex);
    if (props.firstFramePts && pts < *props.firstFramePts) {
        pts = *props.firstFramePts;
        skip = 0;
    }
    if (props.lastFramePts && pts > *props.lastFramePts) {
        pts = *props.lastFramePts;
        skip = 0;
    }
}

SeekFeeder PlayerPrivate::seekFeeder()
{
    SeekFeeder::Streams streams;
    streams.input = formatContext.get();
    streams.videoStream = workers.video() ? videoStreamIndex.load() : -1;
    streams.audioStream = audioStreamIndex;
    streams.video = workers.video();
    streams.audio = workers.audioDecoder();
    return SeekFeeder(
        streams, [index = packetIndex](int64_t pts) { return index->keyframePtsForPts(pts); },
        [this] { return running.load(); });
}

void PlayerPrivate::seekPrecise(int64_t pts, bool toKeyframe, int skip)
{
    assertDemuxerThread();
    clampToRange(pts, skip);
    if (!formatContext || (!workers.video() && !workers.audioDecoder()))
        return;
    counters.seeks.fetch_add(1, std::memory_order_relaxed);
    const bool interlaced = workers.video() && workers.video()->interlaced();
    SeekFeeder feeder = seekFeeder();
    const SeekFeeder::Result result = feeder.seekPrecise(pts, toKeyframe, skip, interlaced, [this] { flushDecoders(); });
    // A packet read during the seek but not needed for it is the next one to play.
    if (AVPacketPtr leftover = feeder.takeLeftover()) {
        if (!readNextPacket)
            av_packet_unref(pendingPacket.get());
        av_packet_move_ref(pendingPacket.get(), leftover.get());
        readNextPacket = false;
    }
    // The picture of the seek reaches the GUI thread a moment later, after any step queued
    // behind the seek has run: such a step counts from the frame sought. While playing the
    // picture moves on, and after a failed read or a cancelled queue only the picture shown
    // can tell where it is.
    if (result == SeekFeeder::Result::SeekFailed || result == SeekFeeder::Result::NoKeyframe)
        return; // nothing moved
    frameSought.reset();
    const std::optional<int64_t> shownPts = toKeyframe ? packetIndex->keyframePtsForPts(pts) : std::optional<int64_t>(pts);
    if (shownPts && (result == SeekFeeder::Result::Done || result == SeekFeeder::Result::ReadError))
        reportUndecodableTarget(*shownPts, toKeyframe ? 0 : skip);
    // Steps count from the picture shown: when the asked one could not be decoded, from the
    // one shown instead.
    if (result == SeekFeeder::Result::Done && state == Player::PAUSED && shownPts)
        frameSought = frameLandedOn(*shownPts, toKeyframe ? 0 : skip);
}

std::optional<uint64_t> PlayerPrivate::frameLandedOn(int64_t pts, int skip) const
{
    std::optional<int64_t> frame;
    const VideoDecoderThread* video = workers.video();
    const VideoDecoderThread::SeekLanding landing = video ? video->seekLanding() : VideoDecoderThread::SeekLanding{};
    if (video && !video->hasSeekTarget() && landing.targetTimestamp == pts && landing.targetSkip == skip) {
        if (landing.shown)
            frame = packetIndex->frameForPts(landing.timestamp, landing.samePtsCount);
    } else {
        frame = packetIndex->frameForPts(pts, skip); // the decoder did not answer this seek
    }
    if (!frame || *frame < 0)
        return std::nullopt;
    return static_cast<uint64_t>(*frame);
}

void PlayerPrivate::reportUndecodableTarget(int64_t pts, int skip)
{
    // Still heading for its target only when the player is going away.
    const VideoDecoderThread* video = workers.video();
    if (!video || video->hasSeekTarget())
        return;
    const VideoDecoderThread::SeekLanding landing = video->seekLanding();
    const bool answered = landing.targetTimestamp == pts && landing.targetSkip == skip;
    if (answered && landing.exact())
        return;
    reportIfCutShort(); // the picture may lie past a new end of the file
    const std::optional<int64_t> frame = packetIndex->frameForPts(pts, skip);
    if (!frame || *frame < 0)
        return;
    qWarning() << "frame" << *frame << "could not be decoded; shown instead: timestamp"
               << (answered && landing.shown ? landing.timestamp : AV_NOPTS_VALUE);
    if (!undecodableReported.insert(static_cast<uint64_t>(*frame)).second)
        return; // told already
    emit q->userError(Player::tr("Frame %1 could not be decoded; the nearest frame that could is shown.").arg(*frame),
                      Player::tr("Damaged media"));
}

void PlayerPrivate::reportIfCutShort()
{
    if (cutShortReported || openedPath.isEmpty())
        return;
    // A file removed while open still reads to its end through the open handle.
    const QFileInfo now(openedPath);
    if (!now.exists() || now.size() >= openedSize)
        return;
    cutShortReported = true;
    qCWarning(lcPlayer) << "the file shrank from" << openedSize << "to" << now.size() << "bytes while open";
    emit q->userError(Player::tr("File %1 ended early: it was cut short while open, and the frames past its new end cannot "
                                 "be read. The last frame that could be read is shown.")
                          .arg(openedPath),
                      Player::tr("File ended early"));
}

void PlayerPrivate::seekFast(int64_t pts)
{
    assertDemuxerThread();
    int skip = 0;
    clampToRange(pts, skip);
    if (!formatContext || (!workers.video() && !workers.audioDecoder()))
        return;
    counters.seeks.fetch_add(1, std::memory_order_relaxed);
    frameSought.reset(); // the keyframe reached is only known from the picture
    seekFeeder().seekFast(pts, [this] { flushDecoders(); });
}

void PlayerPrivate::flushDecoders()
{
    // The flush empties the queues, end markers included: the next end of the input (or the
    // one the reading stands at) is sent again, and read failures count afresh.
    videoEndPending = audioEndPending = false;
    eofSent = false;
    readErrors = 0;
    if (!readNextPacket && pendingPacket) {
        av_packet_unref(pendingPacket.get());
        readNextPacket = true;
    }
    workers.flush(state == Player::PLAYING);
}

void PlayerPrivate::setFirstFrame(uint64_t frame)
{
    bool seekDue = false;
    {
        QMutexLocker locker(&props.mutex);
        if (frame < props.firstFrameMin || frame == props.firstFrame)
            return;
        props.firstFrame = frame;
        props.firstFramePts = indexPtsForFrame(static_cast<int64_t>(frame));
        workers.setRangeStart(props.firstFramePts);
        seekDue = props.frameNumber < frame;
    }
    emit q->firstFrameChanged(frame);
    if (seekDue)
        seekToFrame(frame);
}

void PlayerPrivate::setLastFrame(uint64_t frame)
{
    bool seekDue = false;
    {
        QMutexLocker locker(&props.mutex);
        if (frame > props.lastFrameMax || frame == props.lastFrame)
            return;
        props.lastFrame = frame;
        props.lastFramePts = indexPtsForFrame(static_cast<int64_t>(frame));
        workers.setRangeEnd(props.lastFramePts);
        seekDue = frame < props.frameNumber;
    }
    emit q->lastFrameChanged(frame);
    if (seekDue)
        seekToFrame(frame);
}

void PlayerPrivate::resetFrameRange()
{
    uint64_t first = 0;
    uint64_t last = 0;
    {
        QMutexLocker locker(&props.mutex);
        props.firstFrame = props.firstFrameMin;
        props.lastFrame = props.lastFrameMax;
        props.firstFramePts = indexPtsForFrame(static_cast<int64_t>(props.firstFrame));
        props.lastFramePts = indexPtsForFrame(static_cast<int64_t>(props.lastFrame));
        workers.clearRange();
        workers.setRangeEnd(props.lastFramePts); // the whole track ends at its last indexed frame
        first = props.firstFrame;
        last = props.lastFrame;
    }
    emit q->firstFrameChanged(first);
    emit q->lastFrameChanged(last);
}

// ---------------------------------------------------------------------------------------
// Speed, volume and playback mode

bool PlayerPrivate::audioActive() const
{
    QMutexLocker locker(&props.mutex);
    return audioStreamIndex != -1 && props.speed.load() == 1.0f && props.playbackMode == Player::PTS;
}

Clock* PlayerPrivate::masterClock() const
{
    return workers.masterClock(audioActive());
}

std::optional<int64_t> PlayerPrivate::displayClockValue() const
{
    return workers.displayClockValue();
}

void PlayerPrivate::storeSpeedLocked(float newSpeed)
{
    props.speed = newSpeed;
    workers.setClockSpeed(newSpeed);
}

void PlayerPrivate::applySpeed(float newSpeed)
{
    const bool wasActive = audioActive();
    bool willBeActive = false;
    {
        QMutexLocker locker(&props.mutex);
        willBeActive = audioStreamIndex != -1 && newSpeed == 1.0f && props.playbackMode == Player::PTS;
    }
    if (workers.audio() && !wasActive && willBeActive)
        workers.requestAudioRestart();
    {
        QMutexLocker locker(&props.mutex);
        storeSpeedLocked(newSpeed);
    }
    if (workers.audio() && wasActive && !willBeActive)
        workers.flushAudio();
    emit q->speedChanged(props.speed);
}

void PlayerPrivate::setVolume(float newVolume)
{
    bool unmuted = false;
    {
        QMutexLocker locker(&props.mutex);
        unmuted = applyVolumeLocked(newVolume);
    }
    if (unmuted)
        emit q->mutedChanged(false);
    emit q->volumeChanged(newVolume);
}

void PlayerPrivate::incrementVolume(int steps)
{
    bool unmuted = false;
    float newVolume = 0.0f;
    {
        QMutexLocker locker(&props.mutex);
        newVolume = playbackmath::steppedVolume(props.volume, steps);
        unmuted = applyVolumeLocked(newVolume);
    }
    if (unmuted)
        emit q->mutedChanged(false);
    emit q->volumeChanged(newVolume);
}

bool PlayerPrivate::applyVolumeLocked(float newVolume)
{
    props.volume = newVolume;
    workers.setVolume(newVolume);
    // Any volume change unmutes.
    const bool wasMuted = props.muted;
    props.muted = false;
    return wasMuted;
}

void PlayerPrivate::setMuted(bool mute)
{
    float current = 0.0f;
    {
        QMutexLocker locker(&props.mutex);
        if (props.muted == mute)
            return;
        props.muted = mute;
        workers.setVolume(mute ? 0.0f : props.volume);
        current = props.volume;
    }
    emit q->mutedChanged(mute);
    emit q->volumeChanged(current);
}

void PlayerPrivate::setPlaybackMode(Player::PlaybackMode mode)
{
    {
        QMutexLocker locker(&props.mutex);
        props.playbackMode = mode;
    }
    workers.setPlaybackMode(mode);
    // Paused, a bare flush would take the shown picture from the display thread, and later
    // filter edits would have nothing to redraw: decode that picture again instead.
    const bool reshown = state == Player::PAUSED && loadingState == Player::LOADED && workers.video() && seekToShownFrame();
    if (!reshown)
        flushDecoders();
    emit q->playbackModeChanged(mode);
}

// ---------------------------------------------------------------------------------------
// Packet index

std::optional<int64_t> PlayerPrivate::indexPtsForFrame(int64_t frame) const
{
    return packetIndex->ptsForFrame(frame);
}

std::optional<int64_t> PlayerPrivate::indexFramePtsAtOrBefore(int64_t pts) const
{
    return packetIndex->framePtsAtOrBefore(pts);
}

int PlayerPrivate::indexSamePtsCountForFrame(int64_t frame) const
{
    return packetIndex->samePtsCountForFrame(frame);
}

int64_t PlayerPrivate::startPtsLocked()
{
    if (!props.startPtsCache) {
        const std::optional<int64_t> first = indexPtsForFrame(0);
        if (!first)
            return 0;
        props.startPtsCache = first;
    }
    return *props.startPtsCache;
}

void PlayerPrivate::onIndexFirstFrame(int64_t frame)
{
    Q_ASSERT_X(QThread::currentThread() == q->thread(), Q_FUNC_INFO, "GUI thread only");
    const uint64_t first = static_cast<uint64_t>(frame);
    {
        QMutexLocker locker(&props.mutex);
        props.firstFrame = first;
        props.firstFrameMin = first;
        props.firstFramePts = indexPtsForFrame(frame);
    }
    emit q->firstFrameChanged(first);
    emit q->firstFrameMinChanged(first);
}

void PlayerPrivate::onIndexFramesCount(int64_t count)
{
    Q_ASSERT_X(QThread::currentThread() == q->thread(), Q_FUNC_INFO, "GUI thread only");
    // An empty track gives all ones, the unsigned image of -1.
    const uint64_t last = static_cast<uint64_t>(count) - 1;
    {
        QMutexLocker locker(&props.mutex);
        props.lastFrame = last;
        props.lastFrameMax = last;
        props.lastFramePts = indexPtsForFrame(static_cast<int64_t>(last));
    }
    emit q->lastFrameChanged(last);
    emit q->lastFrameMaxChanged(last);
}

// ---------------------------------------------------------------------------------------
// Pictures and filters

void PlayerPrivate::onPictureShown(const std::shared_ptr<PictureData>& picture)
{
    Q_ASSERT_X(QThread::currentThread() == q->thread(), Q_FUNC_INFO, "GUI thread only");
    int64_t newPosition = 0;
    uint64_t newFrameNumber = 0;
    char newFrameType = ' ';
    std::chrono::milliseconds newTime{0};
    {
        QMutexLocker locker(&props.mutex);
        props.position = picture->pts;
        const int64_t timestamp = picture->source ? frameTimestamp(picture->source.get()) : picture->pts;
        props.time = std::chrono::milliseconds(playbackmath::millisecondsSinceStart(timestamp, startPtsLocked(), props.videoTimeBase));
        props.frameNumber = static_cast<uint64_t>(picture->frameNumber);
        props.frameType = picture->source ? av_get_picture_type_char(picture->source->pict_type) : ' ';
        newPosition = props.position;
        newFrameNumber = props.frameNumber;
        newFrameType = props.frameType;
        newTime = props.time;
    }
    emit q->positionChanged(newPosition);
    emit q->frameNumberChanged(newFrameNumber);
    emit q->frameTypeChanged(newFrameType);
    emit q->timeChanged(newTime);
}

std::optional<std::vector<std::shared_ptr<ImageFilter>>> PlayerPrivate::takeChangedFilters()
{
    QMutexLocker locker(&filterMutex);
    if (!filtersChanged)
        return std::nullopt;
    filtersChanged = false;
    return filterSnapshot;
}

std::shared_ptr<PictureData> PlayerPrivate::currentPicture() const
{
    return workers.currentPicture();
}

void PlayerPrivate::publishPicture()
{
    Q_ASSERT_X(QThread::currentThread() == q->thread(), Q_FUNC_INFO, "GUI thread only");
    const std::shared_ptr<PictureData> picture = workers.takeLatestPicture();
    if (!picture)
        return;
    onPictureShown(picture);
    emit q->imageReady();
}

VideoDisplayThread::Environment PlayerPrivate::displayEnvironment()
{
    VideoDisplayThread::Environment env;
    env.frameNumber = [index = packetIndex](int64_t timestamp, int samePtsCount) {
        return index ? index->frameForPts(timestamp, samePtsCount) : std::nullopt;
    };
    env.takeChangedFilters = [this] { return takeChangedFilters(); };
    env.filterRevision = [this] { return filterRevision.load(); };
    env.masterClock = [this] { return masterClock(); };
    env.audioActive = [this] { return audioActive(); };
    // No data rides in the queued calls: all that crosses threads goes through the locks of
    // the display thread and of the hand-over.
    env.published = [this] { QMetaObject::invokeMethod(q, [this] { publishPicture(); }, Qt::QueuedConnection); };
    env.changePixelFormat = [this](int format, const std::function<bool()>& abandoned) {
        const auto post = [this] {
            QMetaObject::invokeMethod(
                q, [this] { pixelFormatHandover.answer([this](int newFormat) { emit q->newPixelFormat(newFormat); }); },
                Qt::QueuedConnection);
        };
        // The player going away abandons the call too: its GUI thread waits for this one then.
        pixelFormatHandover.request(format, post, [this, &abandoned] { return abandoned() || !running; });
    };
    return env;
}

AudioDecoderThread::Environment PlayerPrivate::audioEnvironment()
{
    AudioDecoderThread::Environment env;
    env.audioActive = [this] { return audioActive(); };
    env.pictureTime = [this] { return displayClockValue(); };
    env.hasOutput = [] { return hasAudioOutput(); };
    env.createDevice = [] { return createAudioDevice(); };
    return env;
}

void PlayerPrivate::watchFilterParameters(const std::vector<std::shared_ptr<ImageFilter>>& filters)
{
    filterWatcher = std::make_unique<FilterRevisionWatcher>(filterRevision, filters);
    filterRevision.fetch_add(1);
}

// ---------------------------------------------------------------------------------------
// Worker threads (demuxer thread, and the destructor once the demuxer has ended)

bool PlayerPrivate::deliverPendingEnds()
{
    // A decoder that paused itself (at the range end, say) leaves its queue full: waiting
    // for room without limit would stop this thread, and every command with it. The marker
    // is offered again on the next pass instead.
    const auto deliver = [](DecoderThread* decoder, bool& pending) {
        if (!pending)
            return;
        const QueueResult<void> pushed = decoder->pushPacketWithTimeout(nullptr, 10);
        pending = !pushed && pushed.error() == QueueError::Timeout;
    };
    if (workers.video())
        deliver(workers.video(), videoEndPending);
    if (workers.audio())
        deliver(workers.audio(), audioEndPending);
    return !videoEndPending && !audioEndPending;
}

bool PlayerPrivate::playingStandsAtTheEnd()
{
    const bool atEnd = state == Player::PLAYING && eofSent && !videoEndPending && !audioEndPending;
    bool idle = atEnd && (workers.video() || workers.audio());
    bool anyRunning = false;
    for (const DecoderThread* decoder : {static_cast<const DecoderThread*>(workers.video()),
                                         static_cast<const DecoderThread*>(workers.audio())}) {
        if (!idle || !decoder)
            continue;
        const bool paused = decoder->paused();
        anyRunning = anyRunning || !paused;
        idle = paused || decoder->isIdle();
    }
    idle = idle && anyRunning && !workers.picturesOnTheirWay();
    if (!idle) {
        endIdleSinceMs.reset();
        return false;
    }
    const int64_t now = av_gettime_relative() / 1000;
    if (!endIdleSinceMs)
        endIdleSinceMs = now;
    if (now - *endIdleSinceMs < kEndIdleMs)
        return false;
    endIdleSinceMs.reset();
    return true;
}

bool PlayerPrivate::readAndRoutePacket()
{
    assertDemuxerThread();
    AVPacket* packet = pendingPacket.get();
    if ((videoEndPending || audioEndPending) && !deliverPendingEnds())
        return false; // nothing is read past the end before every decoder has its marker
    if (readNextPacket) {
        const int read = av_read_frame(formatContext.get(), packet);
        counters.reads.fetch_add(1, std::memory_order_relaxed);
        const demuxread::Step step = demuxread::nextStep(read, readErrors, eofSent);
        if (read < 0 && read != AVERROR(EAGAIN) && read != AVERROR_EOF && readErrors < demuxread::kMaxReadErrors)
            qCWarning(lcPlayer) << "read frame failed" << avErrorText(read);
        readErrors = step.readErrors;
        eofSent = step.endSent;
        if (step.sendEndOfStream) {
            if (step.warnFailing)
                qCWarning(lcPlayer) << "read keeps failing, treating the input as ended";
            reportIfCutShort();
            qCDebug(lcPlayer) << "EOF: send null to flush decoders";
            videoEndPending = workers.video() != nullptr;
            audioEndPending = workers.audio() != nullptr;
            deliverPendingEnds();
            counters.endsSent.fetch_add(1, std::memory_order_relaxed);
        }
        if (!step.routePacket) {
            // A failed read leaves no packet; one read after failures ended the input is dropped.
            av_packet_unref(packet);
            return step.readAgain;
        }
        // A packet of a stream that appeared after the open is dropped below; the table is
        // read from the context, as the read may just have reallocated it.
        const AVFormatContext* input = formatContext.get();
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < input->nb_streams)
            packet->time_base = input->streams[packet->stream_index]->time_base;
    }
    readNextPacket = true;
    QueueResult<void> pushed;
    if (VideoDecoderThread* video = workers.video(); packet->stream_index == videoStreamIndex && video) {
        tracePacket("demux.video", packet);
        pushed = video->pushPacketWithTimeout(packet, 10);
    } else if (AudioDecoderThread* audio = workers.audio(); packet->stream_index == audioStreamIndex && audio) {
        tracePacket("demux.audio", packet);
        pushed = audio->pushPacketWithTimeout(packet, 10);
    }
    // Packets of other streams (and of a track without a decoder) are dropped.
    if (!pushed && pushed.error() == QueueError::Timeout)
        readNextPacket = false; // offered again on the next pass
    if (readNextPacket)
        av_packet_unref(packet);
    return true;
}

void PlayerPrivate::tracePacket(const char* where, const AVPacket* packet) const
{
    Q_UNUSED(where);
    Q_UNUSED(packet);
}
