/*
 * Declares the visitor that the demuxer thread passes to std::visit over a PlayerEvent: one const
 * call operator per event kind, each acting on the player's private side through d.
 */
#pragma once

#include "player/playerevent.h"

class PlayerPrivate;

// Runs one command of the Player on the demuxer thread (std::visit over PlayerEvent), in
// terms of the player's demuxer-side operations.
struct PlayerEventHandler {
    // Not owned; dispatchEvent sets it to the player that runs the event, and that player must
    // outlive the visit.
    PlayerPrivate* d;

    // Each kind added to the PlayerEvent variant needs its own overload here, or std::visit will
    // not compile.
    void operator()(const LoadEvent& e) const;
    void operator()(const UnloadEvent&) const;
    void operator()(const PlayEvent&) const;
    void operator()(const StopEvent&) const;
    void operator()(const PauseEvent&) const;
    void operator()(const TogglePauseEvent&) const;
    void operator()(const StepFramesEvent& e) const;
    void operator()(const SeekPtsEvent& e) const;
    void operator()(const SeekFrameEvent& e) const;
    void operator()(const SetMuteEvent& e) const;
    void operator()(const ToggleMuteEvent&) const;
    void operator()(const SetVolumeEvent& e) const;
    void operator()(const IncrementVolumeEvent& e) const;
    void operator()(const SetSpeedEvent& e) const;
    void operator()(const SetPlaybackModeEvent& e) const;
    void operator()(const IncrementSpeedEvent& e) const;
    void operator()(const SetFirstFrameEvent& e) const;
    void operator()(const SetLastFrameEvent& e) const;
    void operator()(const ResetFrameRangeEvent&) const;
    void operator()(const PacketIndexStateEvent& e) const;
};
