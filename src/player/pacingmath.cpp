#include "player/pacingmath.h"

#include <cstdint>

namespace pacingmath {

Decision forDelay(int64_t delayUs)
{
    if (delayUs <= kShowAtOnceUs)
        return {Step::Show, 0};
    if (delayUs <= kLongestSleepUs)
        return {Step::SleepThenShow, delayUs};
    return {Step::SleepThenAsk, kRecheckUs};
}

Decision decide(const Situation& s)
{
    if (s.mode == Player::AVERAGE && s.frameDurationUs > 0) {
        if (!(s.displaySpeed > 1e-9))
            return {Step::Abandon, 0};
        const double due = static_cast<double>(s.frameDurationUs) / s.displaySpeed;
        // A due time beyond the range of the clock's arithmetic waits in steps like any other.
        const int64_t dueUs = due >= 9.0e18 ? INT64_MAX / 2 : static_cast<int64_t>(due);
        return forDelay(dueUs - s.waitedUs);
    }
    if (s.masterDelayUs)
        return forDelay(*s.masterDelayUs);
    if (s.audioMaster) {
        if (s.audioWaitedUs < kAudioClockWaitUs)
            return {Step::WaitForAudio, kAudioPollUs};
        return {Step::UseDisplayClock, 0};
    }
    // A clock that is not set yet lets the picture through; one that stands still does not.
    return s.masterDelayUs.error() == Clock::SpeedNearZero ? Decision{Step::Abandon, 0} : Decision{Step::Show, 0};
}

} // namespace pacingmath
