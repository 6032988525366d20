#include "player/avframequeue.h"

#include "testthread.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A tiny grey frame whose pts carries a marker.
AVFramePtr makeQueueFrame(int64_t marker)
{
    AVFramePtr frame;
    frame.allocate();
    frame->format = AV_PIX_FMT_GRAY8;
    frame->width = 2;
    frame->height = 2;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    frame->pts = marker;
    return frame;
}

QueueResult<void> pushMarker(AVFrameQueue& queue, int64_t marker, int seekTarget = 0, bool historyOnly = false, int samePts = 0)
{
    AVFramePtr frame = makeQueueFrame(marker);
    return queue.push(frame, seekTarget, historyOnly, samePts);
}

int64_t popMarker(AVFrameQueue& queue)
{
    AVFrameQueue::Locker locker = queue.lock();
    QueueResult<QueuedFrame> frame = queue.pop(locker, 0);
    return frame && frame->frame ? frame->frame->pts : -1;
}

int64_t previousMarker(const AVFrameQueue& queue, int n)
{
    QueueResult<QueuedFrame> frame = queue.previous(n);
    return frame ? frame->frame->pts : -1;
}

TEST(AVFrameQueue, PeekLeavesFramePopTakesItAndMovesIt)
{
    AVFrameQueue queue;
    AVFramePtr frame = makeQueueFrame(7);
    ASSERT_TRUE(queue.push(frame, 1, false, 2));
    EXPECT_FALSE(frame); // moved, not copied
    AVFrameQueue::Locker locker = queue.lock();
    QueueResult<QueuedFrame*> peeked = queue.peek(locker, 0);
    ASSERT_TRUE(peeked);
    EXPECT_EQ((*peeked)->frame->pts, 7);
    EXPECT_EQ((*peeked)->seekTarget, 1);
    QueueResult<QueuedFrame> popped = queue.pop(locker, 0);
    ASSERT_TRUE(popped);
    EXPECT_EQ(popped->frame->pts, 7);
    EXPECT_EQ(popped->samePtsCount, 2);
    QueueResult<QueuedFrame> none = queue.pop(locker, 10);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), QueueError::Timeout);
}

TEST(AVFrameQueue, HistoryRemembersTheFramesTakenOut)
{
    AVFrameQueue queue;
    ASSERT_TRUE(pushMarker(queue, 1));
    EXPECT_EQ(popMarker(queue), 1);
    EXPECT_EQ(previousMarker(queue, 1), -1); // a single pop leaves no previous frame
    ASSERT_TRUE(pushMarker(queue, 2));
    ASSERT_TRUE(pushMarker(queue, 3));
    EXPECT_EQ(popMarker(queue), 2);
    EXPECT_EQ(popMarker(queue), 3);
    EXPECT_EQ(previousMarker(queue, 1), 2);
    EXPECT_EQ(previousMarker(queue, 2), 1);
    for (int n : {0, 3, -1})
        EXPECT_EQ(queue.previous(n).error(), QueueError::Timeout);

    queue.clear(); // a flush also forgets the history
    ASSERT_TRUE(pushMarker(queue, 4));
    EXPECT_EQ(popMarker(queue), 4);
    EXPECT_EQ(previousMarker(queue, 1), -1);
}

TEST(AVFrameQueue, HistoryOnlyFramesPrecedeASeekTarget)
{
    AVFrameQueue queue(1);
    AVFramePtr before = makeQueueFrame(10);
    ASSERT_TRUE(queue.push(before, 0, true, 0));
    EXPECT_TRUE(before); // the caller keeps its frame
    ASSERT_TRUE(pushMarker(queue, 11, 0, true, 1));
    EXPECT_EQ(queue.size(), 0u);
    {
        AVFrameQueue::Locker locker = queue.lock();
        EXPECT_EQ(queue.peek(locker, 10).error(), QueueError::Timeout); // nothing to display
    }
    ASSERT_TRUE(pushMarker(queue, 12, 1)); // capacity 1 is still free
    EXPECT_EQ(popMarker(queue), 12);
    QueueResult<QueuedFrame> previous = queue.previous(1);
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->frame->pts, 11);
    EXPECT_EQ(previous->samePtsCount, 1);
    EXPECT_EQ(previousMarker(queue, 2), 10);
}

TEST(AVFrameQueue, PushWaitsForRoomAndCancelWakesBothSides)
{
    AVFrameQueue queue;
    ASSERT_TRUE(pushMarker(queue, 1));
    ASSERT_TRUE(pushMarker(queue, 2));
    std::atomic<bool> pushed{false};
    TestThread producer([&] { pushed = pushMarker(queue, 3).has_value(); });
    EXPECT_EQ(popMarker(queue), 1);
    ASSERT_TRUE(producer.join(5000));
    EXPECT_TRUE(pushed);
    EXPECT_EQ(queue.size(), 2u);

    std::atomic<int> canceled{0};
    TestThread blockedProducer([&] {
        AVFramePtr frame = makeQueueFrame(4);
        const QueueResult<void> result = queue.push(frame, 0, false, 0);
        if (!result && result.error() == QueueError::Canceled && frame)
            ++canceled; // refused, and the frame stays with its caller
    });
    AVFrameQueue empty;
    TestThread blockedConsumer([&] {
        AVFrameQueue::Locker locker = empty.lock();
        const QueueResult<QueuedFrame> result = empty.pop(locker, kQueueNoTimeout);
        if (!result && result.error() == QueueError::Canceled)
            ++canceled;
    });
    QThread::msleep(20);
    queue.cancel();
    empty.cancel();
    ASSERT_TRUE(blockedProducer.join(5000));
    ASSERT_TRUE(blockedConsumer.join(5000));
    EXPECT_EQ(canceled, 2);
    AVFrameQueue::Locker locker = queue.lock();
    EXPECT_EQ(queue.peek(locker, 0).error(), QueueError::Canceled); // even with frames queued
}

// A flush cancels the queue and the display thread clears it again, possibly before the
// decoder blocked in a push has woken: that push must still fail, or a frame decoded before
// the flush would be shown after it (and, paused, would hide the seek target queued behind).
TEST(AVFrameQueue, APushThatACancelOvertookFailsEvenWhenTheQueueWasClearedMeanwhile)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        AVFrameQueue queue;
        ASSERT_TRUE(pushMarker(queue, 1));
        ASSERT_TRUE(pushMarker(queue, 2));
        std::atomic<bool> started{false};
        std::atomic<int> outcome{-1}; // 0 pushed, 1 cancelled
        TestThread producer([&] {
            started = true;
            outcome = pushMarker(queue, 3).has_value() ? 0 : 1;
        });
        while (!started)
            QThread::yieldCurrentThread();
        QThread::msleep(20); // blocked: the queue is full
        queue.cancel();
        queue.clear();
        ASSERT_TRUE(producer.join(5000));
        EXPECT_EQ(outcome, 1);
        EXPECT_EQ(queue.size(), 0u);
    }

    // The decoder reads the count before it checks for a pending flush; a flush after that
    // check refuses its pushes, history included, though the queue is open and empty again.
    AVFrameQueue queue;
    const uint64_t seen = queue.cancelCount();
    queue.cancel();
    queue.clear();
    for (bool historyOnly : {false, true}) {
        AVFramePtr frame = makeQueueFrame(5);
        const QueueResult<void> late = queue.push(frame, 0, historyOnly, 0, seen);
        ASSERT_FALSE(late);
        EXPECT_EQ(late.error(), QueueError::Canceled);
        EXPECT_TRUE(frame); // still the caller's
    }
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue.previous(1).error(), QueueError::Timeout);
    ASSERT_TRUE(pushMarker(queue, 6)); // a count read after the flush pushes as usual
    EXPECT_EQ(queue.size(), 1u);
}

} // namespace
