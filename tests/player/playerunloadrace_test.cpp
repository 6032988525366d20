#include "player/packetindex.h"
#include "player/player.h"

#include "fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// An unload that overtakes the index: the player's load asks the index for a parse from the
// demuxer thread, and the index starts it later on its own thread. An unload in between must
// leave nothing loaded: neither the parse nor its reports may land after it.

namespace {

// What the demuxer thread announces, heard on that thread itself (no event loop needed),
// and a hold of that thread at the end of its next open.
class DemuxerWatch
{
public:
    explicit DemuxerWatch(Player& player)
    {
        QObject::connect(
            &player, &Player::loadingStateChanged, &m_context,
            [this](Player::LoadingState state) {
                std::lock_guard lock(m_mutex);
                m_loading.push_back(state);
                m_changed.notify_all();
            },
            Qt::DirectConnection);
        QObject::connect(
            &player, &Player::volumeChanged, &m_context,
            [this](float volume) {
                std::lock_guard lock(m_mutex);
                m_volume = volume;
                m_changed.notify_all();
            },
            Qt::DirectConnection);
        // The duration is announced once the open has asked the index for its parse.
        QObject::connect(
            &player, &Player::durationChanged, &m_context,
            [this] {
                std::unique_lock lock(m_mutex);
                if (!m_holdOpen)
                    return;
                m_openHeld = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_holdOpen; });
            },
            Qt::DirectConnection);
    }
    ~DemuxerWatch() { releaseOpen(); }

    std::vector<Player::LoadingState> loading() const
    {
        std::lock_guard lock(m_mutex);
        return m_loading;
    }

    // Waits, without running this thread's events, until the loading states announced so far
    // are these.
    bool waitForLoading(const std::vector<Player::LoadingState>& expected)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kLimit, [&] { return m_loading == expected; });
    }

    void holdNextOpen()
    {
        std::lock_guard lock(m_mutex);
        m_holdOpen = true;
    }
    bool waitUntilOpenHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kLimit, [this] { return m_openHeld; });
    }
    void releaseOpen()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdOpen = false;
        }
        m_changed.notify_all();
    }

    // Queues a command behind everything queued so far and waits until the demuxer thread has
    // handled it, then runs this thread's events: what those post is handled by the next call.
    bool settle(Player& player)
    {
        const float marker = m_nextMarker;
        m_nextMarker += 0.01f;
        player.setVolume(marker);
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, kLimit, [&] { return m_volume == marker; }))
                return false;
        }
        QCoreApplication::processEvents();
        return true;
    }

private:
    static constexpr std::chrono::seconds kLimit{20};
    QObject m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Player::LoadingState> m_loading; // guarded by m_mutex
    float m_volume = -1.0f;                      // guarded by m_mutex
    bool m_holdOpen = false;                     // guarded by m_mutex
    bool m_openHeld = false;                     // guarded by m_mutex
    float m_nextMarker = 0.11f;                  // this thread only
};

const std::vector<Player::LoadingState> kLoadedThenUnloaded = {Player::LOADING, Player::UNLOADED};

TEST(PlayerUnloadRace, AnUnloadBeforeTheIndexStartsItsParseLeavesNothingLoaded)
{
    PacketIndex index;
    Player player(&index);
    DemuxerWatch demuxer(player);
    QSignalSpy indexStates(&index, &AsyncModel::stateChanged);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    player.load(0, -1);
    player.unload();
    // Both are handled before this thread has run the index's queued start of the parse.
    ASSERT_TRUE(demuxer.waitForLoading(kLoadedThenUnloaded));
    ASSERT_TRUE(demuxer.settle(player));
    ASSERT_TRUE(demuxer.settle(player));

    EXPECT_EQ(demuxer.loading(), kLoadedThenUnloaded);
    EXPECT_EQ(player.loadingState(), Player::UNLOADED);
    for (const QList<QVariant>& state : indexStates)
        EXPECT_EQ(state.at(0).value<AsyncModel::State>(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(index.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(index.url().isEmpty());
}

TEST(PlayerUnloadRace, IndexReportsOfAParseStartedBeforeTheUnloadChangeNothing)
{
    PacketIndex index;
    Player player(&index);
    DemuxerWatch demuxer(player);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    demuxer.holdNextOpen();
    player.load(0, -1);
    // The demuxer thread has asked for the parse and is held there; the unload waits behind
    // it while the index starts the parse and reports it.
    ASSERT_TRUE(demuxer.waitUntilOpenHeld());
    player.unload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return index.state() != AsyncModel::UNINITIALIZED; }, 20000));
    demuxer.releaseOpen();
    ASSERT_TRUE(demuxer.waitForLoading(kLoadedThenUnloaded));
    ASSERT_TRUE(demuxer.settle(player));
    ASSERT_TRUE(demuxer.settle(player));

    EXPECT_EQ(demuxer.loading(), kLoadedThenUnloaded);
    EXPECT_EQ(player.loadingState(), Player::UNLOADED);
    // The unloaded media's parse is abandoned, as a close of the file abandons it.
    EXPECT_EQ(index.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(index.url().isEmpty());
}

// The index's request of a load stands when the player is not the last to touch the index:
// a later parse asked for by someone else is not withdrawn by the player's unload, and its
// reports do not load the player.
TEST(PlayerUnloadRace, TheUnloadLeavesALaterParseOfTheIndexAlone)
{
    PacketIndex index;
    Player player(&index);
    DemuxerWatch demuxer(player);
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    player.setUrl(media);
    player.load(0, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED; }, 20000));
    index.parse(media, 0);
    player.unload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return index.state() == AsyncModel::DONE; }, 20000));
    ASSERT_TRUE(demuxer.settle(player));
    ASSERT_TRUE(demuxer.settle(player));
    EXPECT_EQ(player.loadingState(), Player::UNLOADED);
    EXPECT_EQ(demuxer.loading(), (std::vector<Player::LoadingState>{Player::LOADING, Player::LOADED, Player::UNLOADED}));
    EXPECT_EQ(index.url(), media);
    EXPECT_EQ(index.framesCount(), 100u);
}

} // namespace
