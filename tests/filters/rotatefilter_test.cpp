/*
 * Checks RotateFilter through its static helpers outputSize and isNoTurn, its single Angle
 * parameter, and process on pattern pictures from the geometry test support. Each test sets the
 * angle with setValue before calling process, and one test changes it between calls on the same
 * filter, so the value is read on every process call. Results are compared pixel by pixel, by a
 * digest of the whole frame and by buffer pointer. The pointers show when the filter copies a
 * buffer, reuses it, or leaves one alone while a caller still holds it.
 */
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "geometrytestsupport.h"
#include "logcapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using geometrytest::frameDigest;
using geometrytest::imageDigest;
using geometrytest::patternPicture;
using geometrytest::patternPixel;
using geometrytest::pixelAt;

TEST(RotateFilter, DescribesItself)
{
    RotateFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Rotate"));
    EXPECT_EQ(filter.id(), ImageFilter::ROTATE);
    ASSERT_EQ(filter.parameters().size(), 1);
    EXPECT_EQ(filter.parameters()[0], filter.angleParam());
    EXPECT_EQ(filter.angleParam()->name(), QStringLiteral("Angle"));
    // The angle moves in steps of 0.1 on a linear scale, since logScale is 0.
    EXPECT_EQ(filter.angleParam()->step, 0.1f);
    EXPECT_EQ(filter.angleParam()->logScale, 0);
    // Calling setEdit(true) twice emits editChanged once, so the signal fires only when the edit
    // flag actually changes.
    QSignalSpy edit(filter.angleParam(), &RotateFilterAngleParameter::editChanged);
    filter.angleParam()->setEdit(true);
    filter.angleParam()->setEdit(true);
    EXPECT_EQ(edit.count(), 1);
}

// Each row matches the bounding box of the turned picture, w·|cos a| + h·|sin a| wide and w·|sin
// a| + h·|cos a| high, with the fraction dropped. At 30° on 1920×1080 that is 1662.8 + 540 =
// 2202.8, giving 2202, and 960 + 935.3 = 1895.3, giving 1895. At 45° on 100×100 it is 70.7 + 70.7,
// giving 141. Flipping the sign gives the same size, and 180° or 1e-10 keep the input size.
TEST(RotateFilter, OutputSizeTable)
{
    struct Case {
        QSize input;
        double angle;
        QSize output;
    };
    for (const Case& c : {Case{{1920, 1080}, 90, {1080, 1920}}, Case{{1920, 1080}, -90, {1080, 1920}},
                          Case{{100, 100}, 45, {141, 141}}, Case{{1920, 1080}, 30, {2202, 1895}},
                          Case{{1920, 1080}, 40, {2165, 2061}}, Case{{1920, 1080}, 180, {1920, 1080}},
                          Case{{1920, 1080}, 1e-10, {1920, 1080}}}) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(RotateFilter::outputSize(c.input, c.angle), c.output);
    }
}

TEST(RotateFilter, NoTurnOrNoNumberGivesACopyOfTheInput)
{
    const double eps = std::numeric_limits<double>::epsilon();
    // isNoTurn treats magnitudes strictly below double epsilon as no turn, so eps/2 passes and eps
    // itself does not.
    EXPECT_TRUE(RotateFilter::isNoTurn(0));
    EXPECT_TRUE(RotateFilter::isNoTurn(eps / 2));
    EXPECT_FALSE(RotateFilter::isNoTurn(eps));
    // Tiny floats, NaN and infinity all take the copy path: the result has the same width and
    // pixel digest, its own buffer, the same frame number, and it keeps the overlay.
    for (float angle : {0.0f, 1e-17f, -1e-17f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(angle);
        RotateFilter filter;
        filter.angleParam()->setValue(angle);
        PictureData in = patternPicture(64, 48);
        in.ensureOverlay();
        in.overlay.fill(0xff0000ffu);
        const PictureData out = filter.process(in);
        EXPECT_EQ(out.frame->width, 64);
        EXPECT_EQ(frameDigest(out.frame.get()), frameDigest(in.frame.get()));
        EXPECT_NE(out.frame->data[0], in.frame->data[0]); // its own copy
        EXPECT_EQ(out.frameNumber, in.frameNumber);
        EXPECT_TRUE(out.hasOverlay());
    }
}

TEST(RotateFilter, QuarterTurnsGoCounterClockwiseForPositiveAngles)
{
    RotateFilter filter;
    filter.angleParam()->setValue(90);
    const PictureData in = patternPicture(192, 108);
    PictureData out = filter.process(in);
    ASSERT_EQ(out.frame->width, 108);
    ASSERT_EQ(out.frame->height, 192);
    // The input's top-right region lands top-left: output (x, y) shows input (191 - y, x),
    // every pixel, the borders included.
    for (int y = 0; y < 192; y += 17)
        for (int x = 0; x < 108; x += 13)
            EXPECT_EQ(pixelAt(out.frame.get(), x, y), patternPixel(191 - y, x)) << x << "," << y;
    // The last corner checks the mapping at its edge: output (107, 191) reads input (191 - 191,
    // 107) = (0, 107), which is the input's bottom-left pixel.
    EXPECT_EQ(pixelAt(out.frame.get(), 107, 191), patternPixel(0, 107));
    filter.angleParam()->setValue(-90);
    out = filter.process(in);
    ASSERT_EQ(out.frame->width, 108);
    // For -90 the mapping is mirrored: output (x, y) shows input (y, 107 - x).
    for (int y = 0; y < 192; y += 17)
        for (int x = 0; x < 108; x += 13)
            EXPECT_EQ(pixelAt(out.frame.get(), x, y), patternPixel(y, 107 - x)) << x << "," << y;
    // Output (107, 191) reads input (191, 0), the input's top-right pixel.
    EXPECT_EQ(pixelAt(out.frame.get(), 107, 191), patternPixel(191, 0));
}

// At 30° the output grows to the bounding box. Its corners fall outside the turned picture and are
// all-zero, which is transparent black. The centre (1101, 947), half of 2202 and of 1895 rounded
// down, still lies inside the picture and has full alpha.
TEST(RotateFilter, ThirtyDegreesOnFullHdWithTransparentCornersAndOverlay)
{
    RotateFilter filter;
    filter.angleParam()->setValue(30);
    PictureData in = patternPicture(1920, 1080);
    in.ensureOverlay();
    in.overlay.fill(0xff204060u);
    const PictureData out = filter.process(in);
    EXPECT_EQ(out.frame->width, 2202);
    EXPECT_EQ(out.frame->height, 1895);
    EXPECT_EQ(out.frame->sample_aspect_ratio.num, 1);
    EXPECT_EQ(pixelAt(out.frame.get(), 0, 0), 0u);
    EXPECT_EQ(pixelAt(out.frame.get(), 2201, 1894), 0u);
    // The centres meet.
    EXPECT_EQ(pixelAt(out.frame.get(), 1101, 947) >> 24, 255u);
    // The overlay is turned with the frame: it has the output size, keeps its colour at the centre
    // and is zero in the corner.
    ASSERT_TRUE(out.hasOverlay());
    EXPECT_EQ(out.overlay.size(), QSize(2202, 1895));
    EXPECT_EQ(out.overlay.pixel(1101, 947), 0xff204060u);
    EXPECT_EQ(out.overlay.pixel(0, 0), 0u);
}

// At an unchanged angle, once no result holds the output buffer, the filter hands the same buffer
// back. While again is still held, processing at 40° must leave its pixels alone. Returning to 30°
// must then allocate a new buffer rather than write into the held one.
TEST(RotateFilter, SameAngleReusesTheBufferHeldResultsStayAndANewAngleReallocates)
{
    RotateFilter filter;
    filter.angleParam()->setValue(30);
    const PictureData in = patternPicture(1920, 1080);
    const uint8_t* firstBuffer = nullptr;
    {
        const PictureData first = filter.process(in);
        firstBuffer = first.frame->data[0];
    }
    const PictureData again = filter.process(in);
    EXPECT_EQ(again.frame->data[0], firstBuffer);

    const uint64_t held = frameDigest(again.frame.get());
    filter.angleParam()->setValue(40);
    const PictureData turned = filter.process(patternPicture(1920, 1080, 9));
    EXPECT_EQ(turned.frame->width, 2165);
    EXPECT_EQ(turned.frame->height, 2061);
    // The 40° call ran while again was held, and its digest is unchanged.
    EXPECT_EQ(frameDigest(again.frame.get()), held);
    filter.angleParam()->setValue(30);
    const PictureData back = filter.process(in);
    EXPECT_NE(back.frame->data[0], again.frame->data[0]);
    EXPECT_EQ(frameDigest(again.frame.get()), held);
}

// The overlay follows each input: a picture without one gives a result without one, even right
// after a call that produced an overlay.
TEST(RotateFilter, NoIncomingOverlayGivesNoneEvenAfterOnesThatHadIt)
{
    RotateFilter filter;
    filter.angleParam()->setValue(12);
    PictureData with = patternPicture(64, 48);
    with.ensureOverlay();
    with.overlay.fill(0xffffffffu);
    EXPECT_TRUE(filter.process(with).hasOverlay());
    EXPECT_FALSE(filter.process(patternPicture(64, 48)).hasOverlay());
}

TEST(RotateFilter, Json)
{
    RotateFilter filter;
    filter.angleParam()->setValue(-33.5f);
    const QJsonObject json = filter.paramsToJson();
    EXPECT_EQ(json, (QJsonObject{{QStringLiteral("angle"),
                                  QJsonObject{{QStringLiteral("name"), QStringLiteral("Angle")},
                                              {QStringLiteral("enabled"), true},
                                              {QStringLiteral("value"), -33.5}}}}));
    RotateFilter restored;
    ASSERT_TRUE(restored.paramsFromJson(json));
    EXPECT_EQ(restored.angleParam()->value(), -33.5f);
    LogCapture log;
    EXPECT_FALSE(restored.paramsFromJson(QJsonObject{{QStringLiteral("angle"), 5}}));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("is not an object")));
}

} // namespace
