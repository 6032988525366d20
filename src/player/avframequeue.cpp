/*
 * Passes decoded frames through a bounded deque and a three-slot history, all guarded by one
 * mutex. Two conditions pair the sides: pop wakes one producer waiting in push, and push wakes one
 * consumer waiting in peek or pop. cancel() fails every waiter and later call and raises a running
 * count. clear() reopens the queue without lowering that count, so a push that began before a
 * cancel still fails after the reopening.
 */
#include "player/avframequeue.h"

#include "player/conditionwait.h"

#include <QDeadlineTimer>

namespace {

QDeadlineTimer frameQueueDeadline(int64_t timeoutMs)
{
    // kQueueNoTimeout waits with no deadline; any other value is a precise millisecond deadline.
    if (timeoutMs == kQueueNoTimeout)
        return QDeadlineTimer(QDeadlineTimer::Forever);
    return QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
}

} // namespace

AVFrameQueue::AVFrameQueue(std::size_t capacity)
    : m_capacity(capacity)
{
}

AVFrameQueue::~AVFrameQueue() = default;

AVFrameQueue::Locker AVFrameQueue::lock()
{
    return Locker(&m_mutex);
}

// Called with the mutex held; true when a frame is waiting and the queue is open.
bool AVFrameQueue::waitForFrame(int64_t timeoutMs)
{
    const QDeadlineTimer deadline = frameQueueDeadline(timeoutMs);
    // The loop absorbs spurious wakeups and retries until a frame, a cancel or the deadline. The
    // result is judged on the state alone, so a frame that arrives just as the deadline passes is
    // still returned.
    while (!m_canceled && m_frames.empty() && !deadline.hasExpired())
        waitOnCondition(m_notEmpty, m_mutex, deadline);
    return !m_canceled && !m_frames.empty();
}

QueueResult<QueuedFrame*> AVFrameQueue::peek(Locker& locker, int64_t timeoutMs)
{
    Q_ASSERT(locker.isLocked() && locker.mutex() == &m_mutex);
    if (!waitForFrame(timeoutMs))
        return std::unexpected(m_canceled ? QueueError::Canceled : QueueError::Timeout);
    return &m_frames.front();
}

QueueResult<QueuedFrame> AVFrameQueue::pop(Locker& locker, int64_t timeoutMs)
{
    Q_ASSERT(locker.isLocked() && locker.mutex() == &m_mutex);
    if (!waitForFrame(timeoutMs))
        return std::unexpected(m_canceled ? QueueError::Canceled : QueueError::Timeout);
    QueuedFrame frame = std::move(m_frames.front());
    m_frames.pop_front();
    // The frame taken out becomes history 0 and the oldest history slot is dropped.
    rememberLocked(frame);
    m_notFull.wakeOne();
    return frame;
}

void AVFrameQueue::rememberLocked(const QueuedFrame& frame)
{
    m_history[2] = std::move(m_history[1]);
    m_history[1] = std::move(m_history[0]);
    m_history[0] = frame; // a new reference to the same pictures
}

QueueResult<void> AVFrameQueue::push(AVFramePtr& frame, int seekTarget, bool historyOnly, int samePtsCount,
                                     std::optional<uint64_t> cancelsSeen)
{
    QMutexLocker locker(&m_mutex);
    // A cancel since then (even during the wait, with the queue cleared and so reopened before
    // this thread woke) refuses the push: the frame predates the flush that cancelled it.
    const uint64_t cancels = cancelsSeen.value_or(m_cancels);
    if (historyOnly) {
        if (m_cancels != cancels)
            return std::unexpected(QueueError::Canceled);
        rememberLocked(QueuedFrame{frame, seekTarget, samePtsCount});
        return {};
    }
    // Comparing the count as well as the flag makes a cancel that was followed by clear() during
    // the wait still end the wait. For example, a producer with count 4 waits, a flush cancels
    // (count 5) and clears, and the push returns Canceled instead of queuing a stale frame.
    while (!m_canceled && m_cancels == cancels && m_frames.size() >= m_capacity)
        waitOnCondition(m_notFull, m_mutex);
    if (m_canceled || m_cancels != cancels)
        return std::unexpected(QueueError::Canceled);
    m_frames.push_back(QueuedFrame{std::move(frame), seekTarget, samePtsCount});
    m_notEmpty.wakeOne();
    return {};
}

QueueResult<QueuedFrame> AVFrameQueue::previous(int n) const
{
    QMutexLocker locker(&m_mutex);
    // Only slots 1 and 2 are reachable here, and history 0 is not. Any other n, like an empty
    // slot, reports Timeout.
    if (n != 1 && n != 2)
        return std::unexpected(QueueError::Timeout);
    const QueuedFrame& slot = m_history[static_cast<std::size_t>(n)];
    if (!slot.frame)
        return std::unexpected(QueueError::Timeout);
    return slot;
}

uint64_t AVFrameQueue::cancelCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_cancels;
}

std::size_t AVFrameQueue::size() const
{
    QMutexLocker locker(&m_mutex);
    return m_frames.size();
}

void AVFrameQueue::clear()
{
    QMutexLocker locker(&m_mutex);
    m_canceled = false;
    // Swapping with an empty deque also releases the deque's storage. m_cancels is deliberately
    // left as it is, since push compares against it.
    std::deque<QueuedFrame>().swap(m_frames);
    m_history = {};
    m_notEmpty.wakeAll();
    m_notFull.wakeAll();
}

void AVFrameQueue::cancel()
{
    QMutexLocker locker(&m_mutex);
    m_canceled = true;
    // The count only grows, so any push that read an earlier value fails from now on.
    ++m_cancels;
    m_notEmpty.wakeAll();
    m_notFull.wakeAll();
}
