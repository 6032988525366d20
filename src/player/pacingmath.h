#pragma once

#include "player/clock.h"
#include "player/player.h"

#include <cstdint>
#include <expected>

// Pure pacing arithmetic of the display thread: given what the clocks say about a picture,
// whether to show it now, sleep first, ask again later, or give up on it.
namespace pacingmath {

// How long pictures wait for a sound clock that has not started before they pace by the
// display clock instead (no audio output, or sound that never comes).
inline constexpr int64_t kAudioClockWaitUs = 250'000;
// Between two questions to a sound clock that has not started yet.
inline constexpr int64_t kAudioPollUs = 5'000;
// Only what is due within a millisecond goes at once: at 4x speed or at high frame rates
// every picture is due less than 10 ms ahead, and showing those at once would play at
// decoding speed.
inline constexpr int64_t kShowAtOnceUs = 1'000;
// The longest single sleep before a picture is shown ...
inline constexpr int64_t kLongestSleepUs = 100'000;
// ... and the step of a longer wait, so that a flush, a pause of the clock's source or a
// speed change is noticed in time.
inline constexpr int64_t kRecheckUs = 50'000;

// A picture whose timestamp lies further than this from the previous picture's, forward or
// backward, carries a damaged timestamp (or the stream's timeline restarts), not a gap in the
// recording: so many frame durations, and never less than the floor.
inline constexpr int64_t kWildJumpFrames = 10;
inline constexpr int64_t kWildJumpFloorUs = 1'000'000;
// The frame duration assumed for a stream that states none.
inline constexpr int64_t kFallbackFrameUs = 40'000;

// The distance between two pictures' timestamps beyond which the second one jumped.
int64_t wildJumpThreshold(int64_t frameDurationUs);
// Whether the timestamp went from previousUs to currentUs by more than that.
bool isWildJump(int64_t previousUs, int64_t currentUs, int64_t frameDurationUs);

enum class Step {
    Show,            // publish now (late pictures are shown, never dropped)
    SleepThenShow,   // sleep sleepUs, then publish
    SleepThenAsk,    // sleep sleepUs, then decide again
    WaitForAudio,    // the sound clock has not started: sleep sleepUs, then decide again
    UseDisplayClock, // the sound clock never started: pace by the display clock from now on
    Abandon,         // the clock stands still: the picture is not published
};

struct Decision {
    Step step = Step::Show;
    int64_t sleepUs = 0;
    bool operator==(const Decision&) const = default;
};

struct Situation {
    Player::PlaybackMode mode = Player::PTS;
    // AVERAGE mode with a known frame duration: each picture is due a frame duration (at the
    // display clock's speed) after it began waiting, whatever its timestamp.
    int64_t frameDurationUs = 0;
    int64_t waitedUs = 0;      // since this picture began pacing
    double displaySpeed = 1.0; // the display clock's speed
    // Otherwise the master clock's answer for the picture's time (Clock::delayUntil).
    std::expected<int64_t, Clock::TimeError> masterDelayUs = std::unexpected(Clock::TimeError::NotSet);
    bool audioMaster = false;  // the master is the clock of sound that is playing
    int64_t audioWaitedUs = 0; // how long pictures have waited for that clock to start
    // The display clock's own answer for the picture's time: used in place of a sound clock
    // whose answer is a wild jump away, as after a damaged or restarting timeline.
    std::expected<int64_t, Clock::TimeError> displayDelayUs = std::unexpected(Clock::TimeError::NotSet);
    // The picture's timestamp jumped wildly from the previous picture's (isWildJump): it is
    // paced as one frame duration (at the display clock's speed) after that picture was shown,
    // whatever the clocks say, so one damaged timestamp costs at most one frame's time.
    bool wildJump = false;
    int64_t sincePreviousUs = 0; // since the previous picture was shown
};

Decision decide(const Situation& situation);

// A delay in microseconds until a picture is due, as a decision.
Decision forDelay(int64_t delayUs);

} // namespace pacingmath
