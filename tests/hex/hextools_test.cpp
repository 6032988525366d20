/*
 * Tests the small hex helpers: bytes as hex digits with an optional separator, recognising hex
 * digit characters, converting between byte offsets and line-and-column positions, and the default
 * HexOptions values.
 */
#include "hex/hextools.h"

#include <gtest/gtest.h>

TEST(HexTools, HexDigitsWithAndWithoutSeparator)
{
    // A separator of 0 means no separator, and empty input gives empty output.
    struct Case { QByteArray in; char sep; QByteArray out; };
    const Case cases[] = {
        {QByteArray::fromHex("4f0a"), ' ', "4f 0a"},
        {QByteArray::fromHex("4f0a"), 0, "4f0a"},
        {{}, ' ', {}},
        {QByteArray::fromHex("80ff00"), ':', "80:ff:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexTools::toHexDigits(c.in, c.sep), c.out) << c.out.constData();
}

TEST(HexTools, IsHexDigit)
{
    for (char c : QByteArray("0123456789abcdefABCDEF"))
        EXPECT_TRUE(HexTools::isHexDigit(c)) << c;
    // The explicit size 9 keeps the trailing NUL, so byte 0 is checked too. The other characters
    // are the ones next to the digit and letter ranges in ASCII.
    for (char c : QByteArray("gG /:@`x\0", 9))
        EXPECT_FALSE(HexTools::isHexDigit(c)) << int(c);
}

TEST(HexTools, PositionsAndOffsetsRoundTripAndALineLengthOfZeroHasNone)
{
    HexOptions options;
    struct Case { unsigned length; qint64 offset; HexPosition position; };
    const Case cases[] = {
        {16, 35, {2, 3}}, {16, 0, {0, 0}}, {16, 15, {0, 15}}, {16, 16, {1, 0}},
        {8, 5'000'000'000, {625'000'000, 0}},
    };
    for (const Case& c : cases) {
        options.lineLength = c.length;
        EXPECT_EQ(HexTools::positionOf(&options, c.offset), c.position) << c.offset;
        EXPECT_EQ(HexTools::offsetOf(&options, c.position), c.offset) << c.offset;
    }
    // With a line length of zero neither direction has an answer, and both report -1.
    options.lineLength = 0;
    EXPECT_EQ(HexTools::positionOf(&options, 35), (HexPosition{-1, -1}));
    EXPECT_EQ(HexTools::offsetOf(&options, {2, 3}), -1);
}

TEST(HexOptions, Defaults)
{
    const HexOptions o;
    EXPECT_EQ(o.flags, 1);
    EXPECT_EQ(o.lineLength, 16u);
    EXPECT_EQ(o.groupLength, 1u);
    EXPECT_EQ(o.scrollSteps, 1);
    EXPECT_EQ(o.unprintableChar, QLatin1Char('.'));
    EXPECT_EQ(o.invalidChar, QLatin1Char('?'));
    EXPECT_TRUE(o.copyAsLineBreaks);
    EXPECT_TRUE(o.hexLabel.isNull());
    EXPECT_TRUE(o.asciiLabel.isNull());
    EXPECT_FALSE(o.addressLabel.isNull());
    EXPECT_TRUE(o.addressLabel.isEmpty());
}
