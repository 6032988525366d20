#pragma once

#include "base/asyncmodel.h"
#include "player/player.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <variant>

// The commands of the Player, queued and carried out in order on the demuxer thread. The
// order of the kinds in PlayerEvent is fixed (its index is the kind's tag).
struct LoadEvent {
    QString url;
    int videoTrack = -1; // -1: none
    int audioTrack = -1;
};
struct UnloadEvent {};
struct PlayEvent {};
struct StopEvent {};
struct PauseEvent {};
struct TogglePauseEvent {};
struct StepFramesEvent {
    int count = 0; // +1 next, -1 previous; queued steps add up
};
struct SeekPtsEvent {
    int64_t pts = 0; // video stream time base
};
struct SeekFrameEvent {
    int frame = 0;
    Player::SeekMode mode = Player::PRECISE;
};
struct SetMuteEvent {
    bool muted = false;
};
struct ToggleMuteEvent {};
struct SetVolumeEvent {
    float volume = 0.5f;
};
struct IncrementVolumeEvent {
    int steps = 0;
};
struct SetSpeedEvent {
    float speed = 1.0f;
};
struct SetPlaybackModeEvent {
    Player::PlaybackMode mode = Player::PTS;
};
struct IncrementSpeedEvent {
    int steps = 0;
};
struct SetFirstFrameEvent {
    uint64_t frame = 0;
};
struct SetLastFrameEvent {
    uint64_t frame = 0;
};
struct ResetFrameRangeEvent {};
struct PacketIndexStateEvent {
    AsyncModel::State state = AsyncModel::UNINITIALIZED;
    quint64 request = 0; // the index request the state belongs to (PacketIndex::stateRequest)
};

using PlayerEvent = std::variant<LoadEvent, UnloadEvent, PlayEvent, StopEvent, PauseEvent, TogglePauseEvent, StepFramesEvent,
                                 SeekPtsEvent, SeekFrameEvent, SetMuteEvent, ToggleMuteEvent, SetVolumeEvent, IncrementVolumeEvent,
                                 SetSpeedEvent, SetPlaybackModeEvent, IncrementSpeedEvent, SetFirstFrameEvent, SetLastFrameEvent,
                                 ResetFrameRangeEvent, PacketIndexStateEvent>;

// The kind's name, as the debug log writes it ("SeekFrameEvent").
const char* playerEventName(const PlayerEvent& event);
// The debug log line of a handled command: the kind's name and its payload.
QString describePlayerEvent(const PlayerEvent& event);

// Coalescing of a newly posted event with the queue (called with the queue's lock held):
// a frame step adds its count to the first queued step; a seek replaces the first queued
// seek of its own kind in place (by timestamp and by frame never replace each other).
// Returns true when the event was absorbed; otherwise the caller appends it.
bool mergePlayerEvent(QList<PlayerEvent>& queue, const PlayerEvent& event);
