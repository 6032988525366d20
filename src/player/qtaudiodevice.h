#pragma once

#include "player/iaudiodevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

#include <atomic>
#include <memory>

class QAudioSink;
class QIODevice;
class QThread;

// Plays interleaved samples through the system's default audio output with a push-mode
// QAudioSink.
//
// Threads: the sink belongs to the thread that created this device (the audio decoder's) and
// is only ever touched there. start, setPaused, setVolume and mute called from another thread
// (the demuxer's) are recorded as requests and applied by the owning thread at its next call
// into the device (serviceRequests, write, isFull, waitDrained, processedUSecs).
class QtAudioDevice : public QObject, public IAudioDevice
{
    Q_OBJECT

public:
    QtAudioDevice();
    ~QtAudioDevice() override;

    std::optional<AudioOutputFormat> open(const AVCodecContext* decoder) override;
    bool start() override;
    bool waitDrained(int64_t ms) override;
    void setPaused(bool paused) override;
    void setVolume(float volume) override;
    void mute() override;
    bool isFull() override;
    int64_t write(const uint8_t* bytes, int64_t size) override;
    int64_t processedUSecs() override;
    void serviceRequests() override;

private:
    bool onOwnerThread() const;
    bool restartSink();
    std::shared_ptr<QAudioSink> makeSink(const QAudioDevice& device, const QAudioFormat& format);
    void applyPaused(bool paused);
    void applyVolume(float volume);

    QAudioDevice m_device; // the output the sink plays on
    std::shared_ptr<QAudioSink> m_audioSink;
    QIODevice* m_input = nullptr; // owned by the sink; null until started
    bool paused = false;
    float m_volume = 1.0f; // kept for the sink that a restart puts in place

    QThread* const m_owner;
    // Requests from other threads, taken by the owner thread.
    std::atomic<bool> m_restartRequested{false};
    std::atomic<int> m_pauseRequest{-1}; // -1 none, 0 resume, 1 suspend
    std::atomic<float> m_volumeRequest{0.0f};
    std::atomic<bool> m_volumeRequested{false}; // set after m_volumeRequest is stored
};

// A new output device without parent (the audio decoder's, made when it starts).
std::unique_ptr<IAudioDevice> createAudioDevice();
// The system lists at least one audio output.
bool hasAudioOutput();
