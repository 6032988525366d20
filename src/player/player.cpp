/*
 * Gives Player its public face over PlayerPrivate. Getters of media properties read d->props under
 * its mutex and the playing state under stateMutex. Direct setters validate, write d on the
 * calling thread and emit at once, only when the value changes. Commands validate their input
 * where needed and hand an event to d->postEvent, which queues it for the demuxer thread; seeks
 * and frame steps merge there with a queued one of their kind.
 */
#include "player/player.h"

#include "filters/imagefilter.h"
#include "player/logging.h"
#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/playbackmath.h"
#include "player/playerprivate.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

Player::Player(gsl::not_null<PacketIndex*> packetIndex, QObject* parent)
    : QObject(parent)
{
    // Signals carrying these types reach GUI receivers through queued connections, which need the
    // types registered.
    qRegisterMetaType<std::chrono::milliseconds>();
    qRegisterMetaType<AVRational>();
    d = std::make_unique<PlayerPrivate>(this, packetIndex.get());
}

Player::~Player()
{
    // PlayerPrivate is torn down first, inside the destructor body, while every other part of the
    // Player is still intact.
    d.reset();
}

// ---------------------------------------------------------------------------------------
// Getters

Player::PlayingState Player::state() const
{
    QMutexLocker locker(&d->stateMutex);
    return d->state;
}

Player::LoadingState Player::loadingState() const { return d->loadingState; }
QString Player::url() const { return d->url; }

bool Player::muted() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.muted;
}

float Player::volume() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.volume;
}

float Player::speed() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.speed;
}

Player::PlaybackMode Player::playbackMode() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.playbackMode;
}

float Player::zoom() const { return d->zoom; }
QPointF Player::pan() const { return d->pan; }

QSize Player::videoSize() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.videoSize;
}

uint64_t Player::fileSize() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.fileSize;
}

QDateTime Player::fileCreationDate() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.fileCreationDate;
}

AVRational Player::avgFrameRate() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.avgFrameRate;
}

uint64_t Player::frameNumber() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.frameNumber;
}

int64_t Player::position() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.position;
}

uint64_t Player::duration() const
{
    QMutexLocker locker(&d->props.mutex);
    return static_cast<uint64_t>(d->props.duration);
}

std::chrono::milliseconds Player::time() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.time;
}

std::chrono::milliseconds Player::totalTime() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.totalTime;
}

char Player::frameType() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.frameType;
}

uint64_t Player::firstFrame() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.firstFrame;
}

uint64_t Player::lastFrame() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.lastFrame;
}

uint64_t Player::firstFrameMin() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.firstFrameMin;
}

uint64_t Player::lastFrameMax() const
{
    QMutexLocker locker(&d->props.mutex);
    return d->props.lastFrameMax;
}

int Player::audioStreamIndex() const { return d->audioStreamIndex; }
int Player::videoStreamIndex() const { return d->videoStreamIndex; }
PacketIndex* Player::packetIndex() const { return d->packetIndex; }

// ---------------------------------------------------------------------------------------
// Direct operations

void Player::setUrl(const QString& url)
{
    // No signal for an unchanged value, so a binding that writes back what it received stops
    // there.
    if (d->url == url)
        return;
    d->url = url;
    emit urlChanged(url);
}

void Player::setZoom(float zoom)
{
    // NaN must be refused before clamping: std::clamp returns a NaN unchanged, since every
    // comparison with it is false.
    if (std::isnan(zoom)) {
        qCDebug(lcPlayer) << "ignoring zoom" << zoom;
        return;
    }
    // Example: 25 becomes 10; if zoom already is 10, nothing is emitted.
    const float clamped = std::clamp(zoom, 0.1f, 10.0f);
    if (clamped == d->zoom)
        return;
    d->zoom = clamped;
    emit zoomChanged(clamped);
}

void Player::setPan(const QPointF& pan)
{
    if (!std::isfinite(pan.x()) || !std::isfinite(pan.y())) {
        qCDebug(lcPlayer) << "ignoring pan" << pan;
        return;
    }
    if (pan == d->pan)
        return;
    d->pan = pan;
    emit panChanged(pan);
}

void Player::resetZoom()
{
    // Each setter emits only for the part that actually changes.
    setZoom(1.0f);
    setPan(QPointF(0, 0));
}

void Player::setAudioStreamIndex(int index)
{
    // exchange writes the new index and returns the old one in one step; the signal follows only
    // when they differ.
    if (d->audioStreamIndex.exchange(index) == index)
        return;
    emit audioStreamIndexChanged(index);
}

void Player::setVideoStreamIndex(int index)
{
    if (d->videoStreamIndex.exchange(index) == index)
        return;
    emit videoStreamIndexChanged(index);
}

void Player::setFilters(const std::vector<std::shared_ptr<ImageFilter>>& filters)
{
    d->watchFilterParameters(filters);
    // Null entries in the chain count as no motion-vector filter.
    const bool motionVectors = std::any_of(filters.begin(), filters.end(), [](const std::shared_ptr<ImageFilter>& f) {
        return f && f->id() == ImageFilter::MOTION_VECTOR;
    });
    // The demuxer thread is woken only when the need for motion vectors flips, not on every new
    // chain.
    if (d->motionVectorsWanted.exchange(motionVectors) != motionVectors)
        d->commands.raise(d->commands.threadingCheckDue);
    QMutexLocker locker(&d->filterMutex);
    // A caller may hand back d->filterSnapshot itself; the copy is then skipped, but the change
    // flag is still set.
    if (&filters != &d->filterSnapshot)
        d->filterSnapshot = filters;
    d->filtersChanged = true;
}

std::shared_ptr<PictureData> Player::currentPicture() const
{
    return d->currentPicture();
}

void Player::setHardwareAccelerationEnabled(bool enabled) { d->hardwareAccelerationEnabled = enabled; }
bool Player::hardwareAccelerationEnabled() const { return d->hardwareAccelerationEnabled; }

// ---------------------------------------------------------------------------------------
// Commands

void Player::load(int videoTrack, int audioTrack) { d->postEvent(LoadEvent{d->url, videoTrack, audioTrack}); }
void Player::unload() { d->postEvent(UnloadEvent{}); }
void Player::play() { d->postEvent(PlayEvent{}); }
void Player::stop() { d->postEvent(StopEvent{}); }
void Player::pause() { d->postEvent(PauseEvent{}); }
void Player::togglePause() { d->postEvent(TogglePauseEvent{}); }
void Player::toggleMute() { d->postEvent(ToggleMuteEvent{}); }
// A single step of +1 or −1; queued steps add up into one event.
void Player::nextFrame() { d->postEvent(StepFramesEvent{+1}); }
void Player::previousFrame() { d->postEvent(StepFramesEvent{-1}); }

void Player::seekFrame(int frame, Player::SeekMode mode)
{
    // A negative frame has no timestamp; queued, it would only displace a useful seek.
    if (frame < 0 || (mode != FAST && mode != PRECISE)) {
        qCDebug(lcPlayer) << "ignoring seek to frame" << frame << "mode" << int(mode);
        return;
    }
    d->postEvent(SeekFrameEvent{frame, mode});
}

void Player::seekPts(int64_t pts) { d->postEvent(SeekPtsEvent{pts}); }

void Player::seekTime(std::chrono::milliseconds time)
{
    int64_t pts = 0;
    {
        QMutexLocker locker(&d->props.mutex);
        // Offset and start are read under the same lock, so both come from one loaded file.
        // Example: 1500 ms in {1, 90000} is an offset of 135000.
        const int64_t offset = playbackmath::ptsForMilliseconds(time.count(), d->props.videoTimeBase);
        const int64_t start = d->startPtsLocked();
        // An overflow needs both operands of one sign, so the sign of offset picks which end to
        // saturate to.
        if (__builtin_add_overflow(offset, start, &pts))
            pts = offset > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    // Posted after the property lock is released: the command mutex is never taken while it is
    // held.
    d->postEvent(SeekPtsEvent{pts});
}

void Player::incrementSpeed(int steps) { d->postEvent(IncrementSpeedEvent{steps}); }
void Player::incrementVolume(int steps) { d->postEvent(IncrementVolumeEvent{steps}); }
void Player::resetFrameRange() { d->postEvent(ResetFrameRangeEvent{}); }
void Player::setMuted(bool muted) { d->postEvent(SetMuteEvent{muted}); }

void Player::setVolume(float volume)
{
    // The device takes a linear gain of 0..1; anything else is clamped, NaN is refused.
    if (std::isnan(volume)) {
        qCDebug(lcPlayer) << "ignoring volume" << volume;
        return;
    }
    // Example: 1.7 becomes 1.0 and −0.2 becomes 0.0.
    d->postEvent(SetVolumeEvent{std::clamp(volume, 0.0f, 1.0f)});
}

void Player::setSpeed(float speed)
{
    // A zero, negative or non-finite speed would stall every picture against the clock.
    if (!playbackmath::isUsableSpeed(speed)) {
        qCDebug(lcPlayer) << "ignoring speed" << speed;
        return;
    }
    d->postEvent(SetSpeedEvent{speed});
}

void Player::setPlaybackMode(Player::PlaybackMode mode)
{
    // Refuses integers cast into PlaybackMode outside its two values.
    if (mode != PTS && mode != AVERAGE) {
        qCDebug(lcPlayer) << "ignoring playback mode" << int(mode);
        return;
    }
    d->postEvent(SetPlaybackModeEvent{mode});
}

// The same event as seekPts, so it replaces a queued seek by timestamp.
void Player::setPosition(int64_t position) { d->postEvent(SeekPtsEvent{position}); }
void Player::setFirstFrame(uint64_t frame) { d->postEvent(SetFirstFrameEvent{frame}); }
void Player::setLastFrame(uint64_t frame) { d->postEvent(SetLastFrameEvent{frame}); }

#include "moc_player.cpp"
