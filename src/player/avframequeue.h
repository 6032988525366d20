#pragma once

#include "utils/avframeptr.h"
#include "player/queueerror.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// One decoded frame on its way from the video decoder to the display thread.
struct QueuedFrame {
    AVFramePtr frame;
    int seekTarget = 0;   // 1: the frame that reached a seek target (shown even while paused)
    int samePtsCount = 0; // rank among consecutive frames with the same timestamp
};

// Two-frame queue between the video decoder (producer) and the display thread (consumer).
// It also remembers the last three frames taken out (or handed in as history only), which
// the display thread feeds to filters that need preceding pictures.
//
// Threads: peek and pop are called with the locker from lock() held (the consumer keeps the
// lock from a peek to the pop that follows); every other operation takes the mutex itself
// and must be called without it. Lock order: a decoder's or the display thread's own mutex
// may be held while this mutex is taken, never the reverse.
class AVFrameQueue
{
public:
    using Locker = QMutexLocker<QMutex>;

    explicit AVFrameQueue(std::size_t capacity = 2);
    ~AVFrameQueue();
    AVFrameQueue(const AVFrameQueue&) = delete;
    AVFrameQueue& operator=(const AVFrameQueue&) = delete;

    Locker lock();
    // The oldest waiting frame, left queued; valid while the lock is held.
    QueueResult<QueuedFrame*> peek(Locker& locker, int64_t timeoutMs);
    // Removes the oldest waiting frame and remembers a reference to it as history 0.
    QueueResult<QueuedFrame> pop(Locker& locker, int64_t timeoutMs);

    // historyOnly: remembers a new reference as history 0, never waits, never wakes the
    // consumer, and the caller keeps its frame. Otherwise waits without limit for room and
    // moves the frame out of the caller's holder (on Canceled the caller keeps it).
    // A push fails with Canceled when the queue has been cancelled since cancelCount() read
    // `cancelsSeen` (by default: since the push began), even if it was cleared again since:
    // a producer that read the count before it checked for a pending flush can never slip
    // a frame from before the flush into the reopened queue.
    QueueResult<void> push(AVFramePtr& frame, int seekTarget, bool historyOnly, int samePtsCount,
                           std::optional<uint64_t> cancelsSeen = std::nullopt);
    // How many times the queue has been cancelled.
    uint64_t cancelCount() const;
    // n = 1: the frame before the last one taken out; n = 2: the one before that.
    QueueResult<QueuedFrame> previous(int n) const;

    std::size_t size() const;
    // Empties the queue and the history and opens the queue again; wakes every waiter.
    void clear();
    // Makes every waiting and later push, peek and pop fail with Canceled until clear().
    void cancel();

private:
    bool waitForFrame(int64_t timeoutMs);
    void rememberLocked(const QueuedFrame& frame);

    mutable QMutex m_mutex;    // guards every member below
    QWaitCondition m_notEmpty; // peek and pop wait here
    QWaitCondition m_notFull;  // push waits here
    bool m_canceled = false;
    uint64_t m_cancels = 0; // how many times cancel() ran; tells a waiting push it was cancelled
    std::deque<QueuedFrame> m_frames;     // waiting for display, oldest first
    std::array<QueuedFrame, 3> m_history; // 0: last taken out, 1: the one before, 2: before that
    const std::size_t m_capacity;
};
