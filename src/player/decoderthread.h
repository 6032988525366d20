#pragma once

#include "player/clock.h"
#include "player/packetqueue.h"
#include "utils/ffmpegholders.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>

// Base of the player's decoder threads ("Video Decode", "audio"): takes packets from its
// queue and hands them to the subclass's decoding step; obeys flush and stop requests.
//
// Threads: run() and decode() run on this thread. flush(), stop(), setSeekTarget() and the
// packet pushes come from the demuxer thread; setPaused() also from this thread itself; the
// getters from any thread. flushDeviceLocked() runs on the thread that requests the flush,
// with the state mutex held, and must not wait for anything that needs that mutex.
// Lock order: the state mutex may be held while a queue's mutex is taken, never the reverse.
class DecoderThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)

public:
    enum class DecodeResult { Ok = 0, End = 1, Error = 2 };

    explicit DecoderThread(const QString& name);
    ~DecoderThread() override;

    bool paused() const;
    void setPaused(bool paused);
    // A timestamp of -1 clears the target.
    void setSeekTarget(int64_t timestamp, int skipCount);
    bool hasSeekTarget() const;
    virtual void setClockSpeed(float speed);

    // Returns once this thread has dropped its packets, flushed its codec and run afterFlush.
    void flush();
    // Ends the loop; the caller then waits for the thread.
    void stop();

    bool isPacketQueueFull() const;
    QueueResult<void> pushPacket(const AVPacket* packet);
    QueueResult<void> pushPacketWithTimeout(const AVPacket* packet, int64_t timeoutMs);
    Clock& clock() { return m_clock; }
    // How many times the decoding step has reported the end of the stream (any thread).
    uint64_t endsOfStream() const { return m_endsOfStream; }
    // Any thread: nothing is queued and no packet is being decoded; the thread waits for
    // packets (or is paused).
    bool isIdle() const { return !m_busy.load() && m_packets.size() == 0; }
    const QString& name() const { return m_name; }

signals:
    void pausedChanged(bool paused);

protected:
    void run() override;
    // packet is null at the end of the stream.
    virtual DecodeResult decode(AVPacket* packet) = 0;
    virtual void flushDeviceLocked() {}
    virtual void afterFlush() {}

    // Read by the decoding step between frames.
    bool isFlushing() const { return m_flushing; }
    bool isQuitting() const { return m_quit; }
    // While the thread waits paused it calls serviceWhileIdle() (on this thread, without the
    // state mutex) every intervalMs, and at once after every wake; 0 (the default) never.
    void setIdleServiceInterval(int intervalMs) { m_idleServiceMs = intervalMs; }
    virtual void serviceWhileIdle() {}
    struct SeekTarget {
        int64_t timestamp = -1;
        int skipCount = 0;
    };

    AVCodecContextPtr m_codecContext; // made by the subclass's open; used on this thread
    mutable QMutex m_stateMutex;      // guards m_paused, m_seekTarget and both waits below
    SeekTarget m_seekTarget;          // cleared by the subclass when a frame reaches it

private:
    const QString m_name;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_flushing{false};
    std::atomic<uint64_t> m_endsOfStream{0};
    std::atomic<bool> m_busy{false}; // a packet has been taken and is being decoded
    QWaitCondition m_wake;      // the loop waits here while paused
    QWaitCondition m_flushDone; // flush() waits here
    bool m_paused = false;
    int m_idleServiceMs = 0; // set before the thread starts
    Clock m_clock;
    PacketQueue m_packets{25, 1'000'000};
};
