/*
 * Each call takes the mutex and wakes one waiter, so the demuxer thread's check of pendingLocked
 * and its sleep cannot miss a post or a report.
 */
#include "player/playercommands.h"

void PlayerCommands::post(PlayerEvent event)
{
    QMutexLocker locker(&mutex);
    posted.fetch_add(1, std::memory_order_relaxed);
    if (!mergePlayerEvent(events, event))
        events.append(std::move(event));
    condition.wakeOne();
}

void PlayerCommands::raise(std::atomic<bool>& report)
{
    QMutexLocker locker(&mutex);
    report = true;
    condition.wakeOne();
}

void PlayerCommands::wake()
{
    QMutexLocker locker(&mutex);
    condition.wakeOne();
}
