/*
 * Tests how player events queue up. postAll posts each event by trying mergePlayerEvent and
 * appending when it declines, and describeQueue turns the resulting queue into log lines, so a
 * whole queue compares as a list of strings. The cases check which kinds combine: frame steps add
 * up, and a seek replaces the first seek of its own kind in place, while every other kind is kept.
 * They also check that a replaced seek takes the new mode and is logged, and that the variant's
 * alternatives keep a fixed order and log text.
 */
#include "player/playerevent.h"

#include "logcapture.h"

#include <gtest/gtest.h>

namespace {

// Renders each queued event with describePlayerEvent in queue order, so one EXPECT_EQ checks the
// kind, the order and the payload of the whole queue.
QStringList describeQueue(const QList<PlayerEvent>& queue)
{
    QStringList lines;
    for (const PlayerEvent& event : queue)
        lines << describePlayerEvent(event);
    return lines;
}

// Posts as PlayerPrivate::postEvent does: merge, or append.
QList<PlayerEvent> postAll(const std::vector<PlayerEvent>& posts)
{
    // A fresh queue on each call keeps one case's posts from merging into another's.
    QList<PlayerEvent> queue;
    for (const PlayerEvent& event : posts) {
        if (!mergePlayerEvent(queue, event))
            queue.append(event);
    }
    return queue;
}

struct CoalescingCase {
    const char* name;
    std::vector<PlayerEvent> posts;
    QStringList expected;
};

TEST(PlayerEvent, CoalescingRules)
{
    // Each case gives posts in order and the queue they must leave. For example, step 1, seek 5,
    // step 2 gives step 3 followed by seek 5, because the seek between the steps does not stop the
    // second step joining the first.
    const std::vector<CoalescingCase> cases = {
        {"steps add up", {StepFramesEvent{1}, StepFramesEvent{1}, StepFramesEvent{1}}, {"StepFramesEvent 3"}},
        {"next then previous is a step of 0", {StepFramesEvent{1}, StepFramesEvent{-1}}, {"StepFramesEvent 0"}},
        {"a step joins the first queued step across other commands",
         {StepFramesEvent{1}, SeekFrameEvent{5, Player::PRECISE}, StepFramesEvent{2}},
         {"StepFramesEvent 3", "SeekFrameEvent 5"}},
        {"a frame seek replaces the first frame seek in place; a pts seek stays",
         {SeekFrameEvent{10, Player::PRECISE}, SeekPtsEvent{500}, SeekFrameEvent{20, Player::FAST}},
         {"SeekFrameEvent 20", "SeekPtsEvent 500"}},
        {"a pts seek replaces the first pts seek in place",
         {SeekPtsEvent{1}, PlayEvent{}, SeekPtsEvent{2}, SeekFrameEvent{3, Player::PRECISE}},
         {"SeekPtsEvent 2", "PlayEvent", "SeekFrameEvent 3"}},
        {"the two seek kinds never replace each other",
         {SeekPtsEvent{1}, SeekFrameEvent{2, Player::PRECISE}},
         {"SeekPtsEvent 1", "SeekFrameEvent 2"}},
        {"other kinds are all kept", {PlayEvent{}, PlayEvent{}, SetVolumeEvent{0.25f}, SetVolumeEvent{0.5f}},
         {"PlayEvent", "PlayEvent", "SetVolumeEvent 0.25", "SetVolumeEvent 0.5"}},
        {"a step does not merge into a seek", {SeekFrameEvent{4, Player::PRECISE}, StepFramesEvent{1}},
         {"SeekFrameEvent 4", "StepFramesEvent 1"}},
    };
    for (const CoalescingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeQueue(postAll(c.posts)), c.expected);
    }
}

TEST(PlayerEvent, ReplacedSeekTakesTheNewModeAndIsLogged)
{
    LogCapture log;
    // Four posts leave two entries: seek 20 FAST in place of seek 10, then a single step of 2.
    // Each replacement writes exactly one debug line.
    const QList<PlayerEvent> queue = postAll({SeekFrameEvent{10, Player::PRECISE}, SeekFrameEvent{20, Player::FAST},
                                              StepFramesEvent{1}, StepFramesEvent{1}});
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(std::get<SeekFrameEvent>(queue[0]).mode, Player::FAST);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("override seek event")), 1);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("override frame step event")), 1);
}

TEST(PlayerEvent, KindsInTheirFixedOrderWithTheirLogLines)
{
    const std::vector<std::pair<PlayerEvent, QString>> cases = {
        {LoadEvent{"/media/a clip.mp4", 0, -1}, "LoadEvent /media/a clip.mp4 0 -1"},
        {UnloadEvent{}, "UnloadEvent"},
        {PlayEvent{}, "PlayEvent"},
        {StopEvent{}, "StopEvent"},
        {PauseEvent{}, "PauseEvent"},
        {TogglePauseEvent{}, "TogglePauseEvent"},
        {StepFramesEvent{-2}, "StepFramesEvent -2"},
        {SeekPtsEvent{123456789012}, "SeekPtsEvent 123456789012"},
        {SeekFrameEvent{12, Player::FAST}, "SeekFrameEvent 12"},
        {SetMuteEvent{true}, "SetMuteEvent true"},
        {ToggleMuteEvent{}, "ToggleMuteEvent"},
        {SetVolumeEvent{0.75f}, "SetVolumeEvent 0.75"},
        {IncrementVolumeEvent{-1}, "IncrementVolumeEvent -1"},
        {SetSpeedEvent{1.5f}, "SetSpeedEvent 1.5"},
        {SetPlaybackModeEvent{Player::AVERAGE}, "SetPlaybackModeEvent AVERAGE"},
        {IncrementSpeedEvent{2}, "IncrementSpeedEvent 2"},
        {SetFirstFrameEvent{18446744073709551615ull}, "SetFirstFrameEvent 18446744073709551615"},
        {SetLastFrameEvent{99}, "SetLastFrameEvent 99"},
        {ResetFrameRangeEvent{}, "ResetFrameRangeEvent"},
        {PacketIndexStateEvent{AsyncModel::DONE}, "PacketIndexStateEvent"},
    };
    // The case count must equal the number of variant alternatives, so adding an event kind fails
    // here until it gets a case and a log line.
    ASSERT_EQ(cases.size(), std::variant_size_v<PlayerEvent>);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // index() must equal the case's position, so the cases must list the alternatives in their
        // declared order.
        EXPECT_EQ(cases[i].first.index(), i);
        EXPECT_EQ(describePlayerEvent(cases[i].first), cases[i].second);
    }
}

} // namespace
