#pragma once

#include "player/player.h"
#include "utils/picturedata.h"

#include <QMutex>

#include <cstdint>
#include <memory>
#include <optional>

class AVFrameQueue;
class AudioDecoderThread;
class Clock;
class DecoderThread;
class VideoDecoderThread;
class VideoDisplayThread;

// The player's worker threads: the video decoder, the display thread and the audio decoder,
// with the frame queue between the first two (the decoder fills it, the display empties it).
//
// Threads: the demuxer thread adopts the started workers, pauses, flushes, stops and deletes
// them, and alone calls everything not marked otherwise (so does the player's destructor once
// that thread has ended). The GUI thread and the workers themselves reach the display and
// audio threads only through the functions marked "any thread", under the pointer mutex,
// which guards those two pointers against their removal.
// Lock order: the pointer mutex is taken alone, or inside the player's property mutex; a
// worker's own locks may be taken while it is held.
class PlayerWorkers
{
public:
    PlayerWorkers();
    ~PlayerWorkers();
    PlayerWorkers(const PlayerWorkers&) = delete;
    PlayerWorkers& operator=(const PlayerWorkers&) = delete;

    // Takes over started workers.
    void adoptVideo(std::shared_ptr<AVFrameQueue> frames, std::unique_ptr<VideoDecoderThread> decoder,
                    std::unique_ptr<VideoDisplayThread> display);
    void adoptAudio(std::unique_ptr<AudioDecoderThread> decoder);
    // Stops the workers, waits for each and deletes them.
    void stop();

    // Null where the worker does not exist. The display and audio threads may also be read
    // on any thread that holds pointerMutex().
    VideoDecoderThread* video() const { return m_video.get(); }
    AudioDecoderThread* audio() const { return m_audio.get(); }
    VideoDisplayThread* display() const { return m_display.get(); }
    // The sound decoder as the decoder base the seeks drive; null without one.
    DecoderThread* audioDecoder() const;
    QMutex& pointerMutex() const { return m_pointerMutex; }

    // True when every present decoder's packet queue is full, and with no decoder at all.
    bool decodersSaturated() const;
    // Pictures still wait for display, in the frame queue or in the display thread's hands.
    bool picturesOnTheirWay() const;
    // The pause reports of the decoders; false when there is none.
    bool decoderPauseStates(bool& allPaused, bool& allRunning) const;

    void setPaused(bool pause);
    // Sound first, then the picture; playing: a decoder that paused itself at the end runs
    // again.
    void flush(bool playing);
    void flushAudio();
    void requestAudioRestart();
    void setClockSpeed(float speed);
    void setVolume(float deviceVolume);
    void setPlaybackMode(Player::PlaybackMode mode);
    void setRangeStart(std::optional<int64_t> pts);
    void setRangeEnd(std::optional<int64_t> pts);
    void clearRange();

    // Any thread: the clock pictures are paced against (null while no worker clock exists),
    // the display clock's value (empty without a display thread or while that clock is
    // unset), and the display thread's pictures.
    Clock* masterClock(bool audioActive) const;
    std::optional<int64_t> displayClockValue() const;
    PictureDataPtr currentPicture() const;
    // GUI thread: takes the newest publication and answers the picture then on screen (null
    // without a display thread).
    PictureDataPtr takeLatestPicture();

private:
    mutable QMutex m_pointerMutex; // guards m_display and m_audio for the other threads
    // Demuxer thread: written there only, the last two also under the pointer mutex.
    std::shared_ptr<AVFrameQueue> m_frames;
    std::unique_ptr<VideoDecoderThread> m_video;
    std::unique_ptr<VideoDisplayThread> m_display;
    std::unique_ptr<AudioDecoderThread> m_audio;
};
