/*
 * Checks the pure helpers of basicfiltermath against hand-worked values: the 256-entry exposure
 * lookup table, the ratio and size the aspect-ratio filter aims for, the interpolation value
 * actually used, and the integer crop region taken from a floating-point rectangle. Aspect cases
 * go through aspectTargetRatio first and then aspectTargetSize, in that order. Failure messages
 * name the case. Many cases feed NaN, infinities or huge numbers. They expect a defined table
 * entry or an empty optional, never an undefined float-to-int conversion.
 */
#include "filters/basicfiltermath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace basicfiltermath;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Runs under the undefined-behaviour sanitizer in the sanitizer build: a float-to-int
// conversion of NaN or of a value out of range would stop it.
TEST(BasicFilterMath, ExposureTable)
{
    struct Case {
        float exposure;
        float black;
        int input;
        int output;
    };
    // Each row holds exposure, black level, input byte and expected entry. The fraction is dropped
    // rather than rounded: with black 0.1, input 27 gives (27 - 25.5) / 0.9 = 1.67, stored as 1.
    // One stop up on 128 gives 256, which is clamped to 255. Every NaN parameter gives 0. Infinite
    // or 1e30 exposures saturate to 0 or 255.
    const std::vector<Case> cases = {
        {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 128, 128}, {0, 0, 255, 255},
        // One stop up doubles.
        {1, 0, 100, 200}, {1, 0, 127, 254}, {1, 0, 128, 255}, {1, 0, 200, 255}, {1, 0, 255, 255}, {1, 0, 0, 0},
        // A black level of 0.1 removes 25.5 and stretches: 26 gives 0.56.
        {0, 0.1f, 0, 0}, {0, 0.1f, 25, 0}, {0, 0.1f, 26, 0}, {0, 0.1f, 27, 1}, {0, 0.1f, 255, 255},
        // Negative black lifts: 25.5 / 1.1; the top lands just below 255 in single precision.
        {0, -0.1f, 0, 23}, {0, -0.1f, 255, 254},
        // 2^-4 equals the black level: the divisor is zero and the table is a step at 15.94.
        {4, 0.0625f, 0, 0}, {4, 0.0625f, 15, 0}, {4, 0.0625f, 16, 255}, {4, 0.0625f, 255, 255},
        // Values no editor offers, from a session file.
        {kNaN, 0, 100, 0}, {0, kNaN, 100, 0}, {kNaN, kNaN, 255, 0},
        {kInf, 0, 0, 0}, {kInf, 0, 1, 255}, {-kInf, 0, 255, 0}, {0, kInf, 255, 0}, {0, -kInf, 255, 0},
        {1e30f, 0, 7, 255}, {-1e30f, 0, 255, 0}, {0, 1e30f, 255, 255}, {0, -1e30f, 0, 255}, {0, -1e30f, 255, 255},
    };
    for (const Case& c : cases) {
        const auto table = exposureTable(c.exposure, c.black);
        EXPECT_EQ(int(table[size_t(c.input)]), c.output) << "exposure " << c.exposure << " black " << c.black << " input " << c.input;
    }
    // Exposure 0 with black 0 must be the exact identity at every one of the 256 inputs, not only
    // at the sampled ones above.
    const auto identity = exposureTable(0, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(int(identity[size_t(i)]), i);
}

TEST(BasicFilterMath, AspectTargetSize)
{
    // The cases below bear out this mapping. Method 1 is playback and 0 is resample. Ratio 0 to 4
    // pick 16:9, 4:3, 1:1, 3:2 and 5:4, 5 picks the custom terms, and any other value falls back
    // to 16:9. Preserve 0 keeps the width and 1 keeps the height.
    struct Case {
        const char* what;
        int method;
        int ratio;
        int customW;
        int customH;
        int preserve;
        int width;
        int height;
        AVRational sar;
        int outWidth; // 0: passes through
        int outHeight;
    };
    // PAL 720 x 576 at 16:15 displays as 720*16 : 576*15 = 4:3. Keeping the width gives 720 x 540;
    // keeping the height gives 768 x 576. A sample ratio with a zero or negative term counts as
    // square. A side of 16384 is accepted, as 1024 x 16384 shows, but a width of 16385 is refused.
    // Terms of 2147483647 need 64-bit products, and their ratio is still 1.
    const std::vector<Case> cases = {
        {"playback, square pixels", 1, 0, 1, 1, 0, 1920, 1080, {1, 1}, 1920, 1080},
        {"playback, sample ratio not set", 1, 0, 1, 1, 0, 1920, 1080, {0, 1}, 1920, 1080},
        {"playback, sample ratio 1:0", 1, 0, 1, 1, 0, 1920, 1080, {1, 0}, 1920, 1080},
        {"playback, negative sample ratio", 1, 0, 1, 1, 0, 1920, 1080, {-4, 3}, 1920, 1080},
        {"playback, PAL 16:15 keeping width", 1, 0, 1, 1, 0, 720, 576, {16, 15}, 720, 540},
        {"playback, PAL 16:15 keeping height", 1, 0, 1, 1, 1, 720, 576, {16, 15}, 768, 576},
        {"resample 4:3 keeping height", 0, 1, 1, 1, 1, 1920, 1080, {1, 1}, 1440, 1080},
        {"resample 16:9 keeping width", 0, 0, 1, 1, 0, 1440, 1080, {1, 1}, 1440, 810},
        {"resample 1:1", 0, 2, 1, 1, 0, 640, 480, {1, 1}, 640, 640},
        {"resample 3:2", 0, 3, 1, 1, 1, 640, 480, {1, 1}, 720, 480},
        {"resample 5:4", 0, 4, 1, 1, 0, 640, 480, {1, 1}, 640, 512},
        {"resample, unknown preset is 16:9", 0, 9, 1, 1, 0, 1920, 1000, {1, 1}, 1920, 1080},
        {"resample, negative preset is 16:9", 0, -1, 1, 1, 0, 1920, 1000, {1, 1}, 1920, 1080},
        {"custom 1:1 (defaults)", 0, 5, 1, 1, 1, 1920, 1080, {1, 1}, 1080, 1080},
        {"custom 2:1 reduced", 0, 5, 200, 100, 0, 1000, 10, {1, 1}, 1000, 500},
        {"custom terms below 1 count as 1", 0, 5, 0, -7, 0, 300, 200, {1, 1}, 300, 300},
        {"custom 1:10000000 keeping width is far too tall", 0, 5, 1, 10000000, 0, 1920, 1080, {1, 1}, 0, 0},
        {"custom 10000000:1 keeping width is less than a row", 0, 5, 10000000, 1, 0, 1920, 1080, {1, 1}, 0, 0},
        {"custom at the side limit", 0, 5, 1, 16, 0, 1024, 10, {1, 1}, 1024, 16384},
        {"custom one past the side limit", 0, 5, 16385, 1, 1, 10, 1, {1, 1}, 0, 0},
        {"playback, extreme sample ratio", 1, 0, 1, 1, 0, 1920, 1080, {1, 100000}, 0, 0},
        {"playback, huge sample ratio terms in 64 bits", 1, 0, 1, 1, 1, 1920, 1080, {2147483647, 2147483647}, 1920, 1080},
    };
    for (const Case& c : cases) {
        // Custom 1:10000000 keeping width 1920 would need 19,200,000,000 rows. 10000000:1 would
        // need 0.000192 rows. Both come back empty.
        const AVRational ratio = aspectTargetRatio(c.method, c.ratio, c.customW, c.customH, c.width, c.height, c.sar);
        const std::optional<QSize> size = aspectTargetSize(ratio, c.preserve, c.width, c.height);
        if (c.outWidth == 0) {
            // gtest builds the message only when the expectation fails, which here means size
            // holds a value, so the dereference is reached only then.
            EXPECT_FALSE(size) << c.what << ": " << size->width() << "x" << size->height();
        } else {
            ASSERT_TRUE(size) << c.what;
            EXPECT_EQ(*size, QSize(c.outWidth, c.outHeight)) << c.what << ": " << size->width() << "x" << size->height();
        }
    }
}

TEST(BasicFilterMath, PlaybackRatioBeyond1024TermsKeepsThePreservedSide)
{
    // 1919 x 1080 square pixels: 1919:1080 needs terms above 1024, so the closest smaller
    // fraction is used; the width stays and the height is within a pixel of 1080.
    const AVRational ratio = aspectTargetRatio(1, 0, 1, 1, 1919, 1080, {1, 1});
    EXPECT_LE(ratio.num, 1024);
    EXPECT_LE(ratio.den, 1024);
    // With preserve 0 the width is kept exactly, so the approximation can only show in the height,
    // within one pixel.
    const std::optional<QSize> size = aspectTargetSize(ratio, 0, 1919, 1080);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width(), 1919);
    EXPECT_NEAR(size->height(), 1080, 1);
}

TEST(BasicFilterMath, AspectInterpolation)
{
    // Pairs of stored and used value: 0, 1, 2 and 4 are kept, and every other value tried,
    // negative or huge, becomes 1.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {3, 1}, {5, 1}, {-1, 1}, {7, 1}, {1 << 30, 1}};
    for (const auto& [stored, used] : cases)
        EXPECT_EQ(aspectInterpolation(stored), used) << stored;
}

TEST(BasicFilterMath, CropRegion)
{
    // kHuge is far outside the int range, so clipping to the picture has to happen in double
    // before any conversion to int.
    constexpr double kHuge = 1e300;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        QRectF value;
        QRect region; // null: passes through
    };
    const std::vector<Case> cases = {
        {"whole pixels", QRectF(10, 20, 100, 50), QRect(10, 20, 100, 50)},
        {"fractions widen outwards", QRectF(10.5, 20.2, 100, 50), QRect(10, 20, 101, 51)},
        {"the null rectangle", QRectF(), QRect()},
        {"no width", QRectF(10, 10, 0, 50), QRect()},
        {"negative size", QRectF(100, 100, -50, -50), QRect()},
        {"past the right edge", QRectF(150, 10, 100, 20), QRect(150, 10, 50, 20)},
        {"past every edge", QRectF(-10, -10, 1000, 1000), QRect(0, 0, 200, 100)},
        {"left of the picture", QRectF(-100, 0, 50, 50), QRect()},
        {"right of the picture", QRectF(200, 0, 50, 50), QRect()},
        {"below the picture", QRectF(0, 100.5, 50, 50), QRect()},
        {"a sliver at the edge", QRectF(199.7, 99.9, 5, 5), QRect(199, 99, 1, 1)},
        {"huge numbers are clipped before rounding", QRectF(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge), QRect(0, 0, 200, 100)},
        {"an edge overflowing to infinity", QRectF(1e308, 0, 1.7e308, 10), QRect()},
        {"not a number", QRectF(nan, 0, 10, 10), QRect()},
        {"infinite width", QRectF(0, 0, inf, 10), QRect()},
        {"infinite corner", QRectF(-inf, 0, 10, 10), QRect()},
    };
    // Every case uses a 200 x 100 picture. Left and top edges round down; right and bottom edges
    // round up. The right edge 110.5 becomes 111, giving width 101, and the bottom 70.2 becomes
    // 71, giving height 51. The sliver from 199.7 is floored to 199 and clipped at 200, leaving
    // one column. 1e308 + 1.7e308 overflows to infinity and is refused like NaN.
    for (const Case& c : cases) {
        const std::optional<QRect> region = cropRegion(c.value, 200, 100);
        if (c.region.isNull())
            EXPECT_FALSE(region) << c.what;
        else
            EXPECT_EQ(region.value_or(QRect()), c.region) << c.what;
    }
}

} // namespace
