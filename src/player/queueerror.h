#pragma once

#include <expected>

// Why a blocking queue operation of the player's threads gave no result.
enum class QueueError {
    Canceled = 0, // the queue was cancelled (flush or stop); waiters give up at once
    Timeout = 1,  // the deadline passed, or the requested history slot is empty
};

template <typename T>
using QueueResult = std::expected<T, QueueError>;

// Time-outs are in milliseconds; this value waits without limit.
inline constexpr long long kQueueNoTimeout = 9223372036854775807LL;
