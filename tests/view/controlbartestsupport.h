#pragma once

// A real player for the control-bar tests, and a way to wait until it has handled every
// command sent so far.
#include "fixtures.h"
#include "playersettle.h"
#include "utils/picturedata.h"
#include "player/packetindex.h"
#include "player/player.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>

namespace controlbartest {

using playertest::handled;

// Waits until the demuxer thread has handled everything posted so far and the signals it
// emitted have arrived.
inline void settle(Player& player)
{
    ASSERT_TRUE(playertest::settled(player));
}

// The frame of the last seek-to-frame command the player carried out (-1 before any).
inline int64_t lastSeekFrame(Player& player)
{
    return PlayerPrivate::get(&player)->counters.lastSeekFrame.load();
}

// A player whose packet index holds the 100 frames of the indexed clip: frame range 0 ... 99.
struct IndexedPlayer {
    PacketIndex index;
    Player player{&index};

    // Loads the clip in the player and waits for its index: the player follows only the parse
    // its own load asked for.
    void load()
    {
        const QString clip = fixtures::path(fixtures::Media::IndexedH264);
        ASSERT_FALSE(clip.isEmpty());
        player.setUrl(clip);
        player.load(0, -1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.lastFrame() == 99u; }, 20000));
        ASSERT_EQ(player.firstFrame(), 0u);
        ASSERT_EQ(player.lastFrame(), 99u);
    }

    // Opens the clip in the playback engine itself (decoding, not only indexing) and waits
    // until it rests paused on a picture.
    void open()
    {
        const QString clip = fixtures::path(fixtures::Media::IndexedH264);
        ASSERT_FALSE(clip.isEmpty());
        player.setUrl(clip);
        player.load(0, -1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED && player.currentPicture(); },
            20000));
        ASSERT_EQ(player.lastFrame(), 99u);
    }

    // Whether the player comes to rest on frame n: its property, its picture and the picture's
    // pixels agree.
    bool showsFrame(int64_t n)
    {
        return QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = player.currentPicture();
                return player.frameNumber() == static_cast<uint64_t>(n) && picture && picture->frameNumber == n &&
                       fixtures::readFrameIndex(picture->source.get()) == n;
            },
            10000);
    }
};

} // namespace controlbartest
