/*
 * A release increment and an acquire load on one shared counter order each pool-task hand-off.
 */
#include "base/taskhandoff.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint64_t> g_poolHandOff{0};
}

void publishToPoolTask()
{
    g_poolHandOff.fetch_add(1, std::memory_order_release);
}

void acquireFromPoolCaller()
{
    (void)g_poolHandOff.load(std::memory_order_acquire);
}
