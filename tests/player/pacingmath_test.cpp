#include "player/pacingmath.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using pacingmath::Decision;
using pacingmath::Situation;
using pacingmath::Step;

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
    const auto notSet = std::unexpected(Clock::NotSet);
    const auto stopped = std::unexpected(Clock::SpeedNearZero);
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
    noRate.masterDelayUs = 30'000;
    EXPECT_EQ(pacingmath::decide(noRate), (Decision{Step::SleepThenShow, 30'000}));
}

// Sound that never starts: the pictures poll its clock for the bound, then go on by the
// display clock.
TEST(PacingMath, ASoundClockThatNeverStartsIsGivenUpAfterTheBound)
{
    int64_t waited = 0;
    int polls = 0;
    for (;;) {
        const Decision d = pacingmath::decide(pts(std::unexpected(Clock::NotSet), true, waited));
        if (d.step != Step::WaitForAudio) {
            EXPECT_EQ(d.step, Step::UseDisplayClock);
            break;
        }
        waited += d.sleepUs;
        ASSERT_LT(++polls, 1000);
    }
    EXPECT_EQ(waited, pacingmath::kAudioClockWaitUs);
    EXPECT_EQ(polls, 50);
}

} // namespace
