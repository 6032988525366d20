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

// Runs one command on the demuxer thread.
struct PlayerEventHandler {
    PlayerPrivate* d;

    void operator()(const LoadEvent& e) const
    {
        if (d->loadingState != Player::UNLOADED)
            d->close();
        d->setLoadingState(Player::LOADING);
        const Expected<void> opened = d->open(e.url, e.videoTrack, e.audioTrack);
        if (!opened) {
            emit d->q->userError(opened.error(), Player::tr("Media failed to load"));
            d->setLoadingState(Player::FAILED);
        }
        // Loaded once the packet index is done (onPacketIndexState).
    }
    void operator()(const UnloadEvent&) const { d->close(); }
    void operator()(const PlayEvent&) const
    {
        if (d->state == Player::PAUSED)
            d->resumePlaying();
        else if (d->state == Player::STOPPED && d->loadingState == Player::LOADED)
            d->setState(Player::PLAYING);
        emit d->q->loadingStateChanged(d->loadingState);
    }
    void operator()(const StopEvent&) const
    {
        if (d->state != Player::STOPPED)
            d->close();
    }
    void operator()(const PauseEvent&) const
    {
        if (d->state == Player::PLAYING)
            d->setPaused(true);
    }
    void operator()(const TogglePauseEvent&) const
    {
        if (d->state == Player::PLAYING)
            d->setPaused(true);
        else if (d->state == Player::PAUSED)
            d->resumePlaying();
    }
    void operator()(const StepFramesEvent& e) const { d->stepFrames(e.count); }
    void operator()(const SeekPtsEvent& e) const
    {
        if (d->state == Player::PLAYING) {
            d->seekFast(e.pts);
        } else if (d->state == Player::PAUSED) {
            if (const std::optional<int64_t> framePts = d->indexFramePtsAtOrBefore(e.pts))
                d->seekPrecise(*framePts, false, 0);
        }
    }
    void operator()(const SeekFrameEvent& e) const
    {
        if (d->state == Player::STOPPED)
            return;
        const std::optional<int64_t> pts = d->indexPtsForFrame(e.frame);
        if (!pts) {
            // Past the end, before the index is done, or a frame without a timestamp: there
            // is nothing to aim a seek at.
            qCDebug(lcPlayer) << "seek to frame" << e.frame << "ignored: no timestamp for it";
            return;
        }
        if (e.mode == Player::PRECISE)
            d->seekToFrame(static_cast<uint64_t>(e.frame));
        else if (d->state == Player::PLAYING)
            d->seekFast(*pts);
        else
            d->seekPrecise(*pts, true, 0);
    }
    void operator()(const SetMuteEvent& e) const { d->setMuted(e.muted); }
    void operator()(const ToggleMuteEvent&) const
    {
        bool current = false;
        {
            QMutexLocker locker(&d->propertyMutex);
            current = d->muted;
        }
        d->setMuted(!current);
    }
    void operator()(const SetVolumeEvent& e) const { d->setVolume(e.volume); }
    void operator()(const IncrementVolumeEvent& e) const { d->incrementVolume(e.steps); }
    void operator()(const SetSpeedEvent& e) const { d->applySpeed(e.speed); }
    void operator()(const SetPlaybackModeEvent& e) const { d->setPlaybackMode(e.mode); }
    void operator()(const IncrementSpeedEvent& e) const
    {
        d->applySpeed(playbackmath::steppedSpeed(d->speed.load(), e.steps));
    }
    void operator()(const SetFirstFrameEvent& e) const { d->setFirstFrame(e.frame); }
    void operator()(const SetLastFrameEvent& e) const { d->setLastFrame(e.frame); }
    void operator()(const ResetFrameRangeEvent&) const { d->resetFrameRange(); }
    void operator()(const PacketIndexStateEvent& e) const { d->onPacketIndexState(e.state); }
};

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
        // A load that fails because its frames cannot be indexed (a file cut short, say) says
        // why, as every other failed load does, rather than ending FAILED in silence.
        if (indexState == AsyncModel::FAILED && loadingState == Player::LOADING) {
            emit q->userError(Player::tr("Could not index the frames of file %1: %2").arg(packetIndex->url(), packetIndex->failedReason()),
                              Player::tr("Media failed to load"));
        }
        postEvent(PacketIndexStateEvent{indexState});
    });
}

PlayerPrivate::~PlayerPrivate()
{
    QObject::disconnect(packetIndex, nullptr, q, nullptr);
    // The demuxer thread ends first, so nothing it runs can meet a half-closed player;
    // events still queued are dropped unhandled.
    running.exchange(false);
    {
        QMutexLocker locker(&eventMutex);
        eventCondition.wakeAll();
    }
    demuxerThread->wait();
    {
        QMutexLocker joined(&eventMutex);
    }
    close();
    events.clear();
    pendingPacket.reset();
    formatContext.reset();
}

// ---------------------------------------------------------------------------------------
// Command queue

void PlayerPrivate::postEvent(PlayerEvent event)
{
    QMutexLocker locker(&eventMutex);
    if (!mergePlayerEvent(events, event))
        events.append(std::move(event));
    eventCondition.wakeOne();
}

void PlayerPrivate::drainEvents(QMutexLocker<QMutex>& locker)
{
    while (running && !events.isEmpty()) {
        const PlayerEvent event = events.takeFirst();
        locker.unlock();
        dispatchEvent(event);
        locker.relock();
    }
    if (running && pauseStatusPending.exchange(false)) {
        locker.unlock();
        checkPauseStatus();
        locker.relock();
    }
    if (running && threadingCheckDue.exchange(false)) {
        locker.unlock();
        applyDecoderThreading();
        locker.relock();
    }
}

void PlayerPrivate::applyDecoderThreading()
{
    if (!videoDecoder)
        return;
    const bool exact = motionVectorsWanted;
    videoDecoder->setExactMotionVectors(exact);
    if (videoDecoder->isHardwareDecoding() || videoDecoder->openedForExactMotionVectors() == exact)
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
        QMutexLocker locker(&propertyMutex);
        current = frameSought.value_or(frameNumber);
    }
    return seekToFrame(current);
}

void PlayerPrivate::dispatchEvent(const PlayerEvent& event)
{
    qCDebug(lcPlayer).noquote() << describePlayerEvent(event);
    std::visit(PlayerEventHandler{this}, event);
}

bool PlayerPrivate::isIdle() const
{
    const Player::PlayingState current = state;
    return current == Player::STOPPED || current == Player::PAUSED;
}

void PlayerPrivate::demuxLoop()
{
    pendingPacket.reset(av_packet_alloc());
    readNextPacket = true;
    qCDebug(lcPlayer) << "start playback thread";
    while (running) {
        QMutexLocker locker(&eventMutex);
        drainEvents(locker);
        while (running && isIdle()) {
            if (!workPending())
                waitOnCondition(eventCondition, eventMutex);
            drainEvents(locker);
        }
        if (!running)
            break;
        if (pauseRecheckDue) {
            // Pictures still wait for display before the end-of-stream pause: look again
            // shortly rather than at once (which would spin); a command ends the wait early.
            pauseRecheckDue = false;
            if (!workPending())
                waitOnCondition(eventCondition, eventMutex, QDeadlineTimer(kPauseRecheckMs, Qt::PreciseTimer));
            counters.pauseRechecks.fetch_add(1, std::memory_order_relaxed);
            locker.unlock();
            checkPauseStatus();
            continue;
        }
        if (decodersSaturated()) {
            // Back off until a decoder has room; a command ends the pause early.
            if (!workPending())
                waitOnCondition(eventCondition, eventMutex, QDeadlineTimer(10));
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
            QMutexLocker backOff(&eventMutex);
            if (running && !workPending())
                waitOnCondition(eventCondition, eventMutex, QDeadlineTimer(10));
        }
    }
    if (!readNextPacket && pendingPacket)
        av_packet_unref(pendingPacket.get());
    // Hands everything this thread wrote to the destructor, which takes the same mutex after
    // joining (QThread::wait orders it too, but out of the sanitizer's sight).
    QMutexLocker finished(&eventMutex);
}

// ---------------------------------------------------------------------------------------
// Playing-state machine

void PlayerPrivate::setPaused(bool pause)
{
    if (pause && state != Player::PAUSED) {
        pauseWorkers(true);
        setState(Player::PAUSED);
    } else if (!pause && state == Player::PAUSED && loadingState == Player::LOADED) {
        // A step with nothing loaded leaves the player paused; it must not then claim to play.
        pauseWorkers(false);
        setState(Player::PLAYING);
    }
}

void PlayerPrivate::resumePlaying()
{
    bool atRangeEnd = false;
    if (state == Player::PAUSED && loadingState == Player::LOADED && hasVideoDecoder()) {
        QMutexLocker locker(&propertyMutex);
        atRangeEnd = frameSought.value_or(frameNumber) >= lastFrame;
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
    {
        QMutexLocker locker(&stateMutex);
        if (state == newState)
            return;
        state = newState;
    }
    if (newState != Player::PAUSED)
        frameSought.reset(); // the picture moves on (or goes) from here
    {
        QMutexLocker locker(&eventMutex);
        eventCondition.wakeOne();
    }
    emit q->stateChanged(newState);
}

void PlayerPrivate::setLoadingState(Player::LoadingState newState)
{
    {
        QMutexLocker locker(&stateMutex);
        if (loadingState == newState)
            return;
        loadingState = newState;
    }
    {
        QMutexLocker locker(&eventMutex);
        eventCondition.wakeOne();
    }
    emit q->loadingStateChanged(newState);
}

void PlayerPrivate::updatePauseStatus()
{
    QMutexLocker locker(&eventMutex);
    pauseStatusPending = true;
    eventCondition.wakeOne();
}

void PlayerPrivate::checkPauseStatus()
{
    bool allPaused = false;
    bool allRunning = false;
    if (!decoderPauseStates(allPaused, allRunning))
        return;
    const bool picturesOnTheirWay = frameQueue
        && (frameQueue->size() > 0 || (displayThread && displayThread->holdsUnpublishedFrame()));
    if (allPaused && state != Player::PAUSED && picturesOnTheirWay) {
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
        QMutexLocker locker(&propertyMutex);
        position = 0;
        duration = 0;
        totalTime = std::chrono::milliseconds(0);
        startPtsCache.reset();
    }

    if (videoTrack >= 0) {
        AVStream* stream = streams[videoTrack];
        auto queue = std::make_shared<AVFrameQueue>();
        auto display = std::make_unique<VideoDisplayThread>(displayEnvironment(), queue);
        auto decoder = std::make_unique<VideoDecoderThread>(queue, [shown = display.get()] { shown->flush(); },
                                                            hardwareAccelerationEnabled.load());
        QObject::connect(decoder.get(), &VideoDecoderThread::videoSizeChanged, q, [this](const QSize& size) {
            {
                QMutexLocker locker(&propertyMutex);
                if (videoSize == size)
                    return;
                videoSize = size;
            }
            emit q->videoSizeChanged(size);
        });
        QObject::connect(decoder.get(), &VideoDecoderThread::avgFrameRateChanged, q, [this](AVRational rate) {
            {
                QMutexLocker locker(&propertyMutex);
                if (avgFrameRate.num == rate.num && avgFrameRate.den == rate.den)
                    return;
                avgFrameRate = rate;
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
            QMutexLocker locker(&propertyMutex);
            videoTimeBase = stream->time_base;
        }
        decoder->start(QThread::InheritPriority);
        display->start(QThread::InheritPriority);
        QObject::connect(decoder.get(), &DecoderThread::pausedChanged, q, [this] { updatePauseStatus(); });
        frameQueue = std::move(queue);
        videoDecoder = std::move(decoder);
        QMutexLocker locker(&displayMutex);
        displayThread = std::move(display);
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
        pauseWorkers(true);

    packetIndex->parse(path, videoStreamIndex);

    const QFileInfo info(path);
    QDateTime created;
    uint64_t size = 0;
    {
        QMutexLocker locker(&propertyMutex);
        duration = newDuration;
        totalTime = newTotal;
        fileCreationDate = info.birthTime();
        fileSize = static_cast<uint64_t>(info.size());
        storeSpeed(speed);
        created = fileCreationDate;
        size = fileSize;
    }
    emit q->speedChanged(speed);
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
        QMutexLocker locker(&propertyMutex);
        startVolume = muted ? 0.0f : volume;
    }
    decoder->setVolume(startVolume);
    QObject::connect(decoder.get(), &DecoderThread::pausedChanged, q, [this] { updatePauseStatus(); });
    QMutexLocker locker(&displayMutex);
    audioDecoder = std::move(decoder);
    return true;
}

void PlayerPrivate::close()
{
    // Closing always ends STOPPED, also with nothing loaded (a frame step pauses an empty
    // player, and quitting waits for STOPPED).
    if (loadingState == Player::UNLOADED) {
        setState(Player::STOPPED);
        return;
    }
    stopWorkers();
    formatContext.reset();
    videoStreamIndex = -1;
    audioStreamIndex = -1;
    eofSent = false;
    readErrors = 0;
    videoEndPending = audioEndPending = false;
    undecodableReported.clear();
    if (!readNextPacket && pendingPacket)
        av_packet_unref(pendingPacket.get());
    readNextPacket = true;
    {
        QMutexLocker locker(&propertyMutex);
        startPtsCache.reset();
    }
    setState(Player::STOPPED);
    setLoadingState(Player::UNLOADED);
}

void PlayerPrivate::onPacketIndexState(AsyncModel::State indexState)
{
    qCDebug(lcPlayer) << "m_packetIndex state changed" << playerEnumKey(indexState) << "player state" << playerEnumKey(state.load());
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
        setLoadingState(Player::LOADED);
        // A step during loading has paused the player before any picture could be shown:
        // it still needs its first one.
        if (state == Player::STOPPED || (state == Player::PAUSED && !currentPicture())) {
            setPaused(true);
            if (hasVideoDecoder() && hasDisplayThread()) {
                uint64_t first = 0;
                {
                    QMutexLocker locker(&propertyMutex);
                    first = firstFrame;
                }
                seekToFrame(first);
            }
        }
        break;
    }
}

void PlayerPrivate::useIndexedDurationIfUnknown()
{
    const int track = videoStreamIndex;
    // Read from the format context itself: reading may have grown its stream table.
    if (!formatContext || track < 0 || track >= int(formatContext->nb_streams))
        return;
    {
        QMutexLocker locker(&propertyMutex);
        if (duration != AV_NOPTS_VALUE)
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
        QMutexLocker locker(&propertyMutex);
        duration = found.duration;
        totalTime = found.total;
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
        QMutexLocker locker(&propertyMutex);
        current = frameSought.value_or(frameNumber);
        target = playbackmath::stepTarget(current, count, firstFrame, lastFrame);
    }
    if (target != static_cast<int64_t>(current))
        seekToFrame(static_cast<uint64_t>(target));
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
    QMutexLocker locker(&propertyMutex);
    if (firstFramePts && pts < *firstFramePts) {
        pts = *firstFramePts;
        skip = 0;
    }
    if (lastFramePts && pts > *lastFramePts) {
        pts = *lastFramePts;
        skip = 0;
    }
}

SeekFeeder PlayerPrivate::seekFeeder()
{
    SeekFeeder::Streams streams;
    streams.input = formatContext.get();
    streams.videoStream = videoDecoder ? videoStreamIndex.load() : -1;
    streams.audioStream = audioStreamIndex;
    streams.video = videoDecoder.get();
    streams.audio = audioDecoderThread();
    return SeekFeeder(
        streams, [index = packetIndex](int64_t pts) { return index->keyframePtsForPts(pts); },
        [this] { return running.load(); });
}

void PlayerPrivate::seekPrecise(int64_t pts, bool toKeyframe, int skip)
{
    clampToRange(pts, skip);
    if (!formatContext || (!videoDecoder && !audioDecoderThread()))
        return;
    const bool interlaced = videoDecoder && videoDecoder->interlaced();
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
    if (result == SeekFeeder::Result::Done && state == Player::PAUSED && shownPts)
        if (const std::optional<int64_t> frame = packetIndex->frameForPts(*shownPts, toKeyframe ? 0 : skip); frame && *frame >= 0)
            frameSought = static_cast<uint64_t>(*frame);
}

void PlayerPrivate::reportUndecodableTarget(int64_t pts, int skip)
{
    // Still heading for its target only when the player is going away.
    if (!videoDecoder || videoDecoder->hasSeekTarget())
        return;
    const VideoDecoderThread::SeekLanding landing = videoDecoder->seekLanding();
    const bool answered = landing.targetTimestamp == pts && landing.targetSkip == skip;
    if (answered && landing.exact())
        return;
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

void PlayerPrivate::seekFast(int64_t pts)
{
    int skip = 0;
    clampToRange(pts, skip);
    if (!formatContext || (!videoDecoder && !audioDecoderThread()))
        return;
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
    flushWorkers();
}

DecoderThread* PlayerPrivate::audioDecoderThread() const { return audioDecoder.get(); }

void PlayerPrivate::setFirstFrame(uint64_t frame)
{
    bool seekDue = false;
    {
        QMutexLocker locker(&propertyMutex);
        if (frame < firstFrameMin || frame == firstFrame)
            return;
        firstFrame = frame;
        firstFramePts = indexPtsForFrame(static_cast<int64_t>(frame));
        applyRangeStartToDecoder(firstFramePts);
        seekDue = frameNumber < frame;
    }
    emit q->firstFrameChanged(frame);
    if (seekDue)
        seekToFrame(frame);
}

void PlayerPrivate::setLastFrame(uint64_t frame)
{
    bool seekDue = false;
    {
        QMutexLocker locker(&propertyMutex);
        if (frame > lastFrameMax || frame == lastFrame)
            return;
        lastFrame = frame;
        lastFramePts = indexPtsForFrame(static_cast<int64_t>(frame));
        applyRangeEndToDecoder(lastFramePts);
        seekDue = frame < frameNumber;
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
        QMutexLocker locker(&propertyMutex);
        firstFrame = firstFrameMin;
        lastFrame = lastFrameMax;
        firstFramePts = indexPtsForFrame(static_cast<int64_t>(firstFrame));
        lastFramePts = indexPtsForFrame(static_cast<int64_t>(lastFrame));
        clearDecoderRange();
        first = firstFrame;
        last = lastFrame;
    }
    emit q->firstFrameChanged(first);
    emit q->lastFrameChanged(last);
}

// ---------------------------------------------------------------------------------------
// Speed, volume and playback mode

bool PlayerPrivate::audioActive() const
{
    QMutexLocker locker(&propertyMutex);
    return audioStreamIndex != -1 && speed.load() == 1.0f && playbackMode == Player::PTS;
}

Clock* PlayerPrivate::masterClock() const
{
    const bool active = audioActive();
    Clock* audioClock = nullptr;
    bool audioRestarting = false;
    Clock* displayClock = nullptr;
    {
        QMutexLocker locker(&displayMutex);
        // Sound without an output never sets its clock: the picture paces itself then.
        if (audioDecoder && !audioDecoder->hasNoOutput()) {
            audioClock = &audioDecoder->clock();
            audioRestarting = audioDecoder->isRestarting();
        }
        if (displayThread)
            displayClock = &displayThread->clock();
    }
    return chooseMasterClock(active, audioClock, audioRestarting, displayClock);
}

std::optional<int64_t> PlayerPrivate::displayClockValue() const
{
    QMutexLocker locker(&displayMutex);
    if (!displayThread)
        return std::nullopt;
    return displayThread->clock().value();
}

void PlayerPrivate::storeSpeed(float newSpeed)
{
    speed = newSpeed;
    applyClockSpeedToWorkers(newSpeed);
}

void PlayerPrivate::applySpeed(float newSpeed)
{
    const bool wasActive = audioActive();
    bool willBeActive = false;
    {
        QMutexLocker locker(&propertyMutex);
        willBeActive = audioStreamIndex != -1 && newSpeed == 1.0f && playbackMode == Player::PTS;
    }
    if (hasAudioDecoder() && !wasActive && willBeActive)
        requestAudioRestart();
    {
        QMutexLocker locker(&propertyMutex);
        storeSpeed(newSpeed);
    }
    if (hasAudioDecoder() && wasActive && !willBeActive)
        flushAudioDecoder();
    emit q->speedChanged(speed);
}

void PlayerPrivate::setVolume(float newVolume)
{
    bool unmuted = false;
    {
        QMutexLocker locker(&propertyMutex);
        unmuted = applyVolume(newVolume);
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
        QMutexLocker locker(&propertyMutex);
        newVolume = playbackmath::steppedVolume(volume, steps);
        unmuted = applyVolume(newVolume);
    }
    if (unmuted)
        emit q->mutedChanged(false);
    emit q->volumeChanged(newVolume);
}

bool PlayerPrivate::applyVolume(float newVolume)
{
    volume = newVolume;
    applyVolumeToAudio(newVolume);
    // Any volume change unmutes.
    const bool wasMuted = muted;
    muted = false;
    return wasMuted;
}

void PlayerPrivate::setMuted(bool mute)
{
    float current = 0.0f;
    {
        QMutexLocker locker(&propertyMutex);
        if (muted == mute)
            return;
        muted = mute;
        applyVolumeToAudio(mute ? 0.0f : volume);
        current = volume;
    }
    emit q->mutedChanged(mute);
    emit q->volumeChanged(current);
}

void PlayerPrivate::setPlaybackMode(Player::PlaybackMode mode)
{
    {
        QMutexLocker locker(&propertyMutex);
        playbackMode = mode;
    }
    applyPlaybackModeToDisplay(mode);
    // Paused, a bare flush would take the shown picture from the display thread, and later
    // filter edits would have nothing to redraw: decode that picture again instead.
    const bool reshown = state == Player::PAUSED && loadingState == Player::LOADED && videoDecoder && seekToShownFrame();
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

int64_t PlayerPrivate::startPts()
{
    if (!startPtsCache) {
        const std::optional<int64_t> first = indexPtsForFrame(0);
        if (!first)
            return 0;
        startPtsCache = first;
    }
    return *startPtsCache;
}

void PlayerPrivate::onIndexFirstFrame(int64_t frame)
{
    const uint64_t first = static_cast<uint64_t>(frame);
    {
        QMutexLocker locker(&propertyMutex);
        firstFrame = first;
        firstFrameMin = first;
        firstFramePts = indexPtsForFrame(frame);
    }
    emit q->firstFrameChanged(first);
    emit q->firstFrameMinChanged(first);
}

void PlayerPrivate::onIndexFramesCount(int64_t count)
{
    // An empty track gives all ones, the unsigned image of -1.
    const uint64_t last = static_cast<uint64_t>(count) - 1;
    {
        QMutexLocker locker(&propertyMutex);
        lastFrame = last;
        lastFrameMax = last;
        lastFramePts = indexPtsForFrame(static_cast<int64_t>(last));
    }
    emit q->lastFrameChanged(last);
    emit q->lastFrameMaxChanged(last);
}

// ---------------------------------------------------------------------------------------
// Pictures and filters

void PlayerPrivate::onPictureShown(const std::shared_ptr<PictureData>& picture)
{
    int64_t newPosition = 0;
    uint64_t newFrameNumber = 0;
    char newFrameType = ' ';
    std::chrono::milliseconds newTime{0};
    {
        QMutexLocker locker(&propertyMutex);
        position = picture->pts;
        const int64_t timestamp = picture->source ? frameTimestamp(picture->source.get()) : picture->pts;
        time = std::chrono::milliseconds(playbackmath::millisecondsSinceStart(timestamp, startPts(), videoTimeBase));
        frameNumber = static_cast<uint64_t>(picture->frameNumber);
        frameType = picture->source ? av_get_picture_type_char(picture->source->pict_type) : ' ';
        newPosition = position;
        newFrameNumber = frameNumber;
        newFrameType = frameType;
        newTime = time;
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
    QMutexLocker locker(&displayMutex);
    return displayThread ? displayThread->currentPicture() : nullptr;
}

void PlayerPrivate::publishPicture()
{
    std::shared_ptr<PictureData> picture;
    {
        QMutexLocker locker(&displayMutex);
        if (!displayThread)
            return;
        displayThread->takeLatestPicture();
        picture = displayThread->currentPicture();
    }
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

bool PlayerPrivate::hasVideoDecoder() const { return videoDecoder != nullptr; }
bool PlayerPrivate::hasAudioDecoder() const { return audioDecoder != nullptr; }
bool PlayerPrivate::hasDisplayThread() const { return displayThread != nullptr; }

// True when every present decoder's packet queue is full, and with no decoder at all.
bool PlayerPrivate::decodersSaturated() const
{
    return (!videoDecoder || videoDecoder->isPacketQueueFull()) && (!audioDecoder || audioDecoder->isPacketQueueFull());
}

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
    if (videoDecoder)
        deliver(videoDecoder.get(), videoEndPending);
    if (audioDecoder)
        deliver(audioDecoder.get(), audioEndPending);
    return !videoEndPending && !audioEndPending;
}

bool PlayerPrivate::playingStandsAtTheEnd()
{
    const bool atEnd = state == Player::PLAYING && eofSent && !videoEndPending && !audioEndPending;
    bool idle = atEnd && (videoDecoder || audioDecoder);
    bool anyRunning = false;
    for (const DecoderThread* decoder : {static_cast<const DecoderThread*>(videoDecoder.get()),
                                         static_cast<const DecoderThread*>(audioDecoder.get())}) {
        if (!idle || !decoder)
            continue;
        const bool paused = decoder->paused();
        anyRunning = anyRunning || !paused;
        idle = paused || decoder->isIdle();
    }
    // Read in this order: a frame leaves the queue before the display marks it taken.
    idle = idle && anyRunning && (!frameQueue || frameQueue->size() == 0)
           && !(displayThread && displayThread->holdsUnpublishedFrame());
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
            qCDebug(lcPlayer) << "EOF: send null to flush decoders";
            videoEndPending = videoDecoder != nullptr;
            audioEndPending = audioDecoder != nullptr;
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
    if (packet->stream_index == videoStreamIndex && videoDecoder) {
        tracePacket("demux.video", packet);
        pushed = videoDecoder->pushPacketWithTimeout(packet, 10);
    } else if (packet->stream_index == audioStreamIndex && audioDecoder) {
        tracePacket("demux.audio", packet);
        pushed = audioDecoder->pushPacketWithTimeout(packet, 10);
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

void PlayerPrivate::pauseWorkers(bool pause)
{
    if (videoDecoder)
        videoDecoder->setPaused(pause);
    if (audioDecoder)
        audioDecoder->setPaused(pause);
    if (displayThread)
        displayThread->setPaused(pause);
}

void PlayerPrivate::stopWorkers()
{
    if (displayThread) {
        displayThread->stop();
        displayThread->wait();
        std::unique_ptr<VideoDisplayThread> gone;
        {
            QMutexLocker locker(&displayMutex);
            gone = std::move(displayThread);
        }
    }
    if (videoDecoder) {
        videoDecoder->stop();
        videoDecoder->wait();
        videoDecoder.reset();
    }
    if (audioDecoder) {
        audioDecoder->stop();
        audioDecoder->wait();
        std::unique_ptr<AudioDecoderThread> gone;
        {
            QMutexLocker locker(&displayMutex);
            gone = std::move(audioDecoder);
        }
    }
    frameQueue.reset();
}

void PlayerPrivate::applyClockSpeedToWorkers(float newSpeed)
{
    if (DecoderThread* audio = audioDecoderThread())
        audio->setClockSpeed(newSpeed);
    if (videoDecoder)
        videoDecoder->setClockSpeed(newSpeed);
    // The demuxer thread is the only writer of the pointer: no lock needed to read it here.
    if (displayThread)
        displayThread->setClockSpeed(newSpeed);
}

void PlayerPrivate::applyVolumeToAudio(float deviceVolume)
{
    if (audioDecoder)
        audioDecoder->setVolume(deviceVolume);
}

void PlayerPrivate::flushWorkers()
{
    // Sound first, then the picture; a decoder that paused itself at the end runs again when
    // playing.
    DecoderThread* audio = audioDecoderThread();
    if (audio)
        audio->flush();
    if (videoDecoder)
        videoDecoder->flush();
    if (state == Player::PLAYING) {
        if (videoDecoder)
            videoDecoder->setPaused(false);
        if (audio)
            audio->setPaused(false);
    }
}

void PlayerPrivate::applyPlaybackModeToDisplay(Player::PlaybackMode mode)
{
    if (displayThread)
        displayThread->setPlaybackMode(mode);
}

void PlayerPrivate::applyRangeStartToDecoder(std::optional<int64_t> pts)
{
    if (videoDecoder)
        videoDecoder->setRangeStart(pts);
}

void PlayerPrivate::applyRangeEndToDecoder(std::optional<int64_t> pts)
{
    if (videoDecoder)
        videoDecoder->setRangeEnd(pts);
}

void PlayerPrivate::clearDecoderRange()
{
    if (videoDecoder)
        videoDecoder->clearRange();
}

void PlayerPrivate::requestAudioRestart()
{
    if (audioDecoder)
        audioDecoder->requestRestart();
}

void PlayerPrivate::flushAudioDecoder()
{
    if (audioDecoder)
        audioDecoder->flush();
}

bool PlayerPrivate::decoderPauseStates(bool& allPaused, bool& allRunning) const
{
    allPaused = true;
    allRunning = true;
    // The picture stopped at the frame range's end: the sound has nothing more to follow
    // (its packets no longer come, as the picture's queue stays full), so playback is over.
    if (videoDecoder && videoDecoder->paused() && videoDecoder->stoppedAtRangeEnd()) {
        allRunning = false;
        return true;
    }
    bool any = false;
    for (const DecoderThread* decoder : {static_cast<const DecoderThread*>(videoDecoder.get()),
                                         static_cast<const DecoderThread*>(audioDecoder.get())}) {
        if (!decoder)
            continue;
        any = true;
        const bool paused = decoder->paused();
        allPaused = allPaused && paused;
        allRunning = allRunning && !paused;
    }
    if (!any)
        allPaused = allRunning = false;
    return any;
}
