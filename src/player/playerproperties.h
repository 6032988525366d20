#pragma once

#include "player/player.h"

#include <QDateTime>
#include <QMutex>
#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/rational.h>
}

// The values behind the Player's media properties, and the mutex that guards them.
//
// Threads: the demuxer thread writes them (the GUI thread too, for what a published picture
// or the packet index tells), always under the mutex; any thread reads them under it.
// Lock order: the mutex is the outer lock: held, it may be followed by a worker's own lock, the
// workers' pointer mutex or the packet index's, never by the player's state or command mutex.
struct PlayerProperties {
    mutable QMutex mutex;

    // Playback settings.
    Player::PlaybackMode playbackMode = Player::PTS;
    bool muted = false;
    float volume = 0.5f;
    // Written under the mutex; atomic so that handlers and workers may read it without it.
    std::atomic<float> speed{1.0f};

    // The picture on screen.
    int64_t position = 0;
    std::chrono::milliseconds time{0};
    uint64_t frameNumber = 0;
    char frameType = ' ';

    // The media loaded.
    int64_t duration = 0;
    std::chrono::milliseconds totalTime{0};
    AVRational videoTimeBase{0, 0};
    std::optional<int64_t> startPtsCache; // the pts of frame 0, once the index has it
    QSize videoSize{0, 0};
    AVRational avgFrameRate{0, 1};
    uint64_t fileSize = 0;
    QDateTime fileCreationDate;

    // The frame range played, its limits, and the timestamps of its ends.
    uint64_t firstFrameMin = 0;
    uint64_t lastFrameMax = 0;
    uint64_t firstFrame = 0;
    uint64_t lastFrame = 0;
    std::optional<int64_t> firstFramePts;
    std::optional<int64_t> lastFramePts;
};
