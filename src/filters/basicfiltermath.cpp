/*
 * Implements the arithmetic the exposure, aspect-ratio and crop filters need, without touching
 * pixels. The functions are stateless and independent of one another. Those for sizes and regions
 * return an empty optional where the result would be out of range or have no area.
 */
#include "filters/basicfiltermath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace basicfiltermath {

// Example: exposure 1 and black 0 give s = 0.5 and k = 2, so entry 100 becomes 200, entry 127
// becomes 254, and every entry from 128 on clamps to 255.
std::array<uint8_t, 256> exposureTable(float exposure, float black)
{
    const float s = std::pow(2.0f, -exposure);
    const float k = 1.0f / (s - black);
    const float o = 255.0f * black;
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const float v = (float(i) - o) * k;
        // Written so that NaN takes the first branch: converting it to an integer is undefined.
        if (!(v > 0.0f))
            table[size_t(i)] = 0;
        else if (v >= 255.0f)
            table[size_t(i)] = 255;
        else
            table[size_t(i)] = uint8_t(v);
    }
    return table;
}

int aspectInterpolation(int stored)
{
    switch (stored) {
    case 0:
    case 1:
    case 2:
    case 4:
        return stored;
    // Any other value, 3 included, maps to bilinear.
    default:
        return 1;
    }
}

AVRational aspectTargetRatio(int method, int ratio, int customW, int customH, int width, int height, AVRational sar)
{
    AVRational out{1, 1};
    // Example: 1920x1080 with an unset sample aspect such as 0/1 gives 1920:1080, which reduces to
    // 16:9.
    if (method == 1) {
        int64_t num = width;
        int64_t den = height;
        if (sar.num > 0 && sar.den > 0) {
            num = int64_t(sar.num) * width;
            den = int64_t(sar.den) * height;
        }
        // av_reduce keeps both terms at most 1024 and approximates when the exact fraction would
        // need larger ones.
        av_reduce(&out.num, &out.den, num, den, 1024);
        return out;
    }
    switch (ratio) {
    case 1: return {4, 3};
    case 2: return {1, 1};
    case 3: return {3, 2};
    case 4: return {5, 4};
    case 5:
        // Reduced only by the common divisor, so 1920:1080 becomes 16:9; with INT_MAX as the bound
        // the result stays exact.
        av_reduce(&out.num, &out.den, std::max(customW, 1), std::max(customH, 1), std::numeric_limits<int>::max());
        return out;
    default: return {16, 9};
    }
}

std::optional<QSize> aspectTargetSize(AVRational ratio, int preserve, int width, int height)
{
    if (ratio.num < 1 || ratio.den < 1 || width < 1 || height < 1)
        return std::nullopt;
    int64_t w = width;
    int64_t h = height;
    // Example: keeping width 720 at 4:3 gives h = 720*3/4 = 540; keeping height 1080 at 16:9 gives
    // w = 1080*16/9 = 1920.
    if (preserve == 0)
        h = int64_t(width) * ratio.den / ratio.num;
    else
        w = int64_t(height) * ratio.num / ratio.den;
    // Truncation can leave a side at 0: width 1 at 16:9 gives h = 9/16 = 0, which counts as
    // unusable.
    if (w < 1 || h < 1 || w > kMaxAspectSide || h > kMaxAspectSide)
        return std::nullopt;
    return QSize(int(w), int(h));
}

std::optional<QRect> cropRegion(const QRectF& value, int frameWidth, int frameHeight)
{
    const double left = value.x();
    const double top = value.y();
    const double right = value.x() + value.width();
    const double bottom = value.y() + value.height();
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return std::nullopt;
    // Example: x -10.5 with width 20 in a 100-wide frame clips to 0..9.5, which widens to 0..10.
    const double x0 = std::max(left, 0.0);
    const double y0 = std::max(top, 0.0);
    const double x1 = std::min(right, double(frameWidth));
    const double y1 = std::min(bottom, double(frameHeight));
    // This also rejects a rectangle lying wholly outside the frame, whose clipped edges cross.
    if (!(x1 > x0) || !(y1 > y0))
        return std::nullopt;
    // Inside the frame now, so the conversions are in range.
    const int l = int(std::floor(x0));
    const int t = int(std::floor(y0));
    const int r = int(std::ceil(x1));
    const int b = int(std::ceil(y1));
    return QRect(l, t, r - l, b - t);
}

} // namespace basicfiltermath
