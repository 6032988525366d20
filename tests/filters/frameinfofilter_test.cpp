/*
 * Tests the frame info text helpers and FrameInfoFilter: seconds with three decimals from
 * microsecond durations and from pts in a time base, margins and block corners, the lines built
 * from a picture's number, duration, pts, type and file name, their drawing onto the picture's
 * overlay in each corner and size, and the JSON round trip of the filter's parameters. Drawing
 * tests install the embedded fonts first and find the text by the bounding box of every
 * non-transparent overlay pixel, allowing a few pixels for glyph bearings.
 */
#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterintrange.h"
#include "filters/frameinfofilter.h"
#include "filters/frameinfotext.h"
#include "framesupport.h"
#include "logcapture.h"
#include "widgets/installembeddedfonts.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <limits>

namespace {

using filtertest::makeFrame;

// The static makes the installation run once per process; a failed assertion stops only this
// helper, not the calling test.
void installFonts()
{
    static const bool installed = bool(installEmbeddedFonts());
    ASSERT_TRUE(installed);
}

TEST(FrameInfoText, SecondsWithThreeDecimals)
{
    using frameinfotext::SecondsText;
    struct Case {
        const char* what;
        SecondsText got;
        SecondsText expected;
    };
    // Extreme values check that the seconds and pts arithmetic neither overflows nor loses the
    // sign.
    const int64_t big = std::numeric_limits<int64_t>::max();
    const int64_t small = std::numeric_limits<int64_t>::min();
    const std::vector<Case> cases = {
        {"40 ms", frameinfotext::durationText(40'000), {"0", "040"}},
        {"1.5 s", frameinfotext::durationText(1'500'000), {"1", "500"}},
        {"zero", frameinfotext::durationText(0), {"0", "000"}},
        {"negative duration", frameinfotext::durationText(-40'000), {"-0", "040"}},
        {"negative seconds", frameinfotext::durationText(-1'500'000), {"-1", "500"}},
        {"under a millisecond", frameinfotext::durationText(-999), {"0", "000"}},
        {"the smallest duration", frameinfotext::durationText(small), {"-9223372036854", "775"}},
        {"pts 3003 at 1/90000", frameinfotext::ptsText(3003, {1, 90000}), {"0", "033"}},
        {"pts 90 at 1/90000", frameinfotext::ptsText(90, {1, 90000}), {"0", "001"}},
        {"negative pts", frameinfotext::ptsText(-3003, {1, 90000}), {"-0", "033"}},
        {"no time base", frameinfotext::ptsText(3003, {0, 1}), {"0", "000"}},
        {"a zero denominator", frameinfotext::ptsText(3003, {1, 0}), {"0", "000"}},
        {"no overflow", frameinfotext::ptsText(big, {1001, 1}), {"9232595408891630582807", "000"}},
        {"no overflow below", frameinfotext::ptsText(small, {1, 1}), {"-9223372036854775808", "000"}},
    };
    // On failure both parts are printed as whole.millis so the case can be read directly.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what << ": " << c.got.whole.toStdString() << "." << c.got.millis.toStdString();
}

TEST(FrameInfoText, MarginAndCorners)
{
    // The expected margins fit half the text size, at least 8: 12 gives 8, 17 gives 8, 40 gives
    // 20.
    EXPECT_EQ(frameinfotext::margin(12), 8);
    EXPECT_EQ(frameinfotext::margin(17), 8);
    EXPECT_EQ(frameinfotext::margin(40), 20);
    const QSize overlay(320, 240);
    struct Case {
        int position;
        QPoint origin;
    };
    // A block 100 wide of 3 lines 15 high, margin 8.
    const std::vector<Case> cases = {{0, {8, 8}}, {1, {8, 187}}, {2, {212, 187}}, {3, {212, 8}}, {9, {8, 8}}};
    // Three lines of 15 make a block 45 high, so position 1 starts at 240 - 8 - 45 = 187 and
    // position 2 at 320 - 8 - 100 = 212; position 9, outside the four corners, falls back to the
    // top left.
    for (const Case& c : cases)
        EXPECT_EQ(frameinfotext::blockOrigin(c.position, overlay, 100, 15, 3, 8), c.origin) << c.position;
}

// The picture's source is its own frame, so the lines can read the time base and picture type from
// it; no overlay is made yet.
PictureData infoPicture(int64_t number, int64_t pts, int64_t duration, AVPictureType type, AVRational timeBase = {1, 90000})
{
    PictureData picture;
    picture.frame = makeFrame(320, 240, AV_PIX_FMT_YUV420P, pts, {}, timeBase);
    picture.frame->pict_type = type;
    picture.source = picture.frame;
    picture.frameNumber = number;
    picture.pts = pts;
    picture.duration = duration;
    return picture;
}

TEST(FrameInfoFilter, LinesFromThePicture)
{
    // 3003 at 1/90000 is about 0.0333 s, hence "PTS: 0.033"; an empty file name prints "unknown"
    // and AV_NOPTS_VALUE prints "N/A".
    FrameInfoFilter named(QStringLiteral("clip.mp4"));
    EXPECT_EQ(named.lines(infoPicture(7, 3003, 40'000, AV_PICTURE_TYPE_B)),
              (QStringList{"Frame: 7", "Duration: 0.040", "PTS: 0.033", "Frame Type: B", "File: clip.mp4"}));
    FrameInfoFilter unnamed(QString{});
    EXPECT_EQ(unnamed.lines(infoPicture(-1, AV_NOPTS_VALUE, -40'000, AV_PICTURE_TYPE_I)),
              (QStringList{"Frame: -1", "Duration: -0.040", "PTS: N/A", "Frame Type: I", "File: unknown"}));
    PictureData noSource = infoPicture(3, -3003, 1'500'000, AV_PICTURE_TYPE_P);
    EXPECT_EQ(unnamed.lines(noSource).at(2), QStringLiteral("PTS: -0.033"));
    // Without a source the PTS line reads 0.000 and the type "?", so both depend on the source
    // frame rather than only on picture.pts.
    noSource.source.reset();
    EXPECT_EQ(unnamed.lines(noSource).at(2), QStringLiteral("PTS: 0.000"));
    EXPECT_EQ(unnamed.lines(noSource).at(3), QStringLiteral("Frame Type: ?"));
    // Hidden lines are left out and the remaining ones keep their order.
    unnamed.showFrameNumberParam()->setValue(false);
    unnamed.showFilenameParam()->setValue(false);
    EXPECT_EQ(unnamed.lines(noSource), (QStringList{"Duration: 1.500", "PTS: 0.000", "Frame Type: ?"}));
}

// The smallest rectangle holding every pixel of the overlay that is not fully transparent.
QRect inkOf(const QImage& overlay)
{
    // A default QRect is null, so the first inked pixel starts the union; an overlay with no ink
    // gives an empty rectangle.
    QRect ink;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            if (qAlpha(overlay.pixel(x, y)) != 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST(FrameInfoFilter, FiveWhiteLinesTopLeftByDefault)
{
    installFonts();
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Roboto"))).family(), QStringLiteral("Roboto"));
    FrameInfoFilter filter(QStringLiteral("clip.mp4"));
    EXPECT_EQ(filter.name(), QStringLiteral("frame-info"));
    EXPECT_EQ(filter.stage(), ImageFilter::POST_FILTERING);
    // -1 advertises any pixel format, so negotiation never adds a conversion in front of this
    // filter.
    EXPECT_EQ(filter.supportedPixelFormats(), QList<int>{-1});
    const PictureData in = infoPicture(7, 3003, 40'000, AV_PICTURE_TYPE_B);
    const PictureData out = filter.process(in);
    ASSERT_TRUE(out.hasOverlay());
    const QRect ink = inkOf(out.overlay);
    ASSERT_FALSE(ink.isEmpty());
    // The first glyph's side bearing and the font's ascent push the ink a few pixels past the
    // margin of 8.
    EXPECT_GE(ink.left(), 8);
    EXPECT_LE(ink.left(), 10);
    EXPECT_GE(ink.top(), 8);
    EXPECT_LE(ink.top(), 14);
    QFont roboto(QStringLiteral("Roboto"));
    roboto.setPixelSize(12);
    // The default text is drawn at pixel size 12, so five lines end below four line heights and no
    // lower than five.
    const int lineHeight = QFontMetrics(roboto).height();
    EXPECT_LE(ink.bottom(), 8 + 5 * lineHeight);
    EXPECT_GT(ink.bottom(), 8 + 4 * lineHeight);
    // White text: every inked pixel is grey at its own alpha (premultiplied white).
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const QRgb p = out.overlay.pixel(x, y);
            ASSERT_EQ(qRed(p), qAlpha(p));
            ASSERT_EQ(qBlue(p), qAlpha(p));
        }
    // The picture itself is untouched.
    EXPECT_EQ(std::memcmp(out.frame->data[0], in.frame->data[0], 320), 0);
}

TEST(FrameInfoFilter, CornersMarginsAndSizes)
{
    installFonts();
    struct Case {
        const char* what;
        int position;
        int size;
        int margin;
    };
    // The case names give the drawn size: 200 is drawn at 64 with a margin of 32, and 2 at 8 with
    // a margin of 8.
    const std::vector<Case> cases = {
        {"bottom right", FrameInfoFilter::BOTTOM_RIGHT, 12, 8},
        {"bottom left, size 40", FrameInfoFilter::BOTTOM_LEFT, 40, 20},
        {"top right", FrameInfoFilter::TOP_RIGHT, 12, 8},
        {"top left, size 200 drawn at 64", FrameInfoFilter::TOP_LEFT, 200, 32},
        {"top left, size 2 drawn at 8", FrameInfoFilter::TOP_LEFT, 2, 8},
    };
    for (const Case& c : cases) {
        FrameInfoFilter filter(QStringLiteral("x.mp4"));
        filter.textPositionParam()->setValue(c.position);
        filter.textSizeParam()->setValue(c.size);
        filter.showFrameDurationParam()->setValue(false);
        filter.showFrameTypeParam()->setValue(false);
        PictureData in = infoPicture(7, 3003, 40'000, AV_PICTURE_TYPE_B);
        // A 1280x720 frame keeps the corners far apart, and a six-digit frame number makes the
        // first line wide.
        in.frame = makeFrame(1280, 720, AV_PIX_FMT_YUV420P);
        in.frameNumber = 123456;
        const QRect ink = inkOf(filter.process(in).overlay);
        ASSERT_FALSE(ink.isEmpty()) << c.what;
        const bool right = c.position == FrameInfoFilter::BOTTOM_RIGHT || c.position == FrameInfoFilter::TOP_RIGHT;
        const bool bottom = c.position == FrameInfoFilter::BOTTOM_RIGHT || c.position == FrameInfoFilter::BOTTOM_LEFT;
        if (right) {
            EXPECT_LE(ink.right(), 1280 - c.margin - 1) << c.what;
            // The rightmost ink may sit up to three pixels inside the margin because of the last
            // glyph's bearing.
            EXPECT_GE(ink.right(), 1280 - c.margin - 4) << c.what;
        } else {
            EXPECT_GE(ink.left(), c.margin) << c.what;
            EXPECT_LE(ink.left(), c.margin + 6) << c.what; // the glyph's side bearing
        }
        if (bottom) {
            EXPECT_LE(ink.bottom(), 720 - c.margin - 1) << c.what;
            // The lowest ink may lie up to half the text size above the margin, room for the
            // line's descent.
            EXPECT_GE(ink.bottom(), 720 - c.margin - c.size / 2) << c.what;
        } else {
            EXPECT_GE(ink.top(), c.margin) << c.what;
        }
    }
}

TEST(FrameInfoFilter, NoLinesNoInkAndEarlierDrawingKept)
{
    FrameInfoFilter filter(QStringLiteral("x.mp4"));
    for (FilterParameterBool* s : {filter.showFrameNumberParam(), filter.showFrameDurationParam(), filter.showPtsParam(),
                                   filter.showFrameTypeParam(), filter.showFilenameParam()})
        s->setValue(false);
    // With every line hidden the filter still gives an overlay, only a fully transparent one.
    const PictureData bare = filter.process(infoPicture(1, 1, 1, AV_PICTURE_TYPE_I));
    ASSERT_TRUE(bare.hasOverlay());
    EXPECT_TRUE(inkOf(bare.overlay).isEmpty());

    FrameInfoFilter drawing(QStringLiteral("x.mp4"));
    drawing.textColorParam()->setValue(QColor(255, 0, 0));
    PictureData in = infoPicture(1, 1, 1, AV_PICTURE_TYPE_I);
    // The overlay is filled opaque blue before processing to check that the filter draws over it
    // and does not clear it.
    in.ensureOverlay();
    in.overlay.fill(qRgba(0, 0, 255, 255));
    const PictureData out = drawing.process(in);
    EXPECT_EQ(out.overlay.pixel(300, 200), qRgba(0, 0, 255, 255));
    const QRect ink = QRect(8, 8, 100, 60);
    bool red = false;
    for (int y = ink.top(); y < ink.bottom(); ++y)
        for (int x = ink.left(); x < ink.right(); ++x)
            red = red || qRed(out.overlay.pixel(x, y)) > 200;
    EXPECT_TRUE(red);
    EXPECT_EQ(in.overlay.pixel(10, 10), qRgba(0, 0, 255, 255)); // the input's overlay is not drawn on
}

TEST(FrameInfoFilterJson, EightKeysAndAMissingOne)
{
    FrameInfoFilter filter(QStringLiteral("x.mp4"));
    filter.textSizeParam()->setValue(30);
    filter.showPtsParam()->setValue(false);
    const QJsonObject params = filter.paramsToJson();
    EXPECT_EQ(params.keys().size(), 8);
    FrameInfoFilter copy(QString{});
    // A filter built with no file name still takes every parameter from another's JSON.
    EXPECT_TRUE(copy.paramsFromJson(params));
    EXPECT_EQ(copy.textSizeParam()->value(), 30);
    EXPECT_FALSE(copy.showPtsParam()->value());

    LogCapture log;
    QJsonObject missing = params;
    // textColor replaced by a number makes the whole load fail and log a warning naming the key.
    missing.insert(QStringLiteral("textColor"), 5);
    EXPECT_FALSE(FrameInfoFilter(QString{}).paramsFromJson(missing));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("json parser \"textColor\" is not an object")));
}

} // namespace
