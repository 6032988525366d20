#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <optional>

// What an audio output takes: interleaved samples in this format. sampleFormat is
// AV_SAMPLE_FMT_NONE when the output's format has no FFmpeg counterpart.
struct AudioOutputFormat {
    bool needsResample = false; // the decoder must convert its samples
    int sampleRate = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout{};
};

// The audio decoder's output, so that decoding and the audio clock do not depend on the
// sound system.
//
// Threads: open, write, isFull, waitDrained, processedUSecs and serviceRequests are called on
// the thread that created the device (the audio decoder's). start, setPaused, setVolume and
// mute may come from any thread; an implementation applies them on its own thread.
class IAudioDevice
{
public:
    virtual ~IAudioDevice() = default;
    // Chooses a format for the decoder's sound and starts the output; empty on failure.
    virtual std::optional<AudioOutputFormat> open(const AVCodecContext* decoder) = 0;
    // Restarts the output, dropping everything it has buffered.
    virtual bool start() = 0;
    // Waits until everything written has been played, at most ms (INT64_MAX: no limit).
    virtual bool waitDrained(int64_t ms) = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void mute() = 0;
    // No byte can be written now.
    virtual bool isFull() = 0;
    // Writes up to size bytes; the number written, negative on failure.
    virtual int64_t write(const uint8_t* bytes, int64_t size) = 0;
    // Microseconds of sound played since the output was last started.
    virtual int64_t processedUSecs() = 0;
    // Applies the requests that other threads made (pause, volume, restart). Called by the
    // owning thread while it has nothing to write, so that a pause takes effect at once.
    virtual void serviceRequests() {}
};
