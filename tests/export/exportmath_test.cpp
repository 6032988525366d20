/*
 * Table-driven tests of the exportmath helpers. They cover naming image files and matching names
 * against a range, scaling progress over 64-bit timestamps, and converting durations and time
 * bases given as libavutil AVRational values. They also cover rescaling timestamps for the
 * encoder, bit rates per quality profile, even frame sizes and formatting written frames as runs.
 * Each row holds the inputs and the expected result, and a failure is labelled with the row index
 * or the expected text.
 */
#include "export/exportmath.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/avutil.h>
}

// A present number yields prefix, number and extension. 3000000000 checks numbers above the 32-bit
// range. A missing number yields -1_pts plus the timestamp, which may be negative, as in
// -1_pts-512.jpg.
TEST(ExportMath, ImageFileNames)
{
    struct Case {
        const char* prefix;
        std::optional<int64_t> number;
        int64_t pts;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"img-", 120, 0, "jpg", "img-120.jpg"},
        {"", 120, 0, "jpg", "120.jpg"},
        {"p", 10, 4000, "png", "p10.png"},
        {"p", 0, 0, "tiff", "p0.tiff"},
        {"p", 3000000000LL, 0, "bmp", "p3000000000.bmp"},
        // Frames without a number keep their timestamp, so none overwrites another.
        {"p", std::nullopt, 3600, "png", "p-1_pts3600.png"},
        {"p", std::nullopt, 7200, "png", "p-1_pts7200.png"},
        {"", std::nullopt, -512, "jpg", "-1_pts-512.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportmath::imageFileName(QString::fromUtf8(c.prefix), c.number, c.pts, QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.expected))
            << c.expected;
}

// With range 10 to 12 and png, a name matches only as prefix, an in-range decimal number without
// leading zeros and exactly .png, or as prefix, -1_pts and digits, whatever the range. For example
// p010.png, p+11.png and p11.png.bak are all rejected.
TEST(ExportMath, NamesAnExportWouldWrite)
{
    struct Case {
        const char* name;
        const char* prefix;
        bool expected;
    };
    // Range 10..12, extension png.
    const Case cases[] = {
        {"p10.png", "p", true},       {"p12.png", "p", true},         {"p13.png", "p", false},
        {"p9.png", "p", false},       {"p010.png", "p", false},       {"p11.jpg", "p", false},
        {"q11.png", "p", false},      {"p.png", "p", false},          {"p-1_pts400.png", "p", true},
        {"p-1_ptsx.png", "p", false}, {"11.png", "", true},           {"img-11.png", "img-", true},
        {"p11.png.bak", "p", false},  {"p+11.png", "p", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportmath::isImageFileNameInRange(QString::fromUtf8(c.name), QString::fromUtf8(c.prefix),
                                                     QStringLiteral("png"), 10, 12),
                  c.expected)
            << c.name;
}

// In these rows maximum is last minus first, and valueAt is at minus first clamped to 0..maximum.
// For range 1000 to 1400: 1200 gives 200, 900 gives 0 and 5000 gives 400. A single frame gives a
// maximum of 0.
TEST(ExportMath, ProgressIsRelativeToTheFirstFrameAndFitsAnInt)
{
    struct Case {
        int64_t first;
        int64_t last;
        int64_t at;
        int maximum;
        int value;
    };
    const Case cases[] = {
        {1000, 1400, 1000, 400, 0},
        {1000, 1400, 1200, 400, 200},
        {1000, 1400, 1400, 400, 400},
        {1000, 1400, 900, 400, 0},     // preroll frames before the first
        {1000, 1400, 5000, 400, 400},  // never past the end
        {5000, 5000, 5000, 0, 0},      // one frame
        {-2000, 2000, 0, 4000, 2000},  // negative start times
        // Timestamps past 32 bits (a long file in a fine time base) still count from 0.
        {INT64_C(10000000000), INT64_C(10000000400), INT64_C(10000000100), 400, 100},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const exportmath::ProgressScale scale(c.first, c.last);
        EXPECT_EQ(scale.maximum(), c.maximum) << i;
        EXPECT_EQ(scale.valueAt(c.at), c.value) << i;
    }
    // The whole 64-bit range: the maximum fits, and the middle lies in the middle.
    const exportmath::ProgressScale whole(INT64_MIN, INT64_MAX);
    EXPECT_GT(whole.maximum(), 0);
    EXPECT_NEAR(double(whole.valueAt(0)), whole.maximum() / 2.0, 2.0);
    EXPECT_EQ(whole.valueAt(INT64_MAX), whole.maximum());
}

// The duration times the time base, in microseconds and truncated toward zero. 512 at 1/12800 s is
// 0.04 s, so 40000; 1001 at 1/30000 is 33366.67, so 33366. AV_NOPTS_VALUE or a zero numerator or
// denominator gives 0.
TEST(ExportMath, DurationsInMicroseconds)
{
    struct Case {
        int64_t duration;
        AVRational timeBase;
        int64_t expected;
    };
    const Case cases[] = {
        {512, {1, 12800}, 40000},
        {1, {1, 25}, 40000},
        {1001, {1, 30000}, 33366}, // truncated toward zero
        {-1001, {1, 30000}, -33366},
        {AV_NOPTS_VALUE, {1, 25}, 0},
        {40, {0, 1}, 0},
        {40, {1, 0}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(exportmath::durationMicroseconds(cases[i].duration, cases[i].timeBase), cases[i].expected) << i;
}

// In these rows ptsScale is the largest of 1000, 100, 10 and 1 that keeps the encoder denominator
// at or below 1073741823. For example, 1200000 gets 100, and 107374183 gets 1 because times 10 it
// would be 1073741830. Frame ticks are the encoder denominator divided by the rate, rounded:
// 12800000 / 25 = 512000, and 1000000 * 1001 / 30000 = 33366.67, so 33367. An invalid time base
// becomes 1/25 and an invalid rate 25 fps.
TEST(ExportMath, EncoderTimeBaseAndFrameSpacing)
{
    struct Case {
        AVRational streamTimeBase;
        AVRational frameRate;
        int64_t scale;
        AVRational encoderTimeBase;
        int64_t frameTicks;
    };
    const Case cases[] = {
        {{1, 12800}, {25, 1}, 1000, {1, 12800000}, 512000},
        {{1, 90000}, {25, 1}, 1000, {1, 90000000}, 3600000},
        {{1, 1000}, {30000, 1001}, 1000, {1, 1000000}, 33367}, // rounded to the nearest tick
        {{1, 1200000}, {25, 1}, 100, {1, 120000000}, 4800000},
        {{1, 1073741823}, {25, 1}, 1, {1, 1073741823}, 42949673},
        {{1, 107374183}, {25, 1}, 1, {1, 107374183}, 4294967},
        {{0, 1}, {25, 1}, 1000, {1, 25000}, 1000},   // invalid: 1/25
        {{1, 0}, {0, 0}, 1000, {1, 25000}, 1000},    // invalid time base and rate: 25 fps
        {{-1, 25}, {-25, 1}, 1000, {1, 25000}, 1000},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(exportmath::ptsScale(c.streamTimeBase), c.scale);
        const AVRational encoder = exportmath::encoderTimeBase(c.streamTimeBase);
        EXPECT_EQ(encoder.num, c.encoderTimeBase.num);
        EXPECT_EQ(encoder.den, c.encoderTimeBase.den);
        EXPECT_EQ(exportmath::frameDurationTicks(c.frameRate, encoder), c.frameTicks);
    }
}

// The scale drops by tenths while twice the largest step, times the time-base numerator and the
// scale, exceeds 2^28 = 268435456. 134217 * 2 * 1000 = 268434000 fits; 134218 gives 268436000 and
// falls to 100. With 1001/30000, 135 * 1001 * 2 * 1000 = 270270000, so it falls to 100. The
// starting point is the ptsScale of the denominator, so 1/1200000 begins at 100.
TEST(ExportMath, APauseLowersTheScaleUntilTwoStepsFitAnMp4CompositionOffset)
{
    struct Case {
        AVRational streamTimeBase;
        int64_t largestStep;
        int64_t scale;
    };
    const Case cases[] = {
        {{1, 90000}, 3600, 1000},        // 25 fps
        {{1, 90000}, 134217, 1000},      // 1.49 s: two steps scaled just fit 2^28
        {{1, 90000}, 134218, 100},       // just past
        {{1, 90000}, 2703600, 10},       // a 30 s pause
        {{1, 90000}, 1073741823, 1},     // beyond any scale: 1
        {{1, 12800}, 512, 1000},
        {{1, 12800}, 12800 * 100, 100},  // 100 s
        {{1, 1200000}, 48000, 100},      // already lowered for the denominator
        {{1001, 30000}, 1, 1000},        // a step counts numerator ticks of the file
        {{1001, 30000}, 134, 1000},
        {{1001, 30000}, 135, 100},       // 4.5 s
        {{0, 1}, 1, 1000},               // invalid time base: 1/25
        {{1, 90000}, -5, 1000},          // no step (one frame)
        {{1, 90000}, std::numeric_limits<int64_t>::max(), 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(exportmath::ptsScaleForSteps(c.streamTimeBase, c.largestStep), c.scale);
        const AVRational encoder = exportmath::encoderTimeBase(c.streamTimeBase, c.scale);
        // The encoder denominator must be the validated stream denominator times the chosen scale,
        // here also for invalid time bases.
        EXPECT_EQ(int64_t(encoder.den), int64_t(exportmath::validTimeBase(c.streamTimeBase).den) * c.scale);
    }
}

TEST(ExportMath, EncoderTimestampsStartAtZeroAndAlwaysIncrease)
{
    // The first timestamp is 49152 and the scale 1000. Each result is (pts - 49152) * 1000, unless
    // that does not exceed the previous result; then it is the previous result plus 1. For
    // example, 49664 gives 512 * 1000 = 512000.
    exportmath::EncoderTimestamps timestamps(49152, 1000);
    EXPECT_EQ(timestamps.next(49152), 0);
    EXPECT_EQ(timestamps.next(49664), 512000);
    EXPECT_EQ(timestamps.next(49664), 512001); // a repeated timestamp
    EXPECT_EQ(timestamps.next(49664), 512002);
    EXPECT_EQ(timestamps.next(49600), 512003); // one that goes back
    EXPECT_EQ(timestamps.next(50176), 1024000);
}

// In these rows the bit rate is width * height * fps times 0.04, 0.08 or 0.15 for profiles 0, 1
// and 2. For 1920x1080 at 25 fps that is 51840000 * 0.04 = 2073600. Profile 7 gives the same as
// profile 2.
TEST(ExportMath, BitRatesOfTheProfiles)
{
    struct Case {
        AVRational frameRate;
        int width;
        int height;
        int64_t low, medium, high;
    };
    const Case cases[] = {
        {{25, 1}, 1920, 1080, 2073600, 4147200, 7776000},
        {{30000, 1001}, 1920, 1080, 2485834, 4971668, 9321878},
        {{25, 1}, 320, 240, 76800, 153600, 288000},
        {{0, 1}, 320, 240, 76800, 153600, 288000}, // an invalid rate counts as 25 fps
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(exportmath::qualityBitRate(0, c.frameRate, c.width, c.height), c.low);
        EXPECT_EQ(exportmath::qualityBitRate(1, c.frameRate, c.width, c.height), c.medium);
        EXPECT_EQ(exportmath::qualityBitRate(2, c.frameRate, c.width, c.height), c.high);
        EXPECT_EQ(exportmath::qualityBitRate(7, c.frameRate, c.width, c.height), c.high);
    }
}

TEST(ExportMath, EvenSizes)
{
    // Odd sizes are rounded up to the next even number, and even sizes stay as they are.
    const int cases[][2] = {{320, 320}, {321, 322}, {241, 242}, {1, 2}, {2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(exportmath::evenSize(c[0]), c[1]) << c[0];
}

// Consecutive frame numbers join with an en dash, and runs are separated by a comma and a space.
// Entries of -1 are dropped and duplicates merge, so {2, 2, 3} gives 2–3. The INT64_MAX row checks
// that finding the next number does not overflow.
TEST(ExportMath, WrittenFramesAsRuns)
{
    struct Case {
        std::vector<int64_t> frames;
        const char* runs;
    };
    const Case cases[] = {
        {{}, ""},
        {{7}, "7"},
        {{1, 2, 3, 4}, "1\u20134"},
        {{0, 1, 2, 5, 7, 8}, "0\u20132, 5, 7\u20138"},
        {{-1, -1, 3, 4}, "3\u20134"},
        {{-1}, ""},
        {{2, 2, 3}, "2\u20133"},
        {{INT64_MAX - 1, INT64_MAX}, "9223372036854775806\u20139223372036854775807"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportmath::frameRuns(c.frames), QString::fromUtf8(c.runs)) << c.runs;
}
