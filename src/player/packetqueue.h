#pragma once

#include "player/queueerror.h"
#include "utils/ffmpegholders.h"

#include <QMutex>
#include <QWaitCondition>

#include <cstdint>
#include <deque>

// Bounded queue of compressed packets between the demuxer thread (one producer: the demux
// loop or a precise seek's feed) and one decoder thread (the consumer).
//
// Threads: every operation takes the queue's mutex itself and may be called from any thread.
// Lock order: a decoder's state mutex may be held while this mutex is taken, never the
// reverse; nothing here calls out while holding it.
class PacketQueue
{
public:
    explicit PacketQueue(std::size_t maxPackets = 25, int64_t maxDurationUs = 1'000'000);
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Appends a clone of the packet (the caller keeps its own), or an end-of-stream marker
    // for a null packet, waiting without limit while the queue is full. A clone that cannot
    // be allocated raises std::bad_alloc.
    QueueResult<void> push(const AVPacket* packet);
    // As push, but gives up with Timeout once the deadline passes; the caller keeps its
    // packet and offers it again later.
    QueueResult<void> pushWithTimeout(const AVPacket* packet, int64_t timeoutMs);
    // The oldest entry, waiting without limit; a null packet marks the end of the stream.
    // A cancelled queue answers Canceled even while it still holds packets.
    QueueResult<AVPacketPtr> pop();

    // Full at maxPackets packets, or when the queued durations exceed maxDurationUs.
    bool isFull() const;
    std::size_t size() const;
    int64_t durationUs() const;

    // Empties the queue and opens it again; wakes every waiter.
    void clear();
    // Makes every waiting and later push and pop fail with Canceled until clear().
    void cancel();

private:
    bool isFullLocked() const;
    QueueResult<void> appendLocked(const AVPacket* packet);

    mutable QMutex m_mutex;        // guards every member below
    QWaitCondition m_notEmpty;     // pop waits here
    QWaitCondition m_notFull;      // the pushes wait here
    bool m_canceled = false;
    std::deque<AVPacketPtr> m_packets; // owned; a null entry marks the end of the stream
    const std::size_t m_maxPackets;
    const int64_t m_maxDurationUs;
    int64_t m_durationUs = 0;      // sum of the queued packets' durations
};
