#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/rational.h>
}

// Pure arithmetic of the exposure, aspect-ratio and crop filters: what each makes of its
// parameters and of a picture's size, apart from the pixels.
namespace basicfiltermath {

// The colour entries of the exposure table: v = (i - 255 b) / (2^-e - b) in single precision,
// clamped to [0, 255] and truncated. A value that is not a number (a zero divisor at i = 255 b,
// non-finite parameters) gives 0.
std::array<uint8_t, 256> exposureTable(float exposure, float black);

// The largest side the aspect-ratio filter makes: beyond it a picture passes through.
inline constexpr int64_t kMaxAspectSide = 16384;

// OpenCV's interpolation code for a stored value: 0, 1, 2 and 4 are kept, anything else
// (a session's stray number) is bilinear.
int aspectInterpolation(int stored);

// Target ratio num : den. Playback (method 1): the frame's display ratio (sarNum × w) :
// (sarDen × h) when the sample aspect ratio is set (both terms above zero), else w : h, with
// both terms at most 1024. Resample (method 0): the preset of `ratio` (1 4:3, 2 1:1, 3 3:2,
// 4 5:4, 5 custom, anything else 16:9); custom terms below 1 count as 1.
AVRational aspectTargetRatio(int method, int ratio, int customW, int customH, int width, int height, AVRational sar);

// The resampled size for the ratio, keeping the width (preserve 0) or the height (any other
// value), in 64-bit arithmetic with truncating division. Empty when a side would be below 1
// or above kMaxAspectSide, or the ratio has a term below 1.
std::optional<QSize> aspectTargetSize(AVRational ratio, int preserve, int width, int height);

// The integer region the crop filter copies: the rectangle clipped to the frame in floating
// point, then widened to whole pixels (left and top down, right and bottom up). Empty for a
// rectangle that is not finite or leaves no area inside the frame.
std::optional<QRect> cropRegion(const QRectF& value, int frameWidth, int frameHeight);

} // namespace basicfiltermath
