/*
 * Checks pacingmath::decide, which turns a Situation into a Decision: a Step and a sleep in
 * microseconds. In PTS mode the master clock's delay, or the error it gave, decides, with a
 * bounded wait for a sound clock that has not started. In AVERAGE mode the frame duration scaled
 * by the display speed, less the time already waited, decides. isWildJump and wildJumpThreshold
 * decide when a timestamp has jumped too far from the one before; a wild jump, or sound out of
 * step with the picture, changes what decide uses. The pts, average, jumped and soundAway helpers
 * build each Situation.
 */
#include "player/pacingmath.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using pacingmath::Decision;
using pacingmath::Situation;
using pacingmath::Step;

// Builds a PTS-mode Situation. The delay is either the microseconds until the frame is due or the
// clock's error.
Situation pts(std::expected<int64_t, Clock::TimeError> delay, bool audioMaster = false, int64_t audioWaited = 0)
{
    Situation s;
    s.mode = Player::PTS;
    s.masterDelayUs = delay;
    s.audioMaster = audioMaster;
    s.audioWaitedUs = audioWaited;
    s.frameDurationUs = 40'000; // ignored in PTS mode
    return s;
}

Situation average(int64_t frameDuration, double speed, int64_t waited)
{
    Situation s;
    s.mode = Player::AVERAGE;
    s.frameDurationUs = frameDuration;
    s.displaySpeed = speed;
    s.waitedUs = waited;
    // Seven seconds would give a sleep in steps if it counted, so an answer based on the frame
    // duration shows it is ignored.
    s.masterDelayUs = 7'000'000; // the master's answer does not count in AVERAGE mode
    return s;
}

struct PacingCase {
    const char* what;
    Situation situation;
    Decision expected;
};

TEST(PacingMath, DecisionsInBothModes)
{
    const auto notSet = std::unexpected(Clock::TimeError::NotSet);
    const auto stopped = std::unexpected(Clock::TimeError::SpeedNearZero);
    // Worked: up to 1'000 µs ahead is shown at once, up to 100'000 is slept and then shown, and
    // more is slept in 50'000 steps before asking again. A sound clock that is not set is polled
    // every 5'000 µs until 250'000 µs have been waited. In AVERAGE mode, 40'000 at 0.25x is
    // 160'000: with nothing waited that is over 100'000, so it takes a step; with 100'000 waited,
    // 60'000 remain.
    const std::vector<PacingCase> cases = {
        // PTS: the master clock's delay decides.
        {"late by a second: shown, never dropped", pts(-1'000'000), {Step::Show, 0}},
        {"due now", pts(0), {Step::Show, 0}},
        {"due within a millisecond", pts(1'000), {Step::Show, 0}},
        {"just over a millisecond: slept", pts(1'001), {Step::SleepThenShow, 1'001}},
        {"a 25 fps frame ahead", pts(40'000), {Step::SleepThenShow, 40'000}},
        {"the longest single sleep", pts(100'000), {Step::SleepThenShow, 100'000}},
        {"further ahead: a step, then ask again", pts(100'001), {Step::SleepThenAsk, 50'000}},
        {"far ahead", pts(std::numeric_limits<int64_t>::max()), {Step::SleepThenAsk, 50'000}},
        {"display clock not set yet: shown", pts(notSet), {Step::Show, 0}},
        {"clock standing still: not published", pts(stopped), {Step::Abandon, 0}},
        // PTS with sound: a sound clock that has not started is waited for, up to a bound.
        {"sound clock running", pts(20'000, true), {Step::SleepThenShow, 20'000}},
        {"sound clock not started", pts(notSet, true, 0), {Step::WaitForAudio, 5'000}},
        {"still within the bound", pts(notSet, true, 249'999), {Step::WaitForAudio, 5'000}},
        {"bound reached: display clock", pts(notSet, true, 250'000), {Step::UseDisplayClock, 0}},
        {"sound clock standing still", pts(stopped, true, 0), {Step::WaitForAudio, 5'000}},
        // AVERAGE: a frame duration at the display clock's speed after the picture began
        // waiting, whatever the master clock says.
        {"25 fps, just arrived", average(40'000, 1.0, 0), {Step::SleepThenShow, 40'000}},
        {"25 fps at 2x", average(40'000, 2.0, 0), {Step::SleepThenShow, 20'000}},
        {"25 fps, partly waited", average(40'000, 1.0, 30'000), {Step::SleepThenShow, 10'000}},
        {"25 fps, waited it all", average(40'000, 1.0, 40'000), {Step::Show, 0}},
        {"25 fps at 0.25x: long wait in steps", average(40'000, 0.25, 0), {Step::SleepThenAsk, 50'000}},
        {"25 fps at 0.25x, nearly due", average(40'000, 0.25, 100'000), {Step::SleepThenShow, 60'000}},
        {"29.97 fps", average(33'366, 1.0, 0), {Step::SleepThenShow, 33'366}},
        {"display clock standing still", average(40'000, 0.0, 0), {Step::Abandon, 0}},
    };
    for (const PacingCase& c : cases) {
        const Decision got = pacingmath::decide(c.situation);
        EXPECT_EQ(got.step, c.expected.step) << c.what;
        EXPECT_EQ(got.sleepUs, c.expected.sleepUs) << c.what;
    }

    // AVERAGE without a frame rate paces by the timestamps as PTS mode does.
    Situation noRate = average(0, 1.0, 0);
    // A frame duration of 0 makes AVERAGE fall back to the master delay, so 30'000 µs is slept.
    noRate.masterDelayUs = 30'000;
    EXPECT_EQ(pacingmath::decide(noRate), (Decision{Step::SleepThenShow, 30'000}));
}

// Sound that never starts: the pictures poll its clock for the bound, then go on by the
// display clock.
TEST(PacingMath, ASoundClockThatNeverStartsIsGivenUpAfterTheBound)
{
    // Feeds each returned sleep back into the time waited, as the player's loop would: 250'000 /
    // 5'000 gives 50 polls.
    int64_t waited = 0;
    int polls = 0;
    for (;;) {
        const Decision d = pacingmath::decide(pts(std::unexpected(Clock::TimeError::NotSet), true, waited));
        if (d.step != Step::WaitForAudio) {
            EXPECT_EQ(d.step, Step::UseDisplayClock);
            break;
        }
        waited += d.sleepUs;
        // Stops the test if the bound were never reached, rather than looping forever.
        ASSERT_LT(++polls, 1000);
    }
    EXPECT_EQ(waited, pacingmath::kAudioClockWaitUs);
    EXPECT_EQ(polls, 50);
}

struct JumpCase {
    const char* what;
    int64_t previousUs;
    int64_t currentUs;
    int64_t frameDurationUs;
    bool wild;
};

TEST(PacingMath, WildTimestampJumpsAreTenFramesOrASecondAway)
{
    // A jump is wild when the gap, in either direction, exceeds the larger of ten frame durations
    // and one second. At 25 fps ten frames are 400'000 µs, so one second rules and 1'000'001 µs is
    // wild; at 1 fps ten frames are 10 s. A frame duration of 0 is taken as 40 ms. The gap from
    // the int64 minimum to the maximum, which lies beyond int64, still counts as wild.
    const std::vector<JumpCase> cases = {
        {"next frame at 25 fps", 5'000'000, 5'040'000, 40'000, false},
        {"a second ahead at 25 fps: a gap, paced", 5'000'000, 6'000'000, 40'000, false},
        {"just over a second ahead", 5'000'000, 6'000'001, 40'000, true},
        {"191.69 s among neighbours at 5 s", 5'000'000, 191'690'000, 40'000, true},
        {"back from there", 191'690'000, 5'040'000, 40'000, true},
        {"a frame back: late, not wild", 5'040'000, 5'000'000, 40'000, false},
        {"a second back", 6'000'000, 4'999'999, 40'000, true},
        {"1 fps: ten frames is ten seconds", 0, 10'000'000, 1'000'000, false},
        {"1 fps: beyond ten frames", 0, 10'000'001, 1'000'000, true},
        {"no frame rate: 40 ms assumed", 0, 1'000'001, 0, true},
        {"timestamps at the ends of the range", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 40'000, true},
        {"same timestamp", 7, 7, 40'000, false},
    };
    for (const JumpCase& c : cases)
        EXPECT_EQ(pacingmath::isWildJump(c.previousUs, c.currentUs, c.frameDurationUs), c.wild) << c.what;
    // Ten times the largest duration would overflow, so the threshold stays at the int64 maximum
    // instead.
    EXPECT_EQ(pacingmath::wildJumpThreshold(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
}

// Builds a PTS Situation with a started sound clock, flagged as a wild jump, with the time since
// the previous picture.
Situation jumped(int64_t frameDuration, double speed, int64_t sincePrevious, std::expected<int64_t, Clock::TimeError> master)
{
    Situation s = pts(master, true);
    s.frameDurationUs = frameDuration;
    s.displaySpeed = speed;
    s.wildJump = true;
    s.sincePreviousUs = sincePrevious;
    return s;
}

// Gives the sound clock's delay and the display clock's delay apart, so decide can see how far
// they disagree.
Situation soundAway(int64_t soundDelay, std::expected<int64_t, Clock::TimeError> displayDelay)
{
    Situation s = pts(soundDelay, true);
    s.displayDelayUs = displayDelay;
    return s;
}

// A picture with a wild timestamp is due one frame after the picture before it, whatever the
// clocks say; sound a wild jump away from the picture hands the pacing to the display clock.
TEST(PacingMath, AWildTimestampCostsOneFrameAndSoundOutOfStepDoesNotHoldThePicture)
{
    // Worked: a wild frame sleeps its duration at the display speed, less the time since the
    // previous picture: 40'000 / 8 = 5'000. Sound 186 s behind or 60 s ahead of the picture hands
    // pacing to the display delay of 40'000. Sound 1 s ahead is still in step, so its 1 s delay
    // gives a 50'000 step.
    const std::vector<PacingCase> cases = {
        {"186 s ahead, just after the previous picture", jumped(40'000, 1.0, 0, 186'000'000), {Step::SleepThenShow, 40'000}},
        {"at 8x", jumped(40'000, 8.0, 0, 186'000'000), {Step::SleepThenShow, 5'000}},
        {"partly waited", jumped(40'000, 1.0, 30'000, 186'000'000), {Step::SleepThenShow, 10'000}},
        {"the frame's time has passed", jumped(40'000, 1.0, 40'000, -186'000'000), {Step::Show, 0}},
        {"no frame rate: 40 ms", jumped(0, 1.0, 0, 186'000'000), {Step::SleepThenShow, 40'000}},
        {"clock standing still", jumped(40'000, 0.0, 0, 186'000'000), {Step::Abandon, 0}},
        {"sound 186 s behind the picture", soundAway(186'000'000, 40'000), {Step::SleepThenShow, 40'000}},
        {"sound 60 s ahead of the picture", soundAway(-60'000'000, 40'000), {Step::SleepThenShow, 40'000}},
        {"out of step, display clock not set", soundAway(186'000'000, std::unexpected(Clock::TimeError::NotSet)), {Step::Show, 0}},
        {"sound a second ahead: still in step", soundAway(1'000'000, 40'000), {Step::SleepThenAsk, 50'000}},
        {"display clock alone: its delay stands", pts(186'000'000), {Step::SleepThenAsk, 50'000}},
    };
    for (const PacingCase& c : cases) {
        const Decision got = pacingmath::decide(c.situation);
        EXPECT_EQ(got.step, c.expected.step) << c.what;
        EXPECT_EQ(got.sleepUs, c.expected.sleepUs) << c.what;
    }
}

} // namespace
