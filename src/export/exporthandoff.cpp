/*
 * A release increment and a later acquire load of one counter form an ordering edge the sanitizer
 * can see.
 */
#include "export/exporthandoff.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint64_t> g_exportHandOff{0};
}

void publishToExportTask()
{
    g_exportHandOff.fetch_add(1, std::memory_order_release);
}

void acquireFromExportCaller()
{
    (void)g_exportHandOff.load(std::memory_order_acquire);
}
