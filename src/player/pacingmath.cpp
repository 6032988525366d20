#include "player/pacingmath.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pacingmath {

namespace {

// A wait of one frame duration at the given speed, counted from `waitedUs` ago.
Decision oneFrame(int64_t frameDurationUs, double speed, int64_t waitedUs)
{
    if (!(speed > 1e-9))
        return {Step::Abandon, 0};
    const double due = static_cast<double>(frameDurationUs) / speed;
    // A due time beyond the range of the clock's arithmetic waits in steps like any other.
    const int64_t dueUs = due >= 9.0e18 ? INT64_MAX / 2 : static_cast<int64_t>(due);
    return forDelay(dueUs - waitedUs);
}

} // namespace

int64_t wildJumpThreshold(int64_t frameDurationUs)
{
    const int64_t frame = frameDurationUs > 0 ? frameDurationUs : kFallbackFrameUs;
    if (frame > kWildJumpFloorUs)
        return frame > std::numeric_limits<int64_t>::max() / kWildJumpFrames ? std::numeric_limits<int64_t>::max()
                                                                           : frame * kWildJumpFrames;
    return std::max(kWildJumpFloorUs, frame * kWildJumpFrames);
}

bool isWildJump(int64_t previousUs, int64_t currentUs, int64_t frameDurationUs)
{
    // In unsigned arithmetic, so that timestamps at the ends of the range do not overflow.
    const uint64_t distance = currentUs >= previousUs ? uint64_t(currentUs) - uint64_t(previousUs)
                                                      : uint64_t(previousUs) - uint64_t(currentUs);
    return distance > uint64_t(wildJumpThreshold(frameDurationUs));
}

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
    if (s.mode == Player::AVERAGE && s.frameDurationUs > 0)
        return oneFrame(s.frameDurationUs, s.displaySpeed, s.waitedUs);
    if (s.wildJump)
        return oneFrame(s.frameDurationUs > 0 ? s.frameDurationUs : kFallbackFrameUs, s.displaySpeed, s.sincePreviousUs);
    if (s.masterDelayUs) {
        // Sound a wild jump away from the picture no longer tells when the picture is due
        // (its clock counts the sound played, which the picture's jump did not move): the
        // picture paces itself until the two meet again.
        const int64_t delay = *s.masterDelayUs;
        const bool outOfStep = s.audioMaster && isWildJump(0, delay, s.frameDurationUs);
        if (outOfStep)
            return s.displayDelayUs ? forDelay(*s.displayDelayUs) : Decision{Step::Show, 0};
        return forDelay(delay);
    }
    if (s.audioMaster) {
        if (s.audioWaitedUs < kAudioClockWaitUs)
            return {Step::WaitForAudio, kAudioPollUs};
        return {Step::UseDisplayClock, 0};
    }
    // A clock that is not set yet lets the picture through; one that stands still does not.
    return s.masterDelayUs.error() == Clock::TimeError::SpeedNearZero ? Decision{Step::Abandon, 0}
                                                                       : Decision{Step::Show, 0};
}

} // namespace pacingmath
