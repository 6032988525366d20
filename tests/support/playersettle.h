#pragma once

// Waiting for the player's demuxer thread by its counter of handled commands.
#include "player/player.h"
#include "player/playerprivate.h"

#include <QCoreApplication>
#include <QTest>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace playertest {

// Whether the demuxer thread has carried out every command posted so far, and the signals it
// emitted meanwhile have arrived.
[[nodiscard]] inline bool settled(Player& player, int timeoutMs = 10000)
{
    PlayerPrivate* d = PlayerPrivate::get(&player);
    const uint64_t posted = d->commands.posted.load();
    if (!QTest::qWaitFor([&] { return d->counters.commandsHandled.load(std::memory_order_acquire) >= posted; }, timeoutMs))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// How many commands of one kind (SeekFrameEvent, say) the demuxer thread has carried out; a
// command merged into a queued one of its kind is carried out with it.
template <typename Kind>
uint64_t handled(Player& player)
{
    const std::size_t kind = PlayerEvent(std::in_place_type<Kind>).index();
    return PlayerPrivate::get(&player)->counters.handledByKind[kind].load();
}

// How many commands of every kind the demuxer thread has carried out.
inline uint64_t handledAll(Player& player)
{
    uint64_t sum = 0;
    for (const auto& count : PlayerPrivate::get(&player)->counters.handledByKind)
        sum += count.load();
    return sum;
}

// A bounded window for tests whose point is that nothing more happens: true when, over `ms`,
// the demuxer thread read no packet, began no seek, sent no end of input and carried out no
// command.
[[nodiscard]] inline bool staysQuiet(Player& player, int ms)
{
    const PlayerPrivate::DemuxCounters& c = PlayerPrivate::get(&player)->counters;
    const auto snapshot = [&] {
        return std::array<uint64_t, 4>{c.reads.load(), c.seeks.load(), c.endsSent.load(), handledAll(player)};
    };
    const std::array<uint64_t, 4> before = snapshot();
    QTest::qWait(ms);
    return snapshot() == before;
}

} // namespace playertest
