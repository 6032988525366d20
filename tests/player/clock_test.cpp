/*
 * Exercises Clock, which extrapolates a set value along a time source at a given speed, and
 * chooseMasterClock, which picks the audio or display clock. ManualClock injects a hand-moved time
 * source, so values and delays come out exactly. Errors appear as NotSet and SpeedNearZero in the
 * expected-style results. The last cases use the default source and hammer one clock from two
 * threads.
 */
#include "player/clock.h"

#include "logcapture.h"
#include "testthread.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A clock on a hand-driven time source, so nothing sleeps.
struct ManualClock {
    // Readings are relative to the moment of set, so this starting offset never shows up in the
    // expected values.
    std::atomic<int64_t> now{5'000'000};
    // The lambda captures this, so each clock reads the now of its own ManualClock.
    Clock clock{[this] { return now.load(); }};
};

TEST(Clock, NewClockIsNotSet)
{
    ManualClock m;
    EXPECT_FALSE(m.clock.value());
    EXPECT_FALSE(m.clock.isSet());
    EXPECT_EQ(m.clock.delayUntil(123).error(), Clock::TimeError::NotSet);
}

struct ClockRateCase {
    const char* name;
    double speed;
    int64_t elapsedUs;      // time passed after the setting
    int64_t expectedValue;  // value read then
    int64_t target;         // delayUntil asked right after the setting
    int64_t expectedDelay;
};

// Worked half-speed row: 40,000 µs after set(1,000,000) the value is 1,000,000 + 40,000 × 0.5 =
// 1,020,000. Reaching 1,040,000 takes 40,000 / 0.5 = 80,000 real µs. A passed target gives a
// negative delay; it is not clamped.
TEST(Clock, ExtrapolatesAtItsSpeed)
{
    const std::vector<ClockRateCase> cases = {
        {"normal speed", 1.0, 40'000, 1'040'000, 1'040'000, 40'000},
        {"half speed", 0.5, 40'000, 1'020'000, 1'040'000, 80'000},
        {"double speed", 2.0, 40'000, 1'080'000, 1'040'000, 20'000},
        {"target passed", 1.0, 0, 1'000'000, 990'000, -10'000},
        {"quarter speed", 0.25, 100'000, 1'025'000, 1'001'000, 4'000},
    };
    for (const ClockRateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock m;
        m.clock.setSpeed(c.speed);
        m.clock.set(1'000'000);
        // Asked before now advances, so the delay counts from the moment of setting.
        EXPECT_EQ(*m.clock.delayUntil(c.target), c.expectedDelay);
        m.now += c.elapsedUs;
        EXPECT_EQ(*m.clock.value(), c.expectedValue);
    }
}

// At the speed change the value is rebased at 1,100,000. The next 10,000 µs then add 20,000 at
// speed 2.0.
TEST(Clock, SpeedChangeKeepsTheValueContinuous)
{
    ManualClock m;
    m.clock.set(1'000'000);
    m.now += 100'000;
    EXPECT_EQ(*m.clock.value(), 1'100'000);
    m.clock.setSpeed(2.0);
    EXPECT_EQ(*m.clock.value(), 1'100'000);
    m.now += 10'000;
    EXPECT_EQ(*m.clock.value(), 1'120'000);
}

// After reset, set(500) runs at the kept speed 2.0, giving 500 + 1000 × 2 = 2500.
TEST(Clock, SpeedOfAnUnsetClockIsKeptAndResetKeepsIt)
{
    ManualClock m;
    m.clock.setSpeed(2.0);
    EXPECT_FALSE(m.clock.isSet());
    m.clock.set(0);
    m.now += 1000;
    EXPECT_EQ(*m.clock.value(), 2000);
    m.clock.reset();
    EXPECT_FALSE(m.clock.value());
    EXPECT_EQ(m.clock.speed(), 2.0);
    m.clock.set(500);
    m.now += 1000;
    EXPECT_EQ(*m.clock.value(), 2500);
}

TEST(Clock, SpeedNearZeroRefusesDelays)
{
    // 0, 1e-9 and negative speeds are refused while 2e-9 is accepted, so the cutoff lies above
    // 1e-9.
    const std::vector<std::pair<double, bool>> cases = {{0.0, true}, {1e-9, true}, {-1.0, true}, {2e-9, false}};
    for (const auto& [speed, refused] : cases) {
        SCOPED_TRACE(speed);
        ManualClock m;
        m.clock.set(0);
        m.clock.setSpeed(speed);
        LogCapture log;
        const auto delay = m.clock.delayUntil(1000);
        EXPECT_EQ(!delay.has_value(), refused);
        if (refused) {
            EXPECT_EQ(delay.error(), Clock::TimeError::SpeedNearZero);
            EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("clock speed is near 0")));
        }
    }
}

// A value under 1,000,000 right after set(0) shows the default source counts microseconds.
TEST(Clock, DefaultTimeSourceIsMonotonicMicroseconds)
{
    Clock clock;
    clock.set(0);
    const int64_t value = *clock.value();
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 1'000'000);
}

// Passes by finishing: the reader's results are discarded, and only crashes or hangs would fail
// it.
TEST(Clock, ConcurrentSettingAndReadingIsSafe)
{
    Clock clock;
    std::atomic<bool> stop{false};
    TestThread writer([&] {
        for (int i = 0; !stop; ++i) {
            clock.set(i);
            if (i % 16 == 0)
                clock.setSpeed(i % 32 == 0 ? 2.0 : 1.0);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        (void)clock.delayUntil(i);
        (void)clock.value();
    }
    stop = true;
    ASSERT_TRUE(writer.join(5000));
}

struct MasterClockCase {
    const char* name;
    bool audioActive;
    bool hasAudio;
    bool restarting;
    bool hasDisplay;
    bool displaySet;
    char expected; // 'a' audio, 'd' display, '-' none
};

// From these rows: audio wins when active and present, unless it is restarting while a display
// clock is set. Otherwise the display clock is used if present, even when unset. With neither, the
// result is null.
TEST(Clock, MasterClockChoice)
{
    const std::vector<MasterClockCase> cases = {
        {"sound plays", true, true, false, true, true, 'a'},
        {"sound restarting, picture running", true, true, true, true, true, 'd'},
        {"sound restarting, display clock not set", true, true, true, true, false, 'a'},
        {"sound restarting, no display", true, true, true, false, false, 'a'},
        {"sound off", false, true, false, true, true, 'd'},
        {"sound off, display not set", false, true, false, true, false, 'd'},
        {"sound active but no audio decoder", true, false, false, true, true, 'd'},
        {"nothing", false, false, false, false, false, '-'},
    };
    for (const MasterClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clock audio;
        Clock display;
        if (c.displaySet)
            display.set(0);
        Clock* chosen = chooseMasterClock(c.audioActive, c.hasAudio ? &audio : nullptr, c.restarting, c.hasDisplay ? &display : nullptr);
        const char got = chosen == &audio ? 'a' : chosen == &display ? 'd' : '-';
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
