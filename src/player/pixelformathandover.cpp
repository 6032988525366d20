/*
 * Hands a new pixel format from the display thread to the GUI thread and holds the display thread
 * until the GUI side has handled it or the wait is given up. The format and the answered flag live
 * under one mutex; handlers and posting run outside it.
 */
#include "player/pixelformathandover.h"

#include "player/conditionwait.h"

#include <QDeadlineTimer>

#include <utility>

bool PixelFormatHandover::request(int format, const std::function<void()>& post, const std::function<bool()>& abandoned)
{
    {
        QMutexLocker locker(&m_mutex);
        m_pending = format;
        m_answered = false;
    }
    // Posting runs without the mutex held, so an answer() that runs at once on this thread can
    // still take the non-recursive mutex.
    post();
    QMutexLocker locker(&m_mutex);
    // The bound lets the waiter look at abandoned() again: nothing wakes it when that turns.
    while (!m_answered && !abandoned())
        waitOnCondition(m_answeredCondition, m_mutex, QDeadlineTimer(20));
    // Withdrawing the format makes a later answer() find nothing and return without running its
    // handler.
    if (!m_answered)
        m_pending.reset();
    return m_answered;
}

void PixelFormatHandover::answer(const std::function<void(int format)>& handler)
{
    std::optional<int> format;
    {
        QMutexLocker locker(&m_mutex);
        format = std::exchange(m_pending, std::nullopt);
    }
    if (!format)
        return;
    // The handler runs unlocked, so it may call pending() or take long without blocking request().
    handler(*format);
    QMutexLocker locker(&m_mutex);
    m_answered = true;
    m_answeredCondition.wakeAll();
}

bool PixelFormatHandover::pending() const
{
    QMutexLocker locker(&m_mutex);
    return m_pending.has_value();
}
