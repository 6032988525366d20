#pragma once

#include "player/playerevent.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>

// What wakes the player's demuxer thread: the queued commands and two reports.
//
// Threads: any thread posts commands and raises reports; the demuxer thread takes them and
// sleeps on the condition while there is nothing to do.
// Lock order: the mutex is taken alone (never while the player's property or state mutex is
// held).
struct PlayerCommands {
    // Any thread: queues a command, merged with the last one where they add up.
    void post(PlayerEvent event);
    // Any thread: sets a report flag and wakes the demuxer thread.
    void raise(std::atomic<bool>& report);
    // Any thread: wakes the demuxer thread to look at the player's state again.
    void wake();
    // Something for the demuxer thread besides reading (the mutex held).
    bool pendingLocked() const { return !events.isEmpty() || pauseStatusPending || threadingCheckDue; }

    QMutex mutex;              // guards events; the demuxer thread sleeps on condition
    QWaitCondition condition;
    QList<PlayerEvent> events;
    // Commands posted so far, merged ones included (written under the mutex, read anywhere).
    std::atomic<uint64_t> posted{0};
    std::atomic<bool> pauseStatusPending{false}; // a decoder reported a pause change
    std::atomic<bool> threadingCheckDue{false};  // the chain's need for motion vectors changed
};
