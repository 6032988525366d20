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
// device; setVolume(), requestRestart(), flushDeviceLocked() and the pause reports come from
// the demuxer thread and reach the device through the device's own requests; isRestarting()
// and hasNoOutput() from any thread. The thread reaches the player and the sound system only
// through its Environment.
// Locks: the device mutex guards the device pointer against the other threads and the held
// volume; it may be taken while the state mutex is held (flushDeviceLocked), never the
// reverse.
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
    explicit AudioDecoderThread(Environment environment);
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
    DecodeResult decode(AVPacket* packet) override;
    void flushDeviceLocked() override;
    void afterFlush() override;
    void serviceWhileIdle() override;

private:
    enum class Alignment { Drop, GoOn, Error };

    bool initResampler(const AVChannelLayout& layout, AVSampleFormat format, int sampleRate);
    // Empty: go on with the next frame of the packet; otherwise the packet's result.
    std::optional<DecodeResult> processFrame(AVFrame* frame);
    std::optional<DecodeResult> writeFrame(AVFrame* frame, int64_t ptsUs);
    bool cutAtSeekTarget(AVFrame* frame, int64_t& ts);
    Alignment alignToPicture(AVFrame* frame, int64_t& ts);
    bool updateClock(std::optional<int64_t> ptsUs);
    bool writeAudioData(const uint8_t* bytes, int64_t size);
    bool writeSilence(int64_t durationUs);
    int64_t toMicroseconds(int64_t ts) const;
    void applyDeviceState();

    const Environment m_env;
    // Written by open() on the demuxer thread before the thread starts; then this thread's.
    AVRational m_timeBase{0, 0};
    int64_t m_startProcessedUs = Clock::kNotSet; // where the clock's count of played sound began
    int64_t m_startPtsUs = Clock::kNotSet;       // the media time written there
    // Demuxer thread only: open() found no output (read there after open()). The thread's own
    // verdict, taken when it started, is m_noOutput.
    bool m_lacksOutput = false;

    // This thread only.
    int64_t m_lastProcessedUs = 0;        // the output's last report
    int64_t m_nextPtsUs = Clock::kNotSet; // where the sound written ends
    // The output's format and the conversion to it, made by run() for the device it opens.
    SwrContextPtr m_resampler;
    int m_poolSamples = 0; // samples each buffer of the pool holds
    AVBufferPoolPtr m_bufferPool;
    AVChannelLayout m_outputLayout{};
    int m_outputSampleRate = 0;
    AVSampleFormat m_outputSampleFormat = AV_SAMPLE_FMT_NONE;

    // Any thread.
    std::atomic<bool> m_clockResync{false}; // the next report sets the clock even unmoved
    std::atomic<bool> m_restarting{false};  // set by requestRestart(), cleared by this thread
    std::atomic<bool> m_noOutput{false};    // set by this thread when no output could be opened

    mutable QMutex m_deviceMutex;          // guards the m_device pointer and m_volume
    std::unique_ptr<IAudioDevice> m_device; // written on this thread only, under the mutex
    float m_volume = 0.5f;                  // the latest volume, applied to a new device
};

// Removes the first n samples of a decoded audio frame in place (n > 0): the data pointers of
// every plane advance and nb_samples shrinks.
void skipAudioSamples(AVFrame* frame, int n);
