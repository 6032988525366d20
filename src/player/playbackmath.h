#pragma once

#include <array>
#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/rational.h>
}

// Pure arithmetic of the player: media time, seeks by time, step targets, speed and volume
// steps. All integer results are exact (128-bit intermediates) and saturate instead of
// overflowing on absurd timestamps.
namespace playbackmath {

// t in time base {num, den} as microseconds, truncated; 0 for AV_NOPTS_VALUE or a time base
// with a zero member.
int64_t toMicroseconds(int64_t t, AVRational timeBase);

// A packet's duration in microseconds; 0 for AV_NOPTS_VALUE, a zero time base or a negative
// duration (which would otherwise shrink a queue's total).
int64_t packetDurationUs(int64_t duration, AVRational timeBase);

// Milliseconds as a timestamp in time base {num, den}: den x ms x 1000 / (num x 1,000,000),
// truncated; 0 when num or den is 0. The caller adds the stream's start timestamp.
int64_t ptsForMilliseconds(int64_t milliseconds, AVRational timeBase);

// Time of a picture from the start of its stream in milliseconds: (t - start) in the time
// base, as microseconds, divided by 1000; 0 when either timestamp is unset or the time base
// has a zero member.
int64_t millisecondsSinceStart(int64_t timestamp, int64_t startPts, AVRational timeBase);

// The frame a step of `count` lands on from `frameNumber`, kept inside [first, last]; the
// three frame numbers are compared as signed 64-bit values.
int64_t stepTarget(uint64_t frameNumber, int64_t count, uint64_t firstFrame, uint64_t lastFrame);

// Playback speeds offered by the speed steps, slowest first.
inline constexpr std::array<float, 8> kSpeedSteps = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 4.0f};

// Index of the speed step nearest to speed; on a tie the slower step wins.
int nearestSpeedStep(float speed);
// The speed `steps` steps away from the step nearest to speed, kept inside the table.
float steppedSpeed(float speed, int64_t steps);

// volume + steps x 0.1 in single precision, kept inside 0..1.
float steppedVolume(float volume, int64_t steps);

// A speed the engine can run at: finite and above the clock's near-zero bound (1e-9).
bool isUsableSpeed(float speed);

// Sum of two step counts, saturated to the int range.
int addStepCounts(int a, int b);

} // namespace playbackmath
