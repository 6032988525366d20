/*
 * Bounded FIFO of cloned packets between a demuxing producer and a decoding consumer: push blocks
 * while the queue holds too many packets or too much duration, and pop blocks while it is empty.
 * The queued duration is added when a packet is appended and taken back, by the same computation,
 * when it is popped. Cancel wakes both sides and makes every push and pop refuse, even with
 * packets still queued, until clear empties the queue and lifts the cancellation.
 */
#include "player/packetqueue.h"

#include "player/conditionwait.h"
#include "player/playbackmath.h"

#include <QDeadlineTimer>

#include <new>

namespace {

QDeadlineTimer packetQueueDeadline(int64_t timeoutMs)
{
    // kQueueNoTimeout waits without end; any other value is a deadline in milliseconds from now.
    if (timeoutMs == kQueueNoTimeout)
        return QDeadlineTimer(QDeadlineTimer::Forever);
    return QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
}

int64_t queuedDurationUs(const AVPacket* packet)
{
    return packet ? playbackmath::packetDurationUs(packet->duration, packet->time_base) : 0;
}

} // namespace

PacketQueue::PacketQueue(std::size_t maxPackets, int64_t maxDurationUs)
    : m_maxPackets(maxPackets)
    , m_maxDurationUs(maxDurationUs)
{
}

PacketQueue::~PacketQueue() = default;

QueueResult<void> PacketQueue::push(const AVPacket* packet)
{
    return pushWithTimeout(packet, kQueueNoTimeout);
}

QueueResult<void> PacketQueue::pushWithTimeout(const AVPacket* packet, int64_t timeoutMs)
{
    const QDeadlineTimer deadline = packetQueueDeadline(timeoutMs);
    QMutexLocker locker(&m_mutex);
    // Rechecked after each wake, since a wake does not guarantee room.
    while (!m_canceled && isFullLocked() && !deadline.hasExpired())
        waitOnCondition(m_notFull, m_mutex, deadline);
    // A cancelled queue refuses first; a deadline only refuses while there is still no room.
    if (m_canceled)
        return std::unexpected(QueueError::Canceled);
    if (isFullLocked())
        return std::unexpected(QueueError::Timeout);
    return appendLocked(packet);
}

QueueResult<void> PacketQueue::appendLocked(const AVPacket* packet)
{
    AVPacketPtr entry;
    if (packet) {
        // The queue owns its own reference; a null packet is queued as an empty entry with zero
        // duration.
        entry.reset(av_packet_clone(packet));
        if (!entry)
            throw std::bad_alloc();
    }
    m_durationUs += queuedDurationUs(entry.get());
    m_packets.push_back(std::move(entry));
    m_notEmpty.wakeOne();
    return {};
}

QueueResult<AVPacketPtr> PacketQueue::pop()
{
    QMutexLocker locker(&m_mutex);
    while (!m_canceled && m_packets.empty())
        waitOnCondition(m_notEmpty, m_mutex);
    if (m_canceled)
        return std::unexpected(QueueError::Canceled);
    AVPacketPtr packet = std::move(m_packets.front());
    m_packets.pop_front();
    m_durationUs -= queuedDurationUs(packet.get());
    m_notFull.wakeOne();
    return packet;
}

bool PacketQueue::isFull() const
{
    QMutexLocker locker(&m_mutex);
    return isFullLocked();
}

bool PacketQueue::isFullLocked() const
{
    // Full by count, or by duration strictly over the limit: with a 2 s limit, exactly 2 s queued
    // still accepts one more.
    return m_packets.size() >= m_maxPackets || m_durationUs > m_maxDurationUs;
}

std::size_t PacketQueue::size() const
{
    QMutexLocker locker(&m_mutex);
    return m_packets.size();
}

int64_t PacketQueue::durationUs() const
{
    QMutexLocker locker(&m_mutex);
    return m_durationUs;
}

void PacketQueue::clear()
{
    QMutexLocker locker(&m_mutex);
    // Clear also ends a cancellation, so the queue is usable again afterwards.
    m_canceled = false;
    std::deque<AVPacketPtr>().swap(m_packets); // frees the packets and the storage
    m_durationUs = 0;
    m_notEmpty.wakeAll();
    m_notFull.wakeAll();
}

void PacketQueue::cancel()
{
    QMutexLocker locker(&m_mutex);
    m_canceled = true;
    m_notEmpty.wakeAll();
    m_notFull.wakeAll();
}
