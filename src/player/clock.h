#pragma once

#include <QMutex>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

// Drift clock of the playback engine: media time in microseconds, extrapolated from the
// last setting at a speed factor. The display thread's clock follows the pictures shown, the
// audio decoder's follows the sound actually played; pictures are paced against one of them.
//
// Threads: any thread may call any operation; each takes the clock's own mutex for its whole
// duration and calls nothing else while holding it (the time source must not lock).
class Clock
{
public:
    // Why delayUntil has no answer; the numbers appear in the pacing log.
    enum class TimeError {
        NotSet = 0,        // the clock (or the moment of its last setting) is not set
        SpeedNearZero = 2, // speed at or below 1e-9
    };

    // Monotonic microseconds; av_gettime_relative unless a test supplies its own.
    using TimeSource = std::function<int64_t()>;

    Clock();
    explicit Clock(TimeSource now);
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    std::optional<int64_t> value() const;
    bool isSet() const;
    void set(int64_t value);
    void setAt(int64_t value, int64_t time);
    // Changes the speed without a jump in the value; an unset clock stays unset.
    void setSpeed(double speed);
    double speed() const;
    // Forgets the setting; keeps the speed.
    void reset();
    // Microseconds from now until the clock reaches target (negative once passed).
    std::expected<int64_t, TimeError> delayUntil(int64_t target) const;

    static constexpr int64_t kNotSet = 9223372036854775807LL;

private:
    std::optional<int64_t> valueLocked(int64_t now) const;
    void setAtLocked(int64_t value, int64_t time);

    const TimeSource m_now;
    mutable QMutex m_mutex; // guards every field below
    int64_t m_pts = kNotSet;         // media time at the last setting
    int64_t m_drift = kNotSet;       // m_pts minus the moment of the last setting
    int64_t m_lastUpdated = kNotSet; // moment of the last setting
    double m_speed = 1.0;
};

// The clock pictures are paced against: while sound is active the audio clock, except while
// the audio decoder lines its sound up again (restarting) and the display clock is running;
// otherwise the display clock. Active sound without an audio clock paces by the display
// clock; null when the chosen clock is missing.
Clock* chooseMasterClock(bool audioActive, Clock* audioClock, bool audioRestarting, Clock* displayClock);
