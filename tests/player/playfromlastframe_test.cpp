// Play asked for on the last frame of the range: there is nothing to play, so playback ends
// at once, PAUSED on that frame, as reaching the frame does.
#include "utils/picturedata.h"
#include "player/packetindex.h"
#include "player/player.h"

#include "fixtures.h"
#include "playersettle.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

// The player's state changes as the GUI thread hears them (queued: the player emits them on
// its own thread).
class StateLog : public QObject
{
public:
    explicit StateLog(Player* player)
    {
        connect(player, &Player::stateChanged, this, [this](Player::PlayingState state) { states << state; });
    }
    QList<Player::PlayingState> states;
};

bool pausedOn(Player& player, uint64_t frame)
{
    return QTest::qWaitFor(
        [&] {
            const PictureDataPtr shown = player.currentPicture();
            return player.state() == Player::PAUSED && shown && shown->frameNumber == int64_t(frame)
                   && player.frameNumber() == frame;
        },
        20000);
}

// How the last frame was reached.
enum class Arrive { Seek, Step, PlayThrough };

struct Route {
    const char* what;
    fixtures::Media media;
    int audioTrack;
    bool toggle; // Space and the play button toggle; the player's play() is the other way in
    uint64_t rangeEnd; // 0: the whole clip
    Arrive arrive;
};

void playFromTheLastFrame(std::span<const Route> routes)
{
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        PacketIndex index;
        Player player(&index);
        player.setUrl(fixtures::path(r.media));
        player.load(0, r.audioTrack);
        ASSERT_TRUE(pausedOn(player, 0));
        if (r.rangeEnd != 0) {
            player.setLastFrame(r.rangeEnd);
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.lastFrame() == r.rangeEnd; }, 5000));
        }
        const uint64_t last = player.lastFrame();
        switch (r.arrive) {
        case Arrive::Seek:
            player.seekFrame(int(last), Player::PRECISE);
            break;
        case Arrive::Step:
            player.seekFrame(int(last) - 2, Player::PRECISE);
            ASSERT_TRUE(pausedOn(player, last - 2));
            player.nextFrame();
            ASSERT_TRUE(pausedOn(player, last - 1));
            player.nextFrame();
            break;
        case Arrive::PlayThrough:
            player.seekFrame(int(last) - 10, Player::PRECISE);
            ASSERT_TRUE(pausedOn(player, last - 10));
            player.setSpeed(4.0f);
            player.play();
            ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 5000));
            break;
        }
        ASSERT_TRUE(pausedOn(player, last));

        StateLog changes(&player);
        if (r.toggle)
            player.togglePause();
        else
            player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.states.size() >= 2; }, 5000)) << changes.states.size();
        EXPECT_EQ(changes.states, (QList<Player::PlayingState>{Player::PLAYING, Player::PAUSED}));
        // Nothing restarts and nothing moves afterwards.
        EXPECT_TRUE(playertest::staysQuiet(player, 300));
        EXPECT_EQ(changes.states.size(), 2);
        EXPECT_EQ(player.state(), Player::PAUSED);
        EXPECT_EQ(player.frameNumber(), last);
        EXPECT_EQ(player.currentPicture()->frameNumber, int64_t(last));

        // A step back still lands on the frame before, and playing from there reaches the
        // end again and pauses on it.
        player.previousFrame();
        ASSERT_TRUE(pausedOn(player, last - 1));
        changes.states.clear();
        player.togglePause();
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.states.size() >= 2; }, 10000)) << changes.states.size();
        EXPECT_EQ(changes.states, (QList<Player::PlayingState>{Player::PLAYING, Player::PAUSED}));
        EXPECT_TRUE(pausedOn(player, last));
    }
}

const Route kRoutes[] = {
    {"picture only, sought, toggle", fixtures::Media::IndexedH264, -1, true, 0, Arrive::Seek},
    {"with sound, sought, toggle", fixtures::Media::IndexedH264WithAac, 1, true, 0, Arrive::Seek},
    {"with sound, sought, play", fixtures::Media::IndexedH264WithAac, 1, false, 0, Arrive::Seek},
    {"narrowed range, sought", fixtures::Media::IndexedH264, -1, true, 40, Arrive::Seek},
    {"picture only, stepped", fixtures::Media::IndexedH264, -1, true, 0, Arrive::Step},
    {"with sound, stepped", fixtures::Media::IndexedH264WithAac, 1, true, 0, Arrive::Step},
    {"picture only, played through", fixtures::Media::IndexedH264, -1, true, 0, Arrive::PlayThrough},
    {"with sound, played through", fixtures::Media::IndexedH264WithAac, 1, true, 0, Arrive::PlayThrough},
    {"narrowed range, played through", fixtures::Media::IndexedH264, -1, true, 90, Arrive::PlayThrough},
};

TEST(PlayFromLastFrame, EndsPausedAtOnce)
{
    playFromTheLastFrame(kRoutes);
}

// The same with a real sound output (the test script starts a sound server and names it in
// HOLVIK_PULSE_SERVER; the sound tests run by their suite name).
TEST(SoundPlayback, PlayFromTheLastFrameEndsPausedAtOnce)
{
    const QByteArray server = qgetenv("HOLVIK_PULSE_SERVER");
    if (server.isEmpty())
        GTEST_SKIP() << "no sound server: run through scripts/test.sh";
    qputenv("PULSE_SERVER", server);
    std::vector<Route> withSound;
    for (const Route& r : kRoutes)
        if (r.audioTrack >= 0)
            withSound.push_back(r);
    playFromTheLastFrame(withSound);
}

} // namespace
