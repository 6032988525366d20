#pragma once

#include "player/decoderthread.h"
#include "player/iaudiodevice.h"

#include <QMutex>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

extern "C" {
#include <libavutil/rational.h>
}

// The "audio" thread: decodes the selected audio track, converts the samples to the output's
// format when it needs that, writes them to the output device and keeps the audio clock at the
// media time of the sound the device is playing. While sound is not active (another speed,
// the average-rate mode) it discards its packets; when sound comes back it first lines its
// samples up with the picture on screen.
//
// An output that cannot be opened when the thread starts leaves the thread running without
// sound: it keeps taking and discarding its packets, so the demuxer never stalls on a full
// queue, and the pictures pace themselves by the display clock.
//
// Threads: open() runs on the demuxer thread before the thread starts; run(), decode(),
// afterFlush() and serviceWhileIdle() on this thread, which creates, uses and deletes the
// device; setVolume(), requestRestart(), flushDevice() and the pause reports come from the
// demuxer thread and reach the device through the device's own requests; isRestarting() and
// hasNoOutput() from any thread.
// Locks: the device mutex guards the device pointer against the other threads and the held
// volume; it may be taken while the state mutex is held (flushDevice), never the reverse.
class AudioDecoderThread : public DecoderThread
{
    Q_OBJECT

public:
    // What the thread asks of the player and of the sound system (replaceable in tests).
    struct Environment {
        std::function<bool()> audioActive;                  // sound follows the picture now
        std::function<std::optional<int64_t>()> pictureTime; // display clock, empty while unset
        std::function<bool()> hasOutput;
        std::function<std::unique_ptr<IAudioDevice>()> createDevice;
    };
    static Environment playerEnvironment(PlayerPrivate* player);

    explicit AudioDecoderThread(PlayerPrivate* player);
    AudioDecoderThread(PlayerPrivate* player, Environment environment);
    ~AudioDecoderThread() override;

    // False with a warning when the codec cannot be opened or no output exists; after the
    // latter lacksOutput() is true.
    bool open(AVStream* stream);
    bool lacksOutput() const { return m_lacksOutput; }
    void setVolume(float volume);
    void requestRestart();
    bool isRestarting() const { return m_restarting; }
    // The thread started without a working output and plays nothing (any thread).
    bool hasNoOutput() const { return m_noOutput; }

protected:
    void run() override;
    int decode(AVPacket* packet) override;
    void flushDevice() override;
    void afterFlush() override;
    void serviceWhileIdle() override;

private:
    enum class Alignment { Drop, GoOn, Error };

    bool initResampler(const AVChannelLayout& layout, AVSampleFormat format, int sampleRate);
    int processFrame(AVFrame* frame);
    int writeFrame(AVFrame* frame, int64_t ptsUs);
    bool cutAtSeekTarget(AVFrame* frame, int64_t& ts);
    Alignment alignToPicture(AVFrame* frame, int64_t& ts);
    bool updateClock(std::optional<int64_t> ptsUs);
    bool writeAudioData(const uint8_t* bytes, int64_t size);
    bool writeSilence(int64_t durationUs);
    int64_t toMicroseconds(int64_t ts) const;
    void applyDeviceState();

    const Environment m_env;
    AVRational timeBase{0, 0};
    int64_t startProcessedUs = Clock::kNotSet; // this thread only
    int64_t startPtsUs = Clock::kNotSet;       // this thread only
    int64_t m_lastProcessedUs = 0;             // this thread only: the output's last report
    int64_t m_nextPtsUs = Clock::kNotSet;      // this thread only: where the sound written ends
    std::atomic<bool> m_clockResync{false};    // the next report sets the clock even unmoved
    SwrContextPtr m_resampler;
    int poolSamples = 0;
    AVBufferPoolPtr m_bufferPool;
    AVChannelLayout outputLayout{};
    int outputSampleRate = 0;
    AVSampleFormat outputSampleFormat = AV_SAMPLE_FMT_NONE;
    std::atomic<bool> m_restarting{false};
    std::atomic<bool> m_noOutput{false};
    bool m_lacksOutput = false;

    mutable QMutex m_deviceMutex;          // guards the m_device pointer and m_volume
    std::unique_ptr<IAudioDevice> m_device; // written on this thread only, under the mutex
    float m_volume = 0.5f;                  // the latest volume, applied to a new device
};

// Removes the first n samples of a decoded audio frame in place (n > 0): the data pointers of
// every plane advance and nb_samples shrinks.
void skipAudioSamples(AVFrame* frame, int n);
