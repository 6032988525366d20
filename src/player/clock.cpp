/*
 * Keeps a media time as an offset from a monotonic time source plus a speed factor, all under one
 * mutex. It answers its current value and the delay to a target by extrapolating from the last
 * setting. Doubles are turned back into integers through a saturating truncation, so large gaps or
 * extreme speeds cannot overflow the conversion.
 */
#include "player/clock.h"

#include "player/logging.h"

#include <QDebug>

#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/time.h>
}

namespace {

// Truncates toward zero; values beyond the 64-bit range saturate instead of being undefined.
int64_t clockTruncate(double value)
{
    // A NaN, which a NaN speed would produce, becomes 0. Casting a double beyond the int64 range
    // is undefined, hence the bounds just inside it.
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace

Clock::Clock()
    : Clock(&av_gettime_relative)
{
}

Clock::Clock(TimeSource now)
    : m_now(std::move(now))
{
}

std::optional<int64_t> Clock::valueLocked(int64_t now) const
{
    if (m_pts == kNotSet)
        return std::nullopt;
    // The expression equals m_pts plus the elapsed time times the speed. Set to 1,000,000 at
    // 5,000,000 (drift -4,000,000), at now 5,100,000 with speed 2 it gives -4,000,000 + 5,100,000
    // + 100,000 = 1,200,000.
    return m_drift + now - clockTruncate(static_cast<double>(now - m_lastUpdated) * (1.0 - m_speed));
}

std::optional<int64_t> Clock::value() const
{
    QMutexLocker locker(&m_mutex);
    return valueLocked(m_now());
}

bool Clock::isSet() const
{
    QMutexLocker locker(&m_mutex);
    return m_pts != kNotSet;
}

void Clock::set(int64_t value)
{
    QMutexLocker locker(&m_mutex);
    setAtLocked(value, m_now());
}

void Clock::setAt(int64_t value, int64_t time)
{
    QMutexLocker locker(&m_mutex);
    setAtLocked(value, time);
}

void Clock::setAtLocked(int64_t value, int64_t time)
{
    m_pts = value;
    m_drift = value - time;
    m_lastUpdated = time;
}

void Clock::setSpeed(double speed)
{
    QMutexLocker locker(&m_mutex);
    const int64_t now = m_now();
    const std::optional<int64_t> current = valueLocked(now);
    m_speed = speed;
    // Re-setting at the current value, with the new speed, means time before the change is counted
    // at the old speed.
    if (current)
        setAtLocked(*current, now);
}

double Clock::speed() const
{
    QMutexLocker locker(&m_mutex);
    return m_speed;
}

void Clock::reset()
{
    QMutexLocker locker(&m_mutex);
    m_pts = kNotSet;
    m_drift = kNotSet;
    m_lastUpdated = kNotSet;
}

std::expected<int64_t, Clock::TimeError> Clock::delayUntil(int64_t target) const
{
    QMutexLocker locker(&m_mutex);
    if (m_pts == kNotSet || m_lastUpdated == kNotSet)
        return std::unexpected(TimeError::NotSet);
    // Written as a negation so that a NaN speed is refused too.
    if (!(m_speed > 1e-9)) {
        qCWarning(lcPlayer) << "clock speed is near 0";
        return std::unexpected(TimeError::SpeedNearZero);
    }
    const int64_t now = m_now();
    // Example: m_pts 1,000,000 set at 5,000,000, speed 2, target 1,500,000 is reached 250,000
    // later at 5,250,000. At now 5,100,000 the answer is 150,000.
    return m_lastUpdated + clockTruncate((static_cast<double>(target) - static_cast<double>(m_pts)) / m_speed) - now;
}

Clock* chooseMasterClock(bool audioActive, Clock* audioClock, bool audioRestarting, Clock* displayClock)
{
    if (audioActive && audioClock) {
        if (audioRestarting && displayClock && displayClock->isSet())
            return displayClock;
        return audioClock;
    }
    return displayClock;
}
