/*
 * Tests the levels math and LevelFilter on one-colour BGRA pictures. levelsmath::levelsTable maps
 * black, white and gamma to a 256-entry table. The filter applies the table to one chosen channel
 * or through luminance, leaving alpha unchanged, and takes its histogram from the picture before
 * the table. Further cases check that black and white pull each other rather than cross. JSON
 * restores the parameters, accepts a gamma of 0 or below by holding it to 0.1, and reads keys in
 * order until one is missing.
 */
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/levelfilter.h"
#include "filters/levelsmath.h"
#include "framesupport.h"
#include "logcapture.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using filtertest::makeFrame;

// Channel values in BGRA memory order; ints so expectations compare without casts.
struct Bgra {
    int b, g, r, a;
};

// A BGRA picture of one colour.
PictureData bgraPicture(Bgra colour, int width = 8, int height = 4)
{
    PictureData picture;
    // makeFrame's x is the byte index in a packed row, so x % 4 selects B, G, R or A for every
    // pixel; 7 is the frame's pts.
    picture.frame = makeFrame(width, height, AV_PIX_FMT_BGRA, 7, [&](int x, int) {
        const int values[4] = {colour.b, colour.g, colour.r, colour.a};
        return uint8_t(values[x % 4]);
    });
    picture.source = picture.frame;
    picture.frameNumber = 3;
    picture.pts = 7;
    return picture;
}

// Bytes of pixel (x, y) in B, G, R, A order, found through the frame's stride.
Bgra pixelAt(const PictureData& picture, int x, int y)
{
    const uint8_t* p = picture.frame->data[0] + y * picture.frame->linesize[0] + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

TEST(LevelsMath, TableFromBlackWhiteAndGamma)
{
    struct Case {
        const char* what;
        int black;
        int white;
        double gamma;
        std::vector<std::pair<int, int>> entries; // level -> value
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Levels between black and white spread over 0..255 and are rounded. With white 128, level 100
    // gives 100 * 255 / 128 = 199.2, so 199, and level 64 gives 127.5, which rounds to the even
    // 128. Gamma acts as an exponent of 1 / gamma: 255 * (128 / 255)^(1/2) = 180.7, so 181. With
    // black equal to white, levels at or below that point give 0 and levels above it give 255.
    const std::vector<Case> cases = {
        {"defaults are the identity", 0, 255, 1.0, {{0, 0}, {1, 1}, {100, 100}, {254, 254}, {255, 255}}},
        {"white 128: doubled, ties to even", 0, 128, 1.0, {{64, 128}, {100, 199}, {127, 253}, {128, 255}, {255, 255}}},
        {"gamma 2 lifts the middle", 0, 255, 2.0, {{128, 181}, {0, 0}, {255, 255}}},
        {"gamma 0.5 lowers it", 0, 255, 0.5, {{128, 64}}},
        {"black equals white: a threshold", 90, 90, 1.0, {{89, 0}, {90, 0}, {91, 255}}},
        {"NaN gamma counts as 1", 0, 255, nan, {{100, 100}}},
        {"gamma 0 is held to 0.1", 0, 255, 0.0, {{128, 0}, {254, 245}}},
        {"negative gamma too", 0, 255, -3.0, {{128, 0}}},
        {"gamma 50 is held to 10", 0, 255, 50.0, {{1, 147}}},
        {"black below 0 and white above 255 are held", -20, 300, 1.0, {{100, 100}}},
        {"white below black meets it", 200, 100, 1.0, {{200, 0}, {201, 255}}},
    };
    // Gamma is held to 0.1..10: at 10, level 1 gives 255 * (1 / 255)^0.1 = 146.5, so 147, and at
    // 0.1 level 128 gives 0.26, so 0. Black and white are held to 0..255, and a white below black
    // is raised to black.
    for (const Case& c : cases) {
        const levelsmath::Table table = levelsmath::levelsTable(c.black, c.white, c.gamma);
        for (const auto& [level, value] : c.entries)
            EXPECT_EQ(table[size_t(level)], value) << c.what << ", level " << level;
    }
}

TEST(LevelsMath, LuminanceIsTruncatedInTheStatedOrder)
{
    EXPECT_EQ(levelsmath::luminance(5, 5, 5), 4); // just under 5
    EXPECT_EQ(levelsmath::luminance(0, 0, 255), 18);
    EXPECT_EQ(levelsmath::luminance(255, 255, 255), 254); // truncated as well
    EXPECT_EQ(levelsmath::luminance(0, 0, 13), 0);
}

TEST(LevelFilter, IdentityParametersAndDefaults)
{
    LevelFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Levels"));
    EXPECT_EQ(filter.id(), ImageFilter::LEVEL);
    EXPECT_EQ(filter.stage(), ImageFilter::FILTERING);
    EXPECT_EQ(filter.supportedPixelFormats(), QList<int>{AV_PIX_FMT_BGRA});
    QStringList names;
    for (FilterParameter* p : filter.parameters())
        names << p->name();
    // This is the order parameters() returns; the JSON keys differ, with mode standing for
    // Channel.
    EXPECT_EQ(names, (QStringList{"Channel", "black", "gamma", "white"}));
    EXPECT_EQ(filter.gamma()->logScale, 1);
    // The defaults give the identity table.
    for (int i : {0, 77, 255})
        EXPECT_EQ(filter.lutAt(i), i);
}

TEST(LevelFilter, PicturesThroughEachMode)
{
    struct Case {
        const char* what;
        int mode;
        int black;
        int white;
        float gamma;
        Bgra in;
        Bgra out;
    };
    // In a channel mode only that channel goes through the table, and the other channels and alpha
    // are copied. In luminance mode, a pixel whose brightness maps to 0 becomes black, and grey
    // 128 at gamma 2 becomes 181 in all three channels. Pure blue at full level comes through
    // unchanged.
    const std::vector<Case> cases = {
        {"red, white 128: 64 -> 128", LevelFilter::RED, 0, 128, 1.0f, {10, 20, 64, 255}, {10, 20, 128, 255}},
        {"red, white 128: 100 -> 199", LevelFilter::RED, 0, 128, 1.0f, {10, 20, 100, 200}, {10, 20, 199, 200}},
        {"red, white 128: 128 -> 255", LevelFilter::RED, 0, 128, 1.0f, {10, 20, 128, 255}, {10, 20, 255, 255}},
        {"red, white 128: 200 -> 255", LevelFilter::RED, 0, 128, 1.0f, {1, 2, 200, 3}, {1, 2, 255, 3}},
        {"green only", LevelFilter::GREEN, 0, 128, 1.0f, {64, 64, 64, 255}, {64, 128, 64, 255}},
        {"blue only", LevelFilter::BLUE, 0, 128, 1.0f, {64, 64, 64, 255}, {128, 64, 64, 255}},
        {"defaults leave red mode unchanged", LevelFilter::RED, 0, 255, 1.0f, {13, 0, 0, 255}, {13, 0, 0, 255}},
        {"luminance gamma 2: mid grey", LevelFilter::LUMINANCE, 0, 255, 2.0f, {128, 128, 128, 255}, {181, 181, 181, 255}},
        {"luminance: brightness 0 becomes black", LevelFilter::LUMINANCE, 0, 255, 1.0f, {13, 0, 0, 255}, {0, 0, 0, 255}},
        {"luminance defaults keep other pixels", LevelFilter::LUMINANCE, 0, 255, 1.0f, {30, 60, 90, 128}, {30, 60, 90, 128}},
        {"luminance gamma 2: pure blue keeps its hue", LevelFilter::LUMINANCE, 0, 255, 2.0f, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {"an unknown mode acts as luminance", 7, 0, 255, 2.0f, {128, 128, 128, 255}, {181, 181, 181, 255}},
    };
    for (const Case& c : cases) {
        LevelFilter filter;
        filter.mode()->setValue(c.mode);
        filter.white()->setValue(c.white);
        filter.black()->setValue(c.black);
        filter.gamma()->setValue(c.gamma);
        const PictureData in = bgraPicture(c.in);
        const PictureData out = filter.process(in);
        ASSERT_TRUE(out.frame) << c.what;
        EXPECT_EQ(out.frameNumber, 3) << c.what;
        EXPECT_EQ(out.pts, 7) << c.what;
        EXPECT_EQ(out.frame->pts, 7) << c.what;
        // The first and last pixels of the 8 by 4 picture.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 3}}) {
            const Bgra got = pixelAt(out, x, y);
            EXPECT_EQ(got.b, c.out.b) << c.what;
            EXPECT_EQ(got.g, c.out.g) << c.what;
            EXPECT_EQ(got.r, c.out.r) << c.what;
            EXPECT_EQ(got.a, c.out.a) << c.what;
        }
        EXPECT_EQ(pixelAt(in, 0, 0).r, c.in.r) << c.what << ": the input is never written";
    }
}

TEST(LevelFilter, HistogramOfThePictureBeforeTheTable)
{
    struct Case {
        const char* what;
        int mode;
        Bgra colour;
        int bin;
    };
    // Each one-colour 100 by 100 picture puts all its weight in one bin, which reads 1.0 while
    // every other bin reads 0; in luminance mode grey 5 lands in bin 4 because luminance is
    // truncated.
    const std::vector<Case> cases = {
        {"grey 128, luminance", LevelFilter::LUMINANCE, {128, 128, 128, 255}, 128},
        {"grey 5 falls just under 5", LevelFilter::LUMINANCE, {5, 5, 5, 255}, 4},
        {"red channel", LevelFilter::RED, {1, 2, 200, 255}, 200},
        {"green channel", LevelFilter::GREEN, {1, 2, 200, 255}, 2},
        {"blue channel", LevelFilter::BLUE, {1, 2, 200, 255}, 1},
    };
    for (const Case& c : cases) {
        LevelFilter filter;
        filter.mode()->setValue(c.mode);
        filter.white()->setValue(100); // the table does not change what is counted
        QSignalSpy updated(&filter, &LevelFilter::histogramUpdated);
        filter.process(bgraPicture(c.colour, 100, 100));
        EXPECT_EQ(updated.count(), 1) << c.what;
        for (int bin = 0; bin < 256; ++bin)
            EXPECT_EQ(filter.histogramAt(bin), bin == c.bin ? 1.0f : 0.0f) << c.what << ", bin " << bin;
    }
    LevelFilter filter;
    // Bins outside 0..255 read 0.
    EXPECT_EQ(filter.histogramAt(-1), 0.0f);
    EXPECT_EQ(filter.histogramAt(256), 0.0f);
}

TEST(LevelFilter, BoundsNeverCross)
{
    LevelFilter filter;
    // Raising black above white pulls white up to 200, and lowering white below black pulls black
    // down to 10; the table then becomes a threshold at that level, giving 0 at it and 255 just
    // above.
    filter.white()->setValue(150);
    filter.black()->setValue(200);
    EXPECT_EQ(filter.black()->value(), 200);
    EXPECT_EQ(filter.white()->value(), 200);
    EXPECT_EQ(filter.lutAt(200), 0);
    EXPECT_EQ(filter.lutAt(201), 255);

    LevelFilter other;
    other.black()->setValue(20);
    other.white()->setValue(10);
    EXPECT_EQ(other.black()->value(), 10);
    EXPECT_EQ(other.white()->value(), 10);
    EXPECT_EQ(other.lutAt(10), 0);
    EXPECT_EQ(other.lutAt(11), 255);
}

TEST(LevelFilterJson, RoundTripAndSessionValuesOutOfRange)
{
    LevelFilter filter;
    filter.mode()->setValue(LevelFilter::GREEN);
    filter.gamma()->setValue(2.0f);
    filter.black()->setValue(10);
    const QJsonObject params = filter.paramsToJson();
    // keys() lists the keys sorted.
    EXPECT_EQ(params.keys(), (QStringList{"black", "gamma", "mode", "white"}));
    LevelFilter copy;
    EXPECT_TRUE(copy.paramsFromJson(params));
    EXPECT_EQ(copy.mode()->value(), LevelFilter::GREEN);
    EXPECT_EQ(copy.black()->value(), 10);
    EXPECT_EQ(copy.lutAt(128), filter.lutAt(128));

    // A session's gamma of 0 or NaN builds a table rather than failing.
    for (const double gamma : {0.0, -1.0}) {
        QJsonObject bad = params;
        QJsonObject g = bad.value(QStringLiteral("gamma")).toObject();
        g.insert(QStringLiteral("value"), gamma);
        bad.insert(QStringLiteral("gamma"), g);
        LevelFilter restored;
        EXPECT_TRUE(restored.paramsFromJson(bad));
        // The session's gamma is held to 0.1, so with black 10 the table equals levelsTable(10,
        // 255, 0.1).
        EXPECT_EQ(restored.lutAt(128), levelsmath::levelsTable(10, 255, 0.1)[128]);
        const PictureData out = restored.process(bgraPicture({128, 128, 128, 255}));
        EXPECT_TRUE(out.frame);
    }
    LevelFilter nanGamma;
    // A NaN gamma set directly counts as 1, so the table stays the identity.
    nanGamma.gamma()->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nanGamma.lutAt(100), 100);

    LogCapture log;
    QJsonObject missing = params;
    missing.remove(QStringLiteral("white"));
    LevelFilter partial;
    // The missing white makes the read fail with a warning that names the key.
    EXPECT_FALSE(partial.paramsFromJson(missing));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("json parser \"white\" is not an object")));
    EXPECT_EQ(partial.mode()->value(), LevelFilter::GREEN); // read before the failing key
}

} // namespace
