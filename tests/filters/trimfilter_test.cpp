/*
 * Drives the trim filter against a real player loaded from indexed clips of 100 and 50 frames.
 * TrimRig owns the packet index and player, loads a clip, and waits until the player is paused on
 * a picture with the expected last frame. From then on it records each first- and last-frame
 * change the player announces as text such as "last 20". The tests set the filter's first and last
 * parameters and check the player's range, the order of the changes, clamping to the index, and
 * the range after the filter is destroyed, built on another thread or left without a player.
 */
#include "context/trimfilter.h"
#include "playersettle.h"
#include "filters/filterdeleter.h"
#include "filters/filterparameterintrange.h"
#include "fixtures.h"
#include "logcapture.h"
#include "utils/picturedata.h"
#include "player/packetindex.h"
#include "player/player.h"

#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

// The trim filter against a real player on the indexed clips (100 and 50 frames).

namespace {

class TrimRig
{
public:
    TrimRig()
        : player(&index)
    {
        // The player is the connection's context object, so these recorders are disconnected when
        // the player is destroyed.
        QObject::connect(&player, &Player::firstFrameChanged, &player,
                         [this](uint64_t v) { received << QStringLiteral("first %1").arg(v); });
        QObject::connect(&player, &Player::lastFrameChanged, &player,
                         [this](uint64_t v) { received << QStringLiteral("last %1").arg(v); });
    }

    bool load(fixtures::Media media, uint64_t lastFrame)
    {
        player.setUrl(fixtures::path(media));
        player.load(0, -1);
        // Waits up to 20 s until the load is finished, the player is paused on a picture, and
        // lastFrameMax matches the clip's last frame index, 99 for the 100-frame clip.
        const bool loaded = QTest::qWaitFor(
            [&] {
                return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED && player.currentPicture()
                       && player.lastFrameMax() == lastFrame;
            },
            20000);
        // The signals of everything the load did have arrived.
        const bool settled = loaded && playertest::settled(player);
        // Changes made by the load itself are dropped, so each test sees only those its own
        // commands cause.
        received.clear();
        return settled;
    }

    bool rangeIs(uint64_t first, uint64_t last)
    {
        // Returns false if both ends have not matched within 10 s.
        return QTest::qWaitFor([&] { return player.firstFrame() == first && player.lastFrame() == last; }, 10000);
    }

    // Exactly these range changes came back from the player since `received` was cleared.
    ::testing::AssertionResult receives(const QStringList& expected)
    {
        (void)QTest::qWaitFor([&] { return received.size() >= expected.size(); }, 10000);
        // Anything more came from a command the player has handled by now.
        (void)playertest::settled(player);
        // The comparison is exact and ordered, so a missing, extra or reordered change fails, and
        // the failure lists what did arrive.
        if (received == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "received " << received.join(", ").toStdString();
    }

    // The index is declared before the player, so it is constructed before the player takes its
    // address and destroyed after it.
    PacketIndex index;
    Player player;
    QStringList received; // the player's range changes, in the order it made them
};

TEST(TrimFilter, TakesItsValuesAndBoundsFromThePlayer)
{
    TrimRig rig;
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264, 99));
    TrimFilter trim(&rig.player);
    EXPECT_EQ(trim.player(), &rig.player);
    EXPECT_EQ(trim.parameters(), (QList<FilterParameter*>{trim.firstParam(), trim.lastParam()}));
    EXPECT_EQ(trim.firstParam()->name(), QStringLiteral("first"));
    EXPECT_EQ(trim.lastParam()->name(), QStringLiteral("last"));
    // Both parameters take their bounds from the loaded clip: 0 to lastFrameMax, which is 99 here.
    for (FilterParameterIntRange* p : {trim.firstParam(), trim.lastParam()}) {
        EXPECT_EQ(p->min, 0);
        EXPECT_EQ(p->max, 99);
    }
    EXPECT_EQ(trim.firstParam()->value(), 0);
    EXPECT_EQ(trim.lastParam()->value(), 99);
    EXPECT_EQ(trim.firstParam()->defaultValue(), 0);
    EXPECT_EQ(trim.lastParam()->defaultValue(), 99);
    EXPECT_EQ(int(trim.flags()), 19);
    EXPECT_EQ(trim.stage(), ImageFilter::PRE_FILTERING);
    EXPECT_EQ(trim.paramsToJson().keys(), (QStringList{"first", "last"}));

    LogCapture log;
    // A document with only last: reading fails at first, so last is never read and keeps 99.
    const QJsonObject noFirst = QJsonDocument::fromJson(R"({"last": {"name": "last", "enabled": true, "value": 5}})").object();
    EXPECT_FALSE(trim.paramsFromJson(noFirst));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("\"first\" is not an object")));
    EXPECT_EQ(trim.lastParam()->value(), 99) << "last is not read after first failed";
}

TEST(TrimFilter, TheRangeNeverInvertsAndTheOrderOfCommandsShowsIt)
{
    TrimRig rig;
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264, 99));
    TrimFilter trim(&rig.player);
    // Starts from the range 0..20, so the next steps can push first past last.
    trim.lastParam()->setValue(20);
    ASSERT_TRUE(rig.receives({"last 20"}));

    struct Step {
        const char* what;
        bool first;
        int value;
        int firstAfter;
        int lastAfter;
        QStringList received;
    };
    // When a step would invert the range, the other end is moved and sent first, so the player
    // never holds first above last: raising first to 30 over last 20 sends last 30 and then first
    // 30.
    const std::vector<Step> steps = {
        {"first past last drags last along, last sent first", true, 30, 30, 30, {"last 30", "first 30"}},
        {"last below first drags first along, first sent first", false, 10, 10, 10, {"first 10", "last 10"}},
        {"last up alone", false, 40, 10, 40, {"last 40"}},
        // An unchanged value sends nothing: only the later change arrives.
        {"first unchanged, then last", true, 10, 10, 40, {}},
        {"first up alone", true, 12, 12, 41, {"first 12"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        rig.received.clear();
        (step.first ? trim.firstParam() : trim.lastParam())->setValue(step.value);
        EXPECT_EQ(trim.firstParam()->value(), step.firstAfter);
        EXPECT_EQ(trim.lastParam()->value(), step.lastAfter);
        // After an unchanged value, a direct command to the player must be the only change that
        // comes back, which shows nothing was queued ahead of it. The filter's last is then set to
        // 41 to match the player for the next step.
        if (step.received.isEmpty()) {
            // Nothing was sent: a command sent after it is the first to come back.
            rig.player.setLastFrame(41);
            EXPECT_TRUE(rig.receives({"last 41"}));
            trim.lastParam()->setValue(41);
            continue;
        }
        EXPECT_TRUE(rig.receives(step.received));
        // Once the changes have arrived, the player's range must also settle at the step's values.
        EXPECT_TRUE(rig.rangeIs(uint64_t(step.firstAfter), uint64_t(step.lastAfter)));
    }
}

TEST(TrimFilter, SessionValuesOutsideTheIndexAreClampedBeforeTheyReachThePlayer)
{
    TrimRig rig;
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264, 99));
    // An earlier filter leaves the player at 10..20, so each case must move it.
    TrimFilter before(&rig.player);
    before.firstParam()->setValue(10);
    before.lastParam()->setValue(20);
    ASSERT_TRUE(rig.rangeIs(10, 20));

    struct Case {
        int first;
        int last;
        int firstKept;
        int lastKept;
    };
    // Each value is clamped to 0..99 before it reaches the player: −5..1000 becomes 0..99, and
    // 150..160 becomes 99..99. The minimum int is written as −2147483647 − 1 because the literal
    // 2147483648 does not fit in int.
    for (const Case c : {Case{-5, 1000, 0, 99}, Case{-2147483647 - 1, 2147483647, 0, 99}, Case{150, 160, 99, 99}, Case{30, 40, 30, 40}}) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        TrimFilter trim(&rig.player);
        const QString json = QStringLiteral(R"({"first": {"name": "first", "enabled": true, "value": %1},)"
                                            R"("last": {"name": "last", "enabled": true, "value": %2}})")
                                 .arg(c.first)
                                 .arg(c.last);
        // Reading a complete document returns true even when values are clamped.
        ASSERT_TRUE(trim.paramsFromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
        EXPECT_EQ(trim.firstParam()->value(), c.firstKept);
        EXPECT_EQ(trim.lastParam()->value(), c.lastKept);
        ASSERT_TRUE(rig.rangeIs(uint64_t(c.firstKept), uint64_t(c.lastKept)));
    }
}

TEST(TrimFilter, BoundsFollowANewIndexAndValuesStay)
{
    TrimRig rig;
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264, 99));
    TrimFilter trim(&rig.player);
    trim.firstParam()->setValue(10);
    trim.lastParam()->setValue(70);
    ASSERT_TRUE(rig.rangeIs(10, 70));
    // Reloading with the 50-frame clip changes the bounds; the new max arrives after the load,
    // hence the wait.
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264Short, 49));
    EXPECT_TRUE(QTest::qWaitFor([&] { return trim.lastParam()->max == 49; }, 5000));
    for (FilterParameterIntRange* p : {trim.firstParam(), trim.lastParam()}) {
        EXPECT_EQ(p->min, 0);
        EXPECT_EQ(p->max, 49);
    }
    // The values are not clamped to the new bounds: last stays at 70 although max is now 49.
    EXPECT_EQ(trim.firstParam()->value(), 10);
    EXPECT_EQ(trim.lastParam()->value(), 70);
}

TEST(TrimFilter, DestroyingAnAttachedFilterGivesThePlayerItsWholeRange)
{
    TrimRig rig;
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264, 99));

    // Never in a stack: the range stays.
    {
        TrimFilter loose(&rig.player);
        loose.firstParam()->setValue(10);
        loose.lastParam()->setValue(20);
        ASSERT_TRUE(rig.rangeIs(10, 20));
    }
    // A later command and processed events show no restore was pending: first is still 10.
    rig.player.setLastFrame(21);
    ASSERT_TRUE(rig.rangeIs(10, 21));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.player.firstFrame(), 10u);

    // In a stack: the range comes back whole.
    {
        TrimFilter attached(&rig.player);
        // onAddedToStack returns true, and destroying this attached filter restores the whole
        // range 0..99.
        EXPECT_TRUE(attached.onAddedToStack());
        attached.firstParam()->setValue(5);
    }
    EXPECT_TRUE(rig.rangeIs(0, 99));

    // The last reference dropped on another thread: the filter goes on its own thread, and the
    // range still comes back.
    std::shared_ptr<ImageFilter> shared = FilterDeleter::share(std::make_unique<TrimFilter>(&rig.player));
    QPointer<ImageFilter> watch(shared.get());
    auto* trim = static_cast<TrimFilter*>(shared.get());
    trim->onAddedToStack();
    trim->firstParam()->setValue(30);
    trim->lastParam()->setValue(40);
    ASSERT_TRUE(rig.rangeIs(30, 40));
    // The last reference is dropped on a new thread; the QPointer shows the filter still exists
    // right after join and becomes null once its own thread deletes it.
    std::thread([held = std::move(shared)]() mutable { held.reset(); }).join();
    EXPECT_TRUE(watch) << "not destroyed on the other thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 5000));
    EXPECT_TRUE(rig.rangeIs(0, 99));
}

TEST(TrimFilter, AnOldFilterDestroyedLateLeavesANewerOnesRange)
{
    // A session restore puts a new trim filter in while the display thread still holds the old.
    TrimRig rig;
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264, 99));
    // old is attached first; then restored is attached and sets 10..20 before old is destroyed.
    auto old = std::make_unique<TrimFilter>(&rig.player);
    old->onAddedToStack();
    TrimFilter restored(&rig.player);
    restored.onAddedToStack();
    restored.firstParam()->setValue(10);
    restored.lastParam()->setValue(20);
    ASSERT_TRUE(rig.rangeIs(10, 20));
    old.reset();
    rig.player.setLastFrame(22);
    ASSERT_TRUE(rig.rangeIs(10, 22));
    // Two rounds of event processing let anything old queued run before the check that first is
    // still 10.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.player.firstFrame(), 10u);
}

TEST(TrimFilter, ACopyFilledOnAnotherThreadLeavesThePlayerAlone)
{
    // An export task copies the chain on its own thread: the copy has nothing to tell the player.
    TrimRig rig;
    ASSERT_TRUE(rig.load(fixtures::Media::IndexedH264, 99));
    // The filter is created and edited on a thread other than the player's; its parameters still
    // store the values.
    std::thread([&] {
        TrimFilter copy(&rig.player);
        copy.firstParam()->setValue(30);
        copy.lastParam()->setValue(40);
        EXPECT_EQ(copy.firstParam()->value(), 30);
    }).join();
    // The direct command is the only change the player reports, and first stays 0, so the copy
    // sent nothing.
    rig.player.setLastFrame(50);
    EXPECT_TRUE(rig.receives({"last 50"}));
    EXPECT_EQ(rig.player.firstFrame(), 0u);
}

TEST(TrimFilter, OutlivingThePlayerIsHarmless)
{
    auto rig = std::make_unique<TrimRig>();
    auto trim = std::make_unique<TrimFilter>(&rig->player);
    trim->onAddedToStack();
    // The rig, and with it the player, goes before the filter; player() then returns null.
    rig.reset();
    EXPECT_EQ(trim->player(), nullptr);
    // Editing and destroying the filter afterwards must not reach the destroyed player;
    // processEvents runs anything they queued.
    trim->firstParam()->setValue(3);
    trim.reset();
    QCoreApplication::processEvents();
}

TEST(TrimFilter, WithoutAPlayerValuesGoNowhere)
{
    // Without a player the parameters keep −4 as given, and raising first to 7 still drags last up
    // to 7.
    TrimFilter trim(nullptr);
    trim.lastParam()->setValue(-4);
    EXPECT_EQ(trim.lastParam()->value(), -4);
    trim.firstParam()->setValue(7);
    EXPECT_EQ(trim.lastParam()->value(), 7);
    EXPECT_TRUE(trim.onAddedToStack());
    // process hands the picture back in its own format, YUV420P.
    const PictureData in(4, 2, AVRational{1, 1}, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(trim.process(in).frame->format, AV_PIX_FMT_YUV420P);
}

} // namespace
