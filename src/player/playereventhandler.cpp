/*
 * Turns each queued Player command into calls on the PlayerPrivate in d, one handler per event
 * kind, run on the demuxer thread by std::visit from dispatchEvent. Most handlers pass their
 * payload on; those for play, pause, stop and seeks first check d->state and d->loadingState, and
 * a command that does not fit the current state does nothing. A load stops at LOADING: it becomes
 * LOADED only when the packet index's state arrives later as its own event.
 */
#include "player/playereventhandler.h"

#include "player/logging.h"
#include "player/playbackmath.h"
#include "player/playerprivate.h"

#include <QDebug>

void PlayerEventHandler::operator()(const LoadEvent& e) const
{
    // A media still open, loaded or failed, is closed first, so open starts with no workers and no
    // format context.
    if (d->loadingState != Player::UNLOADED)
        d->close();
    d->setLoadingState(Player::LOADING);
    const Expected<void> opened = d->open(e.url, e.videoTrack, e.audioTrack);
    // On failure the user hears why, and the load ends FAILED instead of staying LOADING.
    if (!opened) {
        emit d->q->userError(opened.error(), Player::tr("Media failed to load"));
        d->setLoadingState(Player::FAILED);
    }
    // Loaded once the packet index is done (onPacketIndexState).
}

void PlayerEventHandler::operator()(const UnloadEvent&) const
{
    d->close();
}

void PlayerEventHandler::operator()(const PlayEvent&) const
{
    // From PAUSED, resumePlaying may start and end at once at the range's last frame; from
    // STOPPED, playing starts only when media is LOADED.
    if (d->state == Player::PAUSED)
        d->resumePlaying();
    else if (d->state == Player::STOPPED && d->loadingState == Player::LOADED)
        d->setState(Player::PLAYING);
    // Emitted on every play, even when nothing changed.
    emit d->q->loadingStateChanged(d->loadingState);
}

void PlayerEventHandler::operator()(const StopEvent&) const
{
    // Stopping closes the media, so playing again needs a new load.
    if (d->state != Player::STOPPED)
        d->close();
}

void PlayerEventHandler::operator()(const PauseEvent&) const
{
    if (d->state == Player::PLAYING)
        d->setPaused(true);
}

void PlayerEventHandler::operator()(const TogglePauseEvent&) const
{
    if (d->state == Player::PLAYING)
        d->setPaused(true);
    else if (d->state == Player::PAUSED)
        d->resumePlaying();
}

void PlayerEventHandler::operator()(const StepFramesEvent& e) const
{
    d->stepFrames(e.count);
}

void PlayerEventHandler::operator()(const SeekPtsEvent& e) const
{
    // While playing, the seek goes straight to a keyframe; while paused, it moves to the indexed
    // frame at or before pts and decodes exactly to it. When stopped, or when no indexed frame
    // lies at or before pts, the seek is dropped.
    if (d->state == Player::PLAYING) {
        d->seekFast(e.pts);
    } else if (d->state == Player::PAUSED) {
        if (const std::optional<int64_t> framePts = d->indexFramePtsAtOrBefore(e.pts))
            d->seekPrecise(*framePts, false, 0);
    }
}

void PlayerEventHandler::operator()(const SeekFrameEvent& e) const
{
    // Stored before the state check, so a seek dropped while stopped still shows in the counters.
    d->counters.lastSeekFrame.store(e.frame, std::memory_order_relaxed);
    if (d->state == Player::STOPPED)
        return;
    const std::optional<int64_t> pts = d->indexPtsForFrame(e.frame);
    if (!pts) {
        // Past the end, before the index is done, or a frame without a timestamp: there
        // is nothing to aim a seek at.
        qCDebug(lcPlayer) << "seek to frame" << e.frame << "ignored: no timestamp for it";
        return;
    }
    // PRECISE decodes to the exact frame, including its same-timestamp skip; otherwise playing
    // seeks fast, and paused lands on the keyframe for pts.
    if (e.mode == Player::PRECISE)
        d->seekToFrame(static_cast<uint64_t>(e.frame));
    else if (d->state == Player::PLAYING)
        d->seekFast(*pts);
    else
        d->seekPrecise(*pts, true, 0);
}

void PlayerEventHandler::operator()(const SetMuteEvent& e) const
{
    d->setMuted(e.muted);
}

void PlayerEventHandler::operator()(const ToggleMuteEvent&) const
{
    bool current = false;
    {
        // The lock is released before setMuted, which takes the same mutex again.
        QMutexLocker locker(&d->props.mutex);
        current = d->props.muted;
    }
    d->setMuted(!current);
}

void PlayerEventHandler::operator()(const SetVolumeEvent& e) const
{
    d->setVolume(e.volume);
}

void PlayerEventHandler::operator()(const IncrementVolumeEvent& e) const
{
    d->incrementVolume(e.steps);
}

void PlayerEventHandler::operator()(const SetSpeedEvent& e) const
{
    d->applySpeed(e.speed);
}

void PlayerEventHandler::operator()(const SetPlaybackModeEvent& e) const
{
    d->setPlaybackMode(e.mode);
}

void PlayerEventHandler::operator()(const IncrementSpeedEvent& e) const
{
    // Steps from the speed stored now, which already holds any earlier increments handled before
    // this one.
    d->applySpeed(playbackmath::steppedSpeed(d->props.speed.load(), e.steps));
}

void PlayerEventHandler::operator()(const SetFirstFrameEvent& e) const
{
    d->setFirstFrame(e.frame);
}

void PlayerEventHandler::operator()(const SetLastFrameEvent& e) const
{
    d->setLastFrame(e.frame);
}

void PlayerEventHandler::operator()(const ResetFrameRangeEvent&) const
{
    d->resetFrameRange();
}

void PlayerEventHandler::operator()(const PacketIndexStateEvent& e) const
{
    // Events for any index request other than the loaded media's are dropped inside
    // onPacketIndexState.
    d->onPacketIndexState(e.state, e.request);
}
