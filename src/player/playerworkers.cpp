/*
 * Owns the player's video decoder, display thread, audio decoder and the frame queue between the
 * first two, and fans each playback command out to whichever of them exist. The demuxer thread
 * reads and writes the owning pointers freely, while the display and audio pointers also change
 * under the pointer mutex so that other threads may use them. Those threads copy what they need
 * under that mutex and then release it. stop() tears the workers down in a fixed order: display,
 * video decoder, audio decoder, and finally the queue.
 */
#include "player/playerworkers.h"

#include "player/audiodecoderthread.h"
#include "player/avframequeue.h"
#include "player/clock.h"
#include "player/videodecoderthread.h"
#include "player/videodisplaythread.h"

PlayerWorkers::PlayerWorkers() = default;

PlayerWorkers::~PlayerWorkers()
{
    stop();
}

void PlayerWorkers::adoptVideo(std::shared_ptr<AVFrameQueue> frames, std::unique_ptr<VideoDecoderThread> decoder,
                               std::unique_ptr<VideoDisplayThread> display)
{
    m_frames = std::move(frames);
    m_video = std::move(decoder);
    // The frame queue and video decoder are set without the lock because only the demuxer thread
    // reads them. The display pointer is published under it.
    QMutexLocker locker(&m_pointerMutex);
    m_display = std::move(display);
}

void PlayerWorkers::adoptAudio(std::unique_ptr<AudioDecoderThread> decoder)
{
    QMutexLocker locker(&m_pointerMutex);
    m_audio = std::move(decoder);
}

void PlayerWorkers::stop()
{
    // Each worker is stopped and joined before its pointer is cleared, so another thread holding
    // the mutex never sees a pointer to a running thread that is about to vanish.
    if (m_display) {
        m_display->stop();
        m_display->wait();
        // `gone` outlives the inner locked scope. The thread object is therefore destroyed after
        // the pointer mutex is released, not while holding it.
        std::unique_ptr<VideoDisplayThread> gone;
        {
            QMutexLocker locker(&m_pointerMutex);
            gone = std::move(m_display);
        }
    }
    if (m_video) {
        m_video->stop();
        m_video->wait();
        m_video.reset();
    }
    if (m_audio) {
        m_audio->stop();
        m_audio->wait();
        std::unique_ptr<AudioDecoderThread> gone;
        {
            QMutexLocker locker(&m_pointerMutex);
            gone = std::move(m_audio);
        }
    }
    m_frames.reset();
}

DecoderThread* PlayerWorkers::audioDecoder() const { return m_audio.get(); }

bool PlayerWorkers::decodersSaturated() const
{
    return (!m_video || m_video->isPacketQueueFull()) && (!m_audio || m_audio->isPacketQueueFull());
}

bool PlayerWorkers::picturesOnTheirWay() const
{
    // Read in this order: a frame leaves the queue before the display marks it taken.
    return m_frames && (m_frames->size() > 0 || (m_display && m_display->holdsUnpublishedFrame()));
}

// Example: a paused video decoder and a running audio decoder give allPaused false, allRunning
// false, and a true return. With no decoders both flags are false and the result is false.
bool PlayerWorkers::decoderPauseStates(bool& allPaused, bool& allRunning) const
{
    allPaused = true;
    allRunning = true;
    // The picture stopped at the frame range's end: the sound has nothing more to follow
    // (its packets no longer come, as the picture's queue stays full), so playback is over.
    if (m_video && m_video->paused() && m_video->stoppedAtRangeEnd()) {
        allRunning = false;
        return true;
    }
    bool any = false;
    for (const DecoderThread* decoder : {static_cast<const DecoderThread*>(m_video.get()),
                                         static_cast<const DecoderThread*>(m_audio.get())}) {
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

void PlayerWorkers::setPaused(bool pause)
{
    if (m_video)
        m_video->setPaused(pause);
    if (m_audio)
        m_audio->setPaused(pause);
    if (m_display)
        m_display->setPaused(pause);
}

void PlayerWorkers::flush(bool playing)
{
    // The sound decoder is flushed before the picture. Only the decoders are resumed when playing;
    // the display thread's pause state is left as it is.
    DecoderThread* audio = audioDecoder();
    if (audio)
        audio->flush();
    if (m_video)
        m_video->flush();
    if (playing) {
        if (m_video)
            m_video->setPaused(false);
        if (audio)
            audio->setPaused(false);
    }
}

void PlayerWorkers::flushAudio()
{
    if (m_audio)
        m_audio->flush();
}

void PlayerWorkers::requestAudioRestart()
{
    if (m_audio)
        m_audio->requestRestart();
}

void PlayerWorkers::setClockSpeed(float speed)
{
    if (DecoderThread* audio = audioDecoder())
        audio->setClockSpeed(speed);
    if (m_video)
        m_video->setClockSpeed(speed);
    // The demuxer thread is the only writer of the pointer: no lock needed to read it here.
    if (m_display)
        m_display->setClockSpeed(speed);
}

void PlayerWorkers::setVolume(float deviceVolume)
{
    if (m_audio)
        m_audio->setVolume(deviceVolume);
}

void PlayerWorkers::setPlaybackMode(Player::PlaybackMode mode)
{
    if (m_display)
        m_display->setPlaybackMode(mode);
}

void PlayerWorkers::setRangeStart(std::optional<int64_t> pts)
{
    if (m_video)
        m_video->setRangeStart(pts);
}

void PlayerWorkers::setRangeEnd(std::optional<int64_t> pts)
{
    if (m_video)
        m_video->setRangeEnd(pts);
}

void PlayerWorkers::clearRange()
{
    if (m_video)
        m_video->clearRange();
}

Clock* PlayerWorkers::masterClock(bool audioActive) const
{
    Clock* audioClock = nullptr;
    bool audioRestarting = false;
    Clock* displayClock = nullptr;
    {
        // Only the clock pointers and the restart flag are copied under the lock. The choice
        // itself is made after the lock is released.
        QMutexLocker locker(&m_pointerMutex);
        // Sound without an output never sets its clock: the picture paces itself then.
        if (m_audio && !m_audio->hasNoOutput()) {
            audioClock = &m_audio->clock();
            audioRestarting = m_audio->isRestarting();
        }
        if (m_display)
            displayClock = &m_display->clock();
    }
    return chooseMasterClock(audioActive, audioClock, audioRestarting, displayClock);
}

std::optional<int64_t> PlayerWorkers::displayClockValue() const
{
    QMutexLocker locker(&m_pointerMutex);
    if (!m_display)
        return std::nullopt;
    return m_display->clock().value();
}

PictureDataPtr PlayerWorkers::currentPicture() const
{
    QMutexLocker locker(&m_pointerMutex);
    return m_display ? m_display->currentPicture() : nullptr;
}

PictureDataPtr PlayerWorkers::takeLatestPicture()
{
    QMutexLocker locker(&m_pointerMutex);
    if (!m_display)
        return nullptr;
    // Taking the publication and reading the current picture share one lock, so the display thread
    // cannot be removed between the two calls.
    m_display->takeLatestPicture();
    return m_display->currentPicture();
}
