/*
 * Checks the framefields helpers that turn libav values into text and numbers: enum names with
 * their fallbacks, timestamps converted to milliseconds and seconds, saturating timestamp
 * differences, rationals, packet flags, picture types, display matrices and timecodes. Each case
 * pairs an input with the exact text or number expected.
 */
#include "analysis/framefields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/packet.h>
}

using namespace framefields;

TEST(FrameFields, NamesAndTheirFallbacks)
{
    // Values cast into an enum from outside its range, such as 1000 or 99, get the same fallback
    // as the unspecified value: "unspecified" for chroma location and "unknown" for the others.
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        {colorRangeText(AVCOL_RANGE_UNSPECIFIED), "unknown"},
        {colorRangeText(AVCOL_RANGE_MPEG), "tv"},
        {colorRangeText(AVColorRange(1000)), "unknown"},
        {colorSpaceText(AVCOL_SPC_UNSPECIFIED), "unknown"},
        {colorSpaceText(AVCOL_SPC_BT709), "bt709"},
        {colorPrimariesText(AVCOL_PRI_UNSPECIFIED), "unknown"},
        {colorPrimariesText(AVCOL_PRI_BT2020), "bt2020"},
        {colorTransferText(AVCOL_TRC_UNSPECIFIED), "unknown"},
        {colorTransferText(AVCOL_TRC_SMPTE2084), "smpte2084"},
        {chromaLocationText(AVCHROMA_LOC_UNSPECIFIED), "unspecified"},
        {chromaLocationText(AVCHROMA_LOC_LEFT), "left"},
        {chromaLocationText(AVChromaLocation(99)), "unspecified"},
        {nameOrUnknown(nullptr), "unknown"},
        {nameOrUnknown("yuv420p"), "yuv420p"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, QString(c.expected));
}

TEST(FrameFields, Milliseconds)
{
    // Expected values follow value * 1000 * num / den: 133200 at 1/90000 gives 1480, and 25 at
    // 1/25 gives 1000. A zero or negative part in the time base gives 0. A product outside the
    // int64 range gives INT64_MIN, while INT64_MAX / 1000 at 1/1 still comes back exact.
    // AV_NOPTS_VALUE is converted like any other number.
    const struct {
        int64_t value;
        AVRational timeBase;
        int64_t expected;
    } cases[] = {
        {2048, {1, 48000}, 42},           // 42.67 truncates
        {-2048, {1, 48000}, -42},         // toward zero
        {133200, {1, 90000}, 1480},
        {25, {1, 25}, 1000},
        {12345, {0, 0}, 0},               // no time base
        {12345, {1, 0}, 0},
        {12345, {0, 25}, 0},
        {12345, {-1, 25}, 0},
        {std::numeric_limits<int64_t>::max(), {1, 1000}, std::numeric_limits<int64_t>::max()},
        {std::numeric_limits<int64_t>::max(), {1, 1}, std::numeric_limits<int64_t>::min()}, // beyond 64 bits
        {std::numeric_limits<int64_t>::max() / 1000, {1, 1}, std::numeric_limits<int64_t>::max() / 1000 * 1000},
        {AV_NOPTS_VALUE, {1, 90000}, AV_NOPTS_VALUE / 90},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toMilliseconds(c.value, c.timeBase), c.expected) << c.value << " at " << c.timeBase.num << "/" << c.timeBase.den;
}

TEST(FrameFields, SecondsAndDeltas)
{
    // The conversion is done in double. A 0/0 time base gives NaN, and a zero numerator gives 0.0
    // rather than NaN.
    EXPECT_DOUBLE_EQ(toSeconds(2048, {1, 48000}), 2048.0 / 48000.0);
    EXPECT_DOUBLE_EQ(toSeconds(25, {1, 25}), 1.0);
    EXPECT_DOUBLE_EQ(toSeconds(AV_NOPTS_VALUE, {1, 25}), double(AV_NOPTS_VALUE) / 25.0); // not "N/A"
    EXPECT_TRUE(std::isnan(toSeconds(100, {0, 0})));
    EXPECT_EQ(toSeconds(100, {0, 25}), 0.0);

    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // The lowest operand is INT64_MIN + 1 because INT64_MIN itself is AV_NOPTS_VALUE, for which
    // timestampDelta gives 0.
    constexpr int64_t min = std::numeric_limits<int64_t>::min() + 1;
    // The expected result is a - b clamped to the int64 range: max - (-10) stays at max, and
    // (INT64_MIN + 1) - 10 stops at INT64_MIN. A missing timestamp on either side gives 0.
    const struct {
        int64_t a, b, expected;
    } deltas[] = {
        {45, 20, 25},
        {20, 45, -25},
        {AV_NOPTS_VALUE, 20, 0},
        {20, AV_NOPTS_VALUE, 0},
        {max, -10, max},  // saturates
        {min, 10, std::numeric_limits<int64_t>::min()},
        {max, max, 0},
    };
    for (const auto& d : deltas)
        EXPECT_EQ(timestampDelta(d.a, d.b), d.expected) << d.a << " - " << d.b;
}

TEST(FrameFields, Texts)
{
    // The caller picks the separator, and the fraction is printed as given, unreduced and with a
    // zero denominator left as it is.
    EXPECT_EQ(rationalText({13250, 50000}, '/'), "13250/50000");
    EXPECT_EQ(rationalText({16, 9}, ':'), "16:9");
    EXPECT_EQ(rationalText({-1, 0}, ':'), "-1:0");

    // One position per flag, in the order key, discard, corrupt, with an underscore where the flag
    // is clear.
    EXPECT_EQ(packetFlagsText(AV_PKT_FLAG_KEY), "K__");
    EXPECT_EQ(packetFlagsText(0), "___");
    EXPECT_EQ(packetFlagsText(AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_CORRUPT), "_DC");
    EXPECT_EQ(packetFlagsText(AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_CORRUPT), "KDC");

    EXPECT_EQ(pictureTypeText(AV_PICTURE_TYPE_I), "I");
    EXPECT_EQ(pictureTypeText(AV_PICTURE_TYPE_B), "B");
    EXPECT_EQ(pictureTypeText(AV_PICTURE_TYPE_NONE), "?");

    // The text opens with a newline and then gives three rows of three values, each row led by an
    // eight-digit row index and a colon.
    const int32_t rotate90[9] = {0, -65536, 0, 65536, 0, 0, 0, 0, 1 << 30};
    EXPECT_EQ(displayMatrixText(rotate90), "\n00000000:            0      -65536           0\n"
                                            "00000001:        65536           0           0\n"
                                            "00000002:            0           0  1073741824\n");
    // INT32_MIN and INT32_MAX must appear in full, so the columns have to hold the widest 32-bit
    // values.
    const int32_t extremes[9] = {INT32_MIN, INT32_MAX, -1, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(displayMatrixText(extremes).startsWith("\n00000000:  -2147483648  2147483647          -1\n"));
}

TEST(FrameFields, Timecodes)
{
    // 01:02:03:04 as an MPEG GOP timecode: hours << 19 | minutes << 13 | 1 << 12 | seconds << 6 | frames.
    const uint64_t gop = (uint64_t(0xabcd) << 32) | (1u << 19 | 2u << 13 | 1u << 12 | 3u << 6 | 4u);
    // The bits set in the upper 32 must not change the text.
    EXPECT_EQ(gopTimecodeText(gop), "01:02:03:04");

    // SMPTE 12M codes are binary-coded decimal: 10:20:30:15.
    const uint32_t code = 0x10u << 0 | 0x20u << 8 | 0x30u << 16 | 0x15u << 24;
    // The first element is the count of codes that follow. A count of 5 still prints only the
    // three codes present, and a count of 0 prints an empty list.
    const uint32_t five[4] = {5, code, code, code};
    EXPECT_EQ(smpteTimecodesText(five, {25, 1}), "[10:20:30:15, 10:20:30:15, 10:20:30:15]");
    const uint32_t one[4] = {1, code, 0, 0};
    EXPECT_EQ(smpteTimecodesText(one, {25, 1}), "[10:20:30:15]");
    const uint32_t none[4] = {0, code, code, code};
    EXPECT_EQ(smpteTimecodesText(none, {25, 1}), "[]");
    // An unknown frame rate still gives a text.
    EXPECT_EQ(smpteTimecodesText(one, {0, 0}).size(), 13);
}
