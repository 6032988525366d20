/*
 * Exercises PacketQueue: when it reports full by packet count and by total duration, first-in
 * first-out order of cloned packets with a null end-of-stream entry, cancel and clear, push
 * timeouts, cancel waking blocked threads, and a producer and consumer passing packets. Each test
 * builds its own queue and fills it with packets from makeQueuePacket. Blocking calls run on
 * TestThread instances that are joined with a timeout, so a thread left blocked fails the test
 * instead of stalling it.
 */
#include "player/packetqueue.h"

#include "testthread.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A packet with a small payload, its duration in the given time base and a marker in pts.
AVPacketPtr makeQueuePacket(int64_t duration, AVRational timeBase, int64_t marker = 0)
{
    AVPacketPtr packet(av_packet_alloc());
    // av_new_packet gives the packet a 16-byte payload, so its data pointer is non-null; the
    // timeout test relies on that when it checks that a refused packet keeps its data.
    EXPECT_EQ(av_new_packet(packet.get(), 16), 0);
    packet->duration = duration;
    packet->time_base = timeBase;
    // The marker rides in pts so packets can be told apart after a pop.
    packet->pts = marker;
    return packet;
}

// One row: the durations pushed in order, all in one time base, and whether the queue must then
// report full.
struct FullnessCase {
    const char* name;
    std::vector<int64_t> durations;
    AVRational timeBase;
    bool expectFull;
};

TEST(PacketQueue, FullAtTwentyFivePacketsOrMoreThanOneSecond)
{
    // 23 packets of 41667 µs total 958341 µs, so a 24th of 41659 µs brings the sum to exactly
    // 1,000,000 µs while staying under 25 packets.
    std::vector<int64_t> exactSecond(23, 41667);
    exactSecond.push_back(1'000'000 - 23 * 41667);
    std::vector<int64_t> secondAndOne = exactSecond;
    // One microsecond over the second: the same 24 packets now cross the duration bound.
    secondAndOne.back() += 1;
    // Together the rows show that the duration bound is strict (exactly one second is not full),
    // and that unknown durations, a zero time base or negative durations add nothing, which leaves
    // only the 25-packet count: -5 s plus 2 s would sum below zero, yet the queue is full on the 2
    // s alone.
    const std::vector<FullnessCase> cases = {
        {"empty", {}, {1, 1000000}, false},
        {"24 packets of exactly one second", exactSecond, {1, 1000000}, false},
        {"24 packets one microsecond over", secondAndOne, {1, 1000000}, true},
        {"25 short packets", std::vector<int64_t>(25, 1), {1, 1000000}, true},
        {"24 short packets", std::vector<int64_t>(24, 1), {1, 1000000}, false},
        {"one packet longer than a second", {2}, {1, 1}, true},
        {"one packet of exactly a second", {25}, {1, 25}, false},
        {"durations unknown: only the count bounds", std::vector<int64_t>(24, AV_NOPTS_VALUE), {1, 1000000}, false},
        {"zero time base: only the count bounds", std::vector<int64_t>(24, 1'000'000'000), {0, 1}, false},
        {"zero time base, 25 packets", std::vector<int64_t>(25, 1'000'000'000), {0, 1}, true},
        {"negative durations add nothing", {-5'000'000, 2'000'000}, {1, 1000000}, true},
    };
    for (const FullnessCase& c : cases) {
        SCOPED_TRACE(c.name);
        PacketQueue queue;
        for (int64_t duration : c.durations) {
            AVPacketPtr packet = makeQueuePacket(duration, c.timeBase);
            // A zero timeout still succeeds while there is room; the 25th push is made with 24
            // queued, so it also succeeds.
            ASSERT_TRUE(queue.pushWithTimeout(packet.get(), 0));
        }
        EXPECT_EQ(queue.isFull(), c.expectFull);
    }
}

TEST(PacketQueue, KeepsOrderClonesAndPassesEndOfStream)
{
    PacketQueue queue;
    AVPacketPtr first = makeQueuePacket(1, {1, 25}, 100);
    ASSERT_TRUE(queue.push(first.get()));
    // Changing the caller's packet after the push must not reach the queued copy, which still pops
    // with pts 100.
    first->pts = 999; // the queue holds its own clone
    AVPacketPtr second = makeQueuePacket(1, {1, 25}, 200);
    ASSERT_TRUE(queue.push(second.get()));
    ASSERT_TRUE(queue.push(nullptr));
    // Two packets of 1/25 s are 40000 µs each; the null end-of-stream entry adds no duration.
    EXPECT_EQ(queue.durationUs(), 80000);

    QueueResult<AVPacketPtr> a = queue.pop();
    ASSERT_TRUE(a && *a);
    EXPECT_EQ((*a)->pts, 100);
    EXPECT_EQ((*a)->data[0], first->data[0]); // shares the demuxer's buffer
    QueueResult<AVPacketPtr> b = queue.pop();
    ASSERT_TRUE(b && *b);
    EXPECT_EQ((*b)->pts, 200);
    // The pushed nullptr comes back as a successful pop that holds a null packet, which is how a
    // consumer sees end of stream.
    QueueResult<AVPacketPtr> end = queue.pop();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->get(), nullptr);
    // Once every entry is popped, duration and size are back to zero.
    EXPECT_EQ(queue.durationUs(), 0);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(PacketQueue, CancelRefusesUntilClearReopens)
{
    PacketQueue queue;
    // 25 packets reach the count bound, so the queue is full when it is canceled.
    for (int i = 0; i < 25; ++i) {
        AVPacketPtr packet = makeQueuePacket(1, {1, 1000}, i);
        ASSERT_TRUE(queue.push(packet.get()));
    }
    queue.cancel();
    QueueResult<AVPacketPtr> popped = queue.pop();
    ASSERT_FALSE(popped);
    EXPECT_EQ(popped.error(), QueueError::Canceled); // even though packets are queued
    AVPacketPtr packet = makeQueuePacket(1, {1, 1000});
    QueueResult<void> pushed = queue.push(packet.get());
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error(), QueueError::Canceled);

    // Clear does two things: it empties the queue and lifts the cancel, since a push and a pop
    // succeed right after it.
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue.durationUs(), 0);
    EXPECT_FALSE(queue.isFull());
    ASSERT_TRUE(queue.push(packet.get()));
    ASSERT_TRUE(queue.pop());
}

TEST(PacketQueue, PushTimesOutOnlyWhileFull)
{
    // A count bound of two packets; the packets are 1 ms each, so only the count decides here.
    PacketQueue queue(2, 1'000'000);
    AVPacketPtr packet = makeQueuePacket(1, {1, 1000});
    ASSERT_TRUE(queue.pushWithTimeout(packet.get(), 0)); // room: a spent deadline does not refuse
    ASSERT_TRUE(queue.pushWithTimeout(packet.get(), 0));
    // With the queue full, this push waits about 20 ms for room and then fails with Timeout rather
    // than taking the packet.
    QueueResult<void> late = queue.pushWithTimeout(packet.get(), 20);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), QueueError::Timeout);
    EXPECT_NE(packet->data, nullptr); // the caller still owns its packet
    EXPECT_EQ(queue.size(), 2u);
}

TEST(PacketQueue, CancelWakesEveryBlockedThreadAtOnce)
{
    // Holding one packet against a bound of one, every further push on this queue blocks; every
    // pop on the empty queue blocks too.
    PacketQueue full(1, 1'000'000);
    AVPacketPtr packet = makeQueuePacket(1, {1, 1000});
    ASSERT_TRUE(full.push(packet.get()));
    PacketQueue empty;
    std::atomic<int> canceled{0};
    std::vector<std::unique_ptr<TestThread>> threads;
    // Three pushers and three poppers. All six must end with Canceled, and the atomic counter is
    // needed because they finish concurrently.
    for (int i = 0; i < 3; ++i) {
        threads.push_back(std::make_unique<TestThread>([&] {
            AVPacketPtr own = makeQueuePacket(1, {1, 1000});
            const QueueResult<void> result = full.push(own.get());
            if (!result && result.error() == QueueError::Canceled)
                ++canceled;
        }));
        threads.push_back(std::make_unique<TestThread>([&] {
            const QueueResult<AVPacketPtr> result = empty.pop();
            if (!result && result.error() == QueueError::Canceled)
                ++canceled;
        }));
    }
    QThread::msleep(20); // let them block; the result does not depend on it
    full.cancel();
    empty.cancel();
    // A five-second join bound turns a thread that stayed blocked into a failure.
    for (auto& thread : threads)
        ASSERT_TRUE(thread->join(5000));
    EXPECT_EQ(canceled, 6);
}

TEST(PacketQueue, ProducerAndConsumerPassEveryPacketInOrder)
{
    PacketQueue queue;
    // 400 packets far exceed the default 25-packet bound, so the producer has to wait for the
    // consumer over and over.
    constexpr int kCount = 400;
    std::vector<int64_t> received;
    TestThread consumer([&] {
        for (;;) {
            QueueResult<AVPacketPtr> packet = queue.pop();
            // The consumer stops on an error or on the null end-of-stream packet.
            if (!packet || !*packet)
                return;
            received.push_back((*packet)->pts);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        AVPacketPtr packet = makeQueuePacket(1, {1, 100}, i);
        for (;;) {
            // Short timeouts are retried until there is room; any failure other than Timeout ends
            // the test.
            const QueueResult<void> pushed = queue.pushWithTimeout(packet.get(), 10);
            if (pushed)
                break;
            ASSERT_EQ(pushed.error(), QueueError::Timeout);
        }
    }
    // The null packet ends the consumer's loop. received is read only after the join, so it needs
    // no lock.
    ASSERT_TRUE(queue.push(nullptr));
    ASSERT_TRUE(consumer.join(10000));
    ASSERT_EQ(received.size(), static_cast<size_t>(kCount));
    // The pts markers prove that every packet arrived exactly once, in the order it was pushed.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(received[static_cast<size_t>(i)], i);
}

} // namespace
