/*
 * Drives the exposure, flip, aspect-ratio and crop filters and the export-frame settings holder
 * through their parameters and process(). It checks names, ranges, JSON keys and round trips, then
 * the pixels each filter produces. Helpers build BGRA frames whose bytes encode their position,
 * compare planes byte by byte while skipping row padding, and attach a position-coded overlay.
 * Most pixel tests also check that the input frame and overlay stay as they were, and that frame
 * number, timestamps, duration and source carry over. Several tests load values a session could
 * hold but an editor does not offer, and expect a defined picture or a logged warning.
 */
#include "filters/aspectratiofilter.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "context/exportframefilter.h"
#include "filters/exposurefilter.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparameterenumt.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/fliprotatefilter.h"
#include "framesupport.h"
#include "player/filterrevisionwatcher.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

// Pixel tables of the exposure, flip, aspect-ratio and crop filters and the export-frame
// settings holder, on frames whose rows are padded (odd widths).

namespace {

using filtertest::makeFrame;

// A BGRA picture whose bytes tell where they are: blue x, green y, red x + y, alpha 200 + c.
PictureData basicPattern(int width, int height, AVRational sar = {1, 1})
{
    PictureData p;
    // Byte column x belongs to pixel x / 4. For pixel 10 on row 3 the bytes are blue 30, green 15,
    // red 13 and alpha 213, the values the exposure test later doubles. Values wrap through
    // uint8_t, so blue wraps modulo 256 from pixel 86 on.
    p.frame = makeFrame(width, height, AV_PIX_FMT_BGRA, 7, [](int x, int y) {
        const int pixel = x / 4;
        switch (x % 4) {
        case 0: return uint8_t(pixel * 3);
        case 1: return uint8_t(y * 5);
        case 2: return uint8_t(pixel + y);
        default: return uint8_t(200 + (pixel + y) % 50);
        }
    }, {1, 25}, sar);
    // Distinct values let expectSameInfo catch a filter that drops or resets them.
    p.frameNumber = 41;
    p.pts = 7;
    p.duration = 40000;
    return p;
}

const uint8_t* basicPixel(const AVFrame* f, int x, int y, int plane = 0, int bytes = 4)
{
    // bytes is 4 for a BGRA pixel and 1 for a YUV sample. Rows step by linesize, so row padding is
    // skipped.
    return f->data[plane] + y * f->linesize[plane] + x * bytes;
}

// Every byte of every plane (within the plane's width, not the padding).
std::vector<uint8_t> basicBytes(const AVFrame* f)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    std::vector<uint8_t> out;
    for (int plane = 0; plane < av_pix_fmt_count_planes(AVPixelFormat(f->format)); ++plane) {
        // av_image_get_linesize gives the bytes of real data in one row of the plane, for example
        // 33 * 4 = 132 for a 33-wide BGRA frame, so padding never enters the comparison.
        const int w = av_image_get_linesize(AVPixelFormat(f->format), f->width, plane);
        // Chroma height is shifted by log2_chroma_h with rounding up: a 17-row 4:2:0 frame has 9
        // chroma rows.
        const int h = plane == 0 ? f->height : AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h);
        for (int y = 0; y < h; ++y)
            out.insert(out.end(), f->data[plane] + y * f->linesize[plane], f->data[plane] + y * f->linesize[plane] + w);
    }
    return out;
}

QImage basicOverlay(int width, int height)
{
    // Opaque pixels with red = x and green = y modulo 256 and a fixed blue, so any moved or
    // cropped overlay pixel can be traced to its source position.
    QImage overlay(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            overlay.setPixel(x, y, qRgba(x % 256, y % 256, 9, 255));
    return overlay;
}

void expectSameInfo(const PictureData& out, const PictureData& in)
{
    EXPECT_EQ(out.frameNumber, in.frameNumber);
    EXPECT_EQ(out.pts, in.pts);
    EXPECT_EQ(out.duration, in.duration);
    // The source is compared by pointer, so the output must share the very same source object.
    EXPECT_EQ(out.source.get(), in.source.get());
}

// ---------------------------------------------------------------------------------------
// Exposure

TEST(ExposureFilter, ParametersAndKeys)
{
    ExposureFilter f;
    EXPECT_EQ(f.name(), QStringLiteral("Exposure"));
    EXPECT_EQ(f.id(), ImageFilter::EXPOSURE);
    ASSERT_EQ(f.parameters(), (QList<FilterParameter*>{f.exposureParam(), f.blackParam()}));
    EXPECT_EQ(f.exposureParam()->name(), QStringLiteral("Exposure"));
    EXPECT_EQ(f.exposureParam()->value(), 0.0f);
    EXPECT_EQ(f.exposureParam()->min, -3.0f);
    EXPECT_EQ(f.exposureParam()->max, 4.0f);
    EXPECT_FLOAT_EQ(f.exposureParam()->step, 0.1f);
    EXPECT_EQ(f.blackParam()->name(), QStringLiteral("Black level"));
    EXPECT_FLOAT_EQ(f.blackParam()->min, -0.1f);
    EXPECT_FLOAT_EQ(f.blackParam()->max, 0.1f);
    EXPECT_FLOAT_EQ(f.blackParam()->step, 0.001f);
    // QJsonObject keeps its keys sorted, which is why black comes before exposure whatever the
    // parameter order.
    EXPECT_EQ(f.paramsToJson().keys(), (QStringList{"black", "exposure"}));

    ExposureFilter g;
    f.exposureParam()->setValue(1.5f);
    f.blackParam()->setValue(-0.05f);
    // toJson on one filter and fromJson on a fresh one must carry both values across.
    ASSERT_TRUE(g.fromJson(f.toJson()));
    EXPECT_EQ(g.exposureParam()->value(), 1.5f);
    EXPECT_EQ(g.blackParam()->value(), -0.05f);

    LogCapture log;
    QJsonObject noBlack = f.paramsToJson();
    noBlack.remove(QStringLiteral("black"));
    f.exposureParam()->setValue(0);
    // noBlack still holds exposure 1.5, taken before the reset to 0. The load returns false, yet
    // exposure is 1.5 again, so a value read before the missing key is kept, not rolled back.
    EXPECT_FALSE(f.paramsFromJson(noBlack));
    EXPECT_EQ(f.exposureParam()->value(), 1.5f);
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("\"black\" is not an object")));
}

TEST(ExposureFilter, TablesOnPixels)
{
    struct Case {
        float exposure;
        float black;
        std::vector<std::pair<int, int>> inOut;
    };
    const std::vector<Case> cases = {
        {0, 0, {{0, 0}, {1, 1}, {100, 100}, {254, 254}, {255, 255}}},
        {1, 0, {{100, 200}, {127, 254}, {128, 255}, {255, 255}}},
        {0, 0.1f, {{0, 0}, {26, 0}, {255, 255}}},
        {0, -0.1f, {{0, 23}, {255, 254}}},
        {4, 0.0625f, {{15, 0}, {16, 255}}},
    };
    for (const Case& c : cases) {
        ExposureFilter f;
        f.exposureParam()->setValue(c.exposure);
        f.blackParam()->setValue(c.black);
        PictureData in;
        // Width is three times the case count plus one. Only the first count pixels of each of the
        // 3 rows carry test inputs.
        in.frame = makeFrame(int(c.inOut.size()) * 3 + 1, 3, AV_PIX_FMT_BGRA);
        for (size_t i = 0; i < c.inOut.size(); ++i) {
            for (int y = 0; y < 3; ++y) {
                uint8_t* p = in.frame->data[0] + y * in.frame->linesize[0] + i * 4;
                p[0] = p[1] = p[2] = uint8_t(c.inOut[i].first);
                // Alpha is the input XOR 0x5a, so it differs from the colour bytes. The expected
                // output keeps this alpha, which shows that only blue, green and red go through
                // the table.
                p[3] = uint8_t(c.inOut[i].first ^ 0x5a);
            }
        }
        in.overlay = basicOverlay(in.frame->width, 3);
        const std::vector<uint8_t> before = basicBytes(in.frame.get());
        const PictureData out = f.process(in);
        // The input bytes are unchanged, so the filter wrote its result elsewhere.
        EXPECT_EQ(basicBytes(in.frame.get()), before);
        // Equal constBits on the two images means the overlay data is shared, not copied or
        // redrawn.
        EXPECT_EQ(out.overlay.constBits(), in.overlay.constBits()) << "the overlay is passed on untouched";
        for (size_t i = 0; i < c.inOut.size(); ++i) {
            // Row 2 is the last row, so a wrong step between rows would show up here.
            const uint8_t* p = basicPixel(out.frame.get(), int(i), 2);
            const std::vector<int> got = {p[0], p[1], p[2], p[3]};
            const int v = c.inOut[i].second;
            EXPECT_EQ(got, (std::vector<int>{v, v, v, c.inOut[i].first ^ 0x5a}))
                << "exposure " << c.exposure << " black " << c.black << " input " << c.inOut[i].first;
        }
    }
}

TEST(ExposureFilter, NewValuesReachTheNextPicture)
{
    ExposureFilter f;
    const PictureData in = basicPattern(37, 4);
    // With default parameters the output is byte-identical to the input.
    EXPECT_EQ(basicBytes(f.process(in).frame.get()), basicBytes(in.frame.get()));
    // Only setValue happens between the two process calls; the next picture picks up the new table
    // by itself.
    f.exposureParam()->setValue(1);
    const PictureData out = f.process(in);
    EXPECT_EQ(basicPixel(out.frame.get(), 10, 3)[0], 60);  // 30 doubled
    EXPECT_EQ(basicPixel(out.frame.get(), 10, 3)[2], 26);  // 13 doubled
    EXPECT_EQ(basicPixel(out.frame.get(), 10, 3)[3], basicPixel(in.frame.get(), 10, 3)[3]);
    expectSameInfo(out, in);
    // Absurd values from a session: no exception, a defined picture.
    f.exposureParam()->setValue(std::numeric_limits<float>::quiet_NaN());
    // NaN exposure maps the byte to 0, as in the exposure table test.
    EXPECT_EQ(basicPixel(f.process(in).frame.get(), 10, 3)[0], 0);
}

// ---------------------------------------------------------------------------------------
// Flip

TEST(FlipRotateFilter, ParametersAndKeys)
{
    FlipRotateFilter f;
    EXPECT_EQ(f.name(), QStringLiteral("Flip image"));
    EXPECT_EQ(f.parameters(), (QList<FilterParameter*>{f.flipVtParam(), f.flipHzParam()}));
    EXPECT_EQ(f.flipHzParam()->name(), QStringLiteral("Horizontal"));
    EXPECT_EQ(f.flipVtParam()->name(), QStringLiteral("Vertical"));
    EXPECT_EQ(f.supportedPixelFormats(), (QList<int>{28, 0}));

    LogCapture log;
    const QJsonObject onlyVt = QJsonDocument::fromJson(R"({"flipVt": {"name": "Vertical", "enabled": true, "value": true}})").object();
    // Only flipVt is present. It is set to true before the missing flipHz fails the load, and that
    // true carries into the round trip below, which is why g ends with both flags set.
    EXPECT_FALSE(f.paramsFromJson(onlyVt));
    EXPECT_TRUE(f.flipVtParam()->value()) << "flipVt is read before flipHz fails";
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("\"flipHz\" is not an object")));
    FlipRotateFilter g;
    f.flipHzParam()->setValue(true);
    ASSERT_TRUE(g.paramsFromJson(f.paramsToJson()));
    EXPECT_TRUE(g.flipHzParam()->value());
    EXPECT_TRUE(g.flipVtParam()->value());
}

TEST(FlipRotateFilter, MirrorsBgraAndItsOverlay)
{
    struct Case {
        bool horizontal;
        bool vertical;
    };
    const int w = 33;
    const int h = 17;
    PictureData in = basicPattern(w, h);
    in.overlay = basicOverlay(w, h);
    // Without padded rows the mirror check would not cover the per-row stride, so the test stops
    // here.
    ASSERT_GT(in.frame->linesize[0], w * 4) << "rows are padded";
    const std::vector<uint8_t> before = basicBytes(in.frame.get());
    const QImage overlayBefore = in.overlay.copy();
    // The four cases cover no flip, each single flip and both together; the no-flip case must copy
    // exactly.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "horizontal " << c.horizontal << " vertical " << c.vertical);
        FlipRotateFilter f;
        f.flipHzParam()->setValue(c.horizontal);
        f.flipVtParam()->setValue(c.vertical);
        const PictureData out = f.process(in);
        expectSameInfo(out, in);
        ASSERT_EQ(out.frame->width, w);
        ASSERT_EQ(out.overlay.size(), QSize(w, h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // sx and sy name the source pixel that must land at x, y: with width 33 a
                // horizontal flip sends x 0 to 32.
                const int sx = c.horizontal ? w - 1 - x : x;
                const int sy = c.vertical ? h - 1 - y : y;
                ASSERT_EQ(std::memcmp(basicPixel(out.frame.get(), x, y), basicPixel(in.frame.get(), sx, sy), 4), 0) << x << "," << y;
                ASSERT_EQ(out.overlay.pixel(x, y), in.overlay.pixel(sx, sy)) << x << "," << y;
            }
        }
        // Checked after every case, so a filter writing into the shared input shows before the
        // next case reads it.
        EXPECT_EQ(basicBytes(in.frame.get()), before);
        EXPECT_EQ(in.overlay, overlayBefore);
    }
}

TEST(FlipRotateFilter, MirrorsEachYuvPlaneAtItsOwnSize)
{
    // 33 x 17: chroma planes of 17 x 9, whose last column and row must move too.
    const int w = 33;
    const int h = 17;
    PictureData in;
    in.frame = makeFrame(w, h, AV_PIX_FMT_YUV420P, 0, [](int x, int y) { return uint8_t(x * 7 + y); });
    // Both chroma planes get their own values, plane * 100 + x * 3 + y * 11, so U, V and luma
    // differ at the same position.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                in.frame->data[plane][y * in.frame->linesize[plane] + x] = uint8_t(plane * 100 + x * 3 + y * 11);
    const std::vector<uint8_t> before = basicBytes(in.frame.get());
    struct Plane {
        int index;
        int width;
        int height;
    };
    // Three flip combinations; the plain copy is covered by the BGRA test.
    for (const auto& [horizontal, vertical] : std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, true}}) {
        SCOPED_TRACE(testing::Message() << "horizontal " << horizontal << " vertical " << vertical);
        FlipRotateFilter f;
        f.flipHzParam()->setValue(horizontal);
        f.flipVtParam()->setValue(vertical);
        const PictureData out = f.process(in);
        EXPECT_EQ(out.frame->format, AV_PIX_FMT_YUV420P);
        EXPECT_FALSE(out.hasOverlay());
        // Each plane mirrors within its own size: a chroma sample at x 0 goes to 16, not to 32 as
        // in luma.
        for (const Plane p : {Plane{0, w, h}, Plane{1, 17, 9}, Plane{2, 17, 9}}) {
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    const int sx = horizontal ? p.width - 1 - x : x;
                    const int sy = vertical ? p.height - 1 - y : y;
                    ASSERT_EQ(*basicPixel(out.frame.get(), x, y, p.index, 1), *basicPixel(in.frame.get(), sx, sy, p.index, 1))
                        << "plane " << p.index << " at " << x << "," << y;
                }
            }
        }
        // The top-left sample lands bottom-right in every plane.
        if (horizontal && vertical) {
            EXPECT_EQ(*basicPixel(out.frame.get(), w - 1, h - 1, 0, 1), *basicPixel(in.frame.get(), 0, 0, 0, 1));
            // Chroma at 0, 0 holds plane * 100, so 100 and 200 must appear at the last chroma
            // position 16, 8.
            EXPECT_EQ(*basicPixel(out.frame.get(), 16, 8, 1, 1), 100);
            EXPECT_EQ(*basicPixel(out.frame.get(), 16, 8, 2, 1), 200);
        }
    }
    // After all three cases the input planes are still untouched.
    EXPECT_EQ(basicBytes(in.frame.get()), before);
}

// ---------------------------------------------------------------------------------------
// Aspect ratio

TEST(AspectRatioFilter, ParametersAndKeys)
{
    AspectRatioFilter f;
    EXPECT_EQ(f.name(), QStringLiteral("Aspect Ratio"));
    EXPECT_EQ(f.parameters(), (QList<FilterParameter*>{f.methodParam(), f.ratioParam(), f.customRatioWParam(),
                                                       f.customRatioHParam(), f.preserveParam(), f.interpolationParam()}));
    EXPECT_EQ(f.methodParam()->typedValue(), AspectRatioFilter::METHOD_PLAYBACK);
    EXPECT_EQ(f.ratioParam()->typedValue(), AspectRatioFilter::RATIO_16_9);
    EXPECT_EQ(f.preserveParam()->typedValue(), AspectRatioFilter::PRESERVE_WIDTH);
    EXPECT_EQ(f.interpolationParam()->value(), 1);
    QList<int> values;
    QStringList labels;
    for (const auto& option : f.interpolationParam()->options()) {
        values << option.value;
        labels << option.label;
    }
    // Values do not follow label order: Bicubic 2, Bilinear 1, Lanczos 4 and Nearest Neighbor 0.
    // These are exactly the values aspectInterpolation keeps.
    EXPECT_EQ(values, (QList<int>{2, 1, 4, 0}));
    EXPECT_EQ(labels, (QStringList{"Bicubic", "Bilinear", "Lanczos", "Nearest Neighbor"}));
    EXPECT_EQ(f.ratioParam()->options().size(), 6);
    // Option index 5 is Custom, and the enum's key for 5 is RATIO_CUSTOM, which ties the option
    // index to the enum value.
    EXPECT_EQ(f.ratioParam()->options().at(5).label, QStringLiteral("Custom"));
    EXPECT_EQ(f.customRatioWParam()->name(), QStringLiteral("Custom ratio (width)"));
    EXPECT_EQ(f.customRatioHParam()->max, 10000000);
    EXPECT_EQ(f.paramsToJson().size(), 6);
    EXPECT_STREQ(QMetaEnum::fromType<AspectRatioFilter::Ratio>().valueToKey(5), "RATIO_CUSTOM");

    AspectRatioFilter g;
    f.methodParam()->setTypedValue(AspectRatioFilter::METHOD_RESAMPLE);
    f.ratioParam()->setTypedValue(AspectRatioFilter::RATIO_CUSTOM);
    f.customRatioWParam()->setValue(21);
    f.customRatioHParam()->setValue(9);
    f.preserveParam()->setTypedValue(AspectRatioFilter::PRESERVE_HEIGHT);
    f.interpolationParam()->setValue(4);
    ASSERT_TRUE(g.paramsFromJson(f.paramsToJson()));
    // Comparing the two filters' JSON checks all six loaded values at once.
    EXPECT_EQ(g.paramsToJson(), f.paramsToJson());
}

TEST(AspectRatioFilter, OutputSizes)
{
    struct Case {
        int method;
        int ratio;
        int preserve;
        int width;
        int height;
        AVRational sar;
        QSize out;
    };
    // Rows give method, ratio, preserve, source size, sample ratio and expected size. Ratio 5 uses
    // the default custom terms 1:1, so 64 x 37 keeping height becomes 37 x 37.
    const std::vector<Case> cases = {
        {1, 0, 0, 1920, 1080, {1, 1}, {1920, 1080}},
        {1, 0, 0, 1920, 1080, {0, 1}, {1920, 1080}},
        {1, 0, 0, 720, 576, {16, 15}, {720, 540}},
        {0, 1, 1, 1920, 1080, {1, 1}, {1440, 1080}},
        {0, 5, 1, 64, 37, {1, 1}, {37, 37}},
    };
    for (const Case& c : cases) {
        AspectRatioFilter f;
        f.methodParam()->setValue(c.method);
        f.ratioParam()->setValue(c.ratio);
        f.preserveParam()->setValue(c.preserve);
        PictureData in = basicPattern(c.width, c.height, c.sar);
        in.overlay = basicOverlay(c.width, c.height);
        const PictureData out = f.process(in);
        EXPECT_EQ(QSize(out.frame->width, out.frame->height), c.out) << c.width << "x" << c.height;
        EXPECT_EQ(out.overlay.size(), c.out);
        // The output stays BGRA and is marked with square pixels in every case, the 16:15 source
        // included.
        EXPECT_EQ(out.frame->format, AV_PIX_FMT_BGRA);
        EXPECT_EQ(out.frame->sample_aspect_ratio.num, 1);
        EXPECT_EQ(out.frame->sample_aspect_ratio.den, 1);
        expectSameInfo(out, in);
    }
}

TEST(AspectRatioFilter, SameSizeIsAnExactCopyWhateverTheInterpolation)
{
    PictureData in = basicPattern(37, 11);
    // 3 and -5 have no option. When the size does not change, the output must equal the input byte
    // for byte whatever the interpolation.
    for (int interpolation : {0, 1, 2, 4, 3, -5}) {
        AspectRatioFilter f;
        f.interpolationParam()->setValue(interpolation);
        const PictureData out = f.process(in);
        EXPECT_EQ(basicBytes(out.frame.get()), basicBytes(in.frame.get())) << interpolation;
    }
}

TEST(AspectRatioFilter, StrayInterpolationIsBilinear)
{
    PictureData in = basicPattern(40, 30);
    AspectRatioFilter bilinear;
    AspectRatioFilter stray;
    for (AspectRatioFilter* f : {&bilinear, &stray}) {
        f->methodParam()->setValue(0);
        f->ratioParam()->setValue(AspectRatioFilter::RATIO_16_9);
        f->preserveParam()->setValue(1);
    }
    // 3 is read as bilinear, so the two filters must give identical bytes.
    stray.interpolationParam()->setValue(3);
    EXPECT_EQ(basicBytes(stray.process(in).frame.get()), basicBytes(bilinear.process(in).frame.get()));
}

TEST(AspectRatioFilter, AHeldPictureNeverChangesAfterwards)
{
    AspectRatioFilter f;
    f.methodParam()->setValue(0);
    f.ratioParam()->setValue(AspectRatioFilter::RATIO_4_3);
    f.preserveParam()->setValue(1);
    PictureData first = basicPattern(64, 30);
    first.overlay = basicOverlay(64, 30);
    PictureData second;
    second.frame = makeFrame(64, 30, AV_PIX_FMT_BGRA, 0, [](int, int) { return uint8_t(5); });
    second.overlay = QImage(64, 30, QImage::Format_ARGB32_Premultiplied);
    second.overlay.fill(Qt::transparent);

    const PictureData held = f.process(first);
    const std::vector<uint8_t> heldBytes = basicBytes(held.frame.get());
    const QImage heldOverlay = held.overlay.copy();
    const uint8_t* heldBuffer = held.frame->data[0];
    // held still references the first output, so this call must not write into that work frame and
    // must hand out another buffer.
    PictureData next = f.process(second);
    EXPECT_NE(next.frame->data[0], heldBuffer) << "a buffer still referenced is not written";
    EXPECT_NE(next.overlay.constBits(), held.overlay.constBits());
    EXPECT_EQ(basicBytes(held.frame.get()), heldBytes);
    EXPECT_EQ(held.overlay, heldOverlay);
    EXPECT_EQ(basicPixel(next.frame.get(), 3, 3)[0], 5);

    // Once nobody holds the output, the same size reuses the work frame.
    const uint8_t* nextBuffer = next.frame->data[0];
    // Dropping both frame and overlay leaves the work frame unshared, so the next call writes into
    // the second output's buffer again.
    next.frame.reset();
    next.overlay = QImage();
    const PictureData again = f.process(second);
    EXPECT_EQ(again.frame->data[0], nextBuffer);
}

TEST(AspectRatioFilter, UnusableSizesPassThroughWithOneWarning)
{
    struct Case {
        int ratio;
        int customW;
        int customH;
        int preserve;
    };
    // 1 : 10,000,000 keeping the width would be 1,000 million rows; the opposite less than one.
    for (const Case c : {Case{5, 1, 10000000, 0}, Case{5, 10000000, 1, 0}, Case{5, 1, 10000000, 1}}) {
        AspectRatioFilter f;
        f.methodParam()->setValue(0);
        f.ratioParam()->setValue(c.ratio);
        f.customRatioWParam()->setValue(c.customW);
        f.customRatioHParam()->setValue(c.customH);
        f.preserveParam()->setValue(c.preserve);
        // The third case keeps height 1000 at 1:10,000,000, which needs 0.0001 columns.
        PictureData in = basicPattern(100, 1000);
        LogCapture log;
        // Three pictures through one filter give exactly one warning, not one per picture.
        for (int i = 0; i < 3; ++i) {
            const PictureData out = f.process(in);
            EXPECT_EQ(QSize(out.frame->width, out.frame->height), QSize(100, 1000));
            EXPECT_EQ(basicBytes(out.frame.get()), basicBytes(in.frame.get()));
        }
        int warnings = 0;
        for (const auto& [type, text] : log.messages())
            warnings += type == QtWarningMsg && text.contains(QStringLiteral("no usable size"));
        EXPECT_EQ(warnings, 1);
    }
    // Custom terms below 1 from a session count as 1.
    AspectRatioFilter f;
    // The load accepts custom terms 0 and -3, used as 1:1, and interpolation 77. Keeping height 20
    // on 50 x 20 then gives 20 x 20.
    const char* json = R"j({"method": {"name": "Method", "enabled": true, "value": 0},)j"
                       R"j("ratio": {"name": "Ratio", "enabled": true, "value": 5},)j"
                       R"j("customRatioW": {"name": "Custom ratio (width)", "enabled": true, "value": 0},)j"
                       R"j("customRatioH": {"name": "Custom ratio (height)", "enabled": true, "value": -3},)j"
                       R"j("preserve": {"name": "Preserve", "enabled": true, "value": 1},)j"
                       R"j("interpolation": {"name": "Interpolation", "enabled": true, "value": 77}})j";
    ASSERT_TRUE(f.paramsFromJson(QJsonDocument::fromJson(json).object()));
    const PictureData out = f.process(basicPattern(50, 20));
    EXPECT_EQ(QSize(out.frame->width, out.frame->height), QSize(20, 20));
}

// ---------------------------------------------------------------------------------------
// Crop

TEST(CropRectFilterParameter, ProportionsAndSignals)
{
    CropRectFilterParameter p(u"Rectangle");
    EXPECT_EQ(p.value(), QRectF());
    EXPECT_EQ(p.arFrac(), QSize(0, 0));
    QSignalSpy fracs(&p, &CropRectFilterParameter::arFracChanged);
    QSignalSpy updates(&p, &FilterParameter::updated);
    QSignalSpy edits(&p, &CropRectFilterParameter::editChanged);

    struct Case {
        CropRectFilterParameter::AspectRatio ratio;
        bool invert;
        QSize frac;
    };
    const std::vector<Case> cases = {
        {CropRectFilterParameter::AR_16_9, false, {16, 9}}, {CropRectFilterParameter::AR_4_3, false, {4, 3}},
        {CropRectFilterParameter::AR_1_1, false, {1, 1}},   {CropRectFilterParameter::AR_3_2, true, {2, 3}},
        {CropRectFilterParameter::AR_5_4, true, {4, 5}},    {CropRectFilterParameter::AR_16_9, true, {9, 16}},
        {CropRectFilterParameter::AR_None, true, {0, 0}},
    };
    // Invert swaps the terms, so 3:2 gives 2:3. AR_None stays 0:0 even when inverted.
    for (const Case& c : cases) {
        p.setAspectRatio(c.ratio);
        p.setInvertAspectRatio(c.invert);
        EXPECT_EQ(p.arFrac(), c.frac) << int(c.ratio) << c.invert;
    }
    // Each change of the fraction also emits updated, one for one.
    EXPECT_EQ(fracs.count(), updates.count());
    EXPECT_GT(fracs.count(), 0);

    p.setValue(QRectF(5, 6, 10, 20));
    p.setAspectRatio(CropRectFilterParameter::AR_16_9);
    p.setInvertAspectRatio(true);
    // With 16:9 inverted to 9:16, width 90 sets height 90 * 16 / 9 = 160. Height 32 then sets
    // width 32 * 9 / 16 = 18. The corner stays at 5, 6.
    p.setWidth(90);
    EXPECT_EQ(p.value(), QRectF(5, 6, 90, 160));
    p.setHeight(32);
    EXPECT_EQ(p.value(), QRectF(5, 6, 18, 32));
    p.setAspectRatio(CropRectFilterParameter::AR_None);
    // With no ratio, the width changes alone.
    p.setWidth(7);
    EXPECT_EQ(p.value(), QRectF(5, 6, 7, 32));

    const int before = updates.count();
    p.setEdit(true);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(updates.count(), before) << "the edit flag is not a value change";
    // reset clears rectangle and ratio but leaves edit as it was.
    p.reset();
    EXPECT_EQ(p.value(), QRectF());
    EXPECT_TRUE(p.edit());
    EXPECT_EQ(p.aspectRatio(), CropRectFilterParameter::AR_None);
}

TEST(CropRectFilterParameter, Json)
{
    CropRectFilterParameter p(u"Rectangle");
    p.setValue(QRectF(1.5, 2, 30, 40));
    const QJsonObject json = p.toJson();
    // The rectangle is saved as x, y, width, height; the aspect-ratio choice is not saved.
    EXPECT_EQ(json.value("value").toArray(), (QJsonArray{1.5, 2, 30, 40}));
    EXPECT_FALSE(json.contains("aspectRatio"));
    CropRectFilterParameter q(u"Rectangle");
    ASSERT_TRUE(q.fromJson(json));
    EXPECT_EQ(q.value(), QRectF(1.5, 2, 30, 40));
    // A wrong count, a non-number element, a string and a missing value are all refused, and the
    // last good rectangle stays.
    for (const char* bad : {R"({"value": [1, 2, 3]})", R"({"value": [1, 2, "3", 4]})", R"({"value": [1, 2, 3, 4, 5]})",
                            R"({"value": "1,2,3,4"})", R"({})"}) {
        EXPECT_FALSE(q.valueFromJson(QJsonDocument::fromJson(bad).object())) << bad;
        EXPECT_EQ(q.value(), QRectF(1.5, 2, 30, 40));
    }
}

TEST(CropFilter, Regions)
{
    struct Case {
        const char* what;
        QRectF value;
        bool edit;
        QRect region; // null: the whole input
    };
    // On this 201 x 90 picture the 150 to 250 span clips at 201, giving width 51. A null
    // rectangle, one wholly outside, a non-finite one and one drawn while edit is set all yield
    // the whole picture.
    const std::vector<Case> cases = {
        {"null rectangle", QRectF(), false, QRect()},
        {"fractions widen", QRectF(10.5, 20.2, 100, 50), false, QRect(10, 20, 101, 51)},
        {"past the right edge", QRectF(150, 10, 100, 20), false, QRect(150, 10, 51, 20)},
        {"wholly outside", QRectF(300, 10, 100, 20), false, QRect()},
        {"while drawn", QRectF(10, 10, 20, 20), true, QRect()},
        {"not finite", QRectF(std::numeric_limits<double>::quiet_NaN(), 0, 20, 20), false, QRect()},
    };
    PictureData in = basicPattern(201, 90);
    in.overlay = basicOverlay(201, 90);
    const std::vector<uint8_t> before = basicBytes(in.frame.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CropFilter f;
        f.cropRectParam()->setValue(c.value);
        f.cropRectParam()->setEdit(c.edit);
        const PictureData out = f.process(in);
        const QRect region = c.region.isNull() ? QRect(0, 0, 201, 90) : c.region;
        ASSERT_EQ(QSize(out.frame->width, out.frame->height), region.size());
        // The output buffer differs from the input's in every case here, the whole-picture ones
        // included.
        EXPECT_NE(out.frame->data[0], in.frame->data[0]);
        expectSameInfo(out, in);
        // The overlay is cropped to the same region as the frame.
        EXPECT_EQ(out.overlay, in.overlay.copy(region));
        for (int y = 0; y < region.height(); ++y)
            ASSERT_EQ(std::memcmp(basicPixel(out.frame.get(), 0, y), basicPixel(in.frame.get(), region.x(), region.y() + y),
                                  size_t(region.width()) * 4), 0) << y;
    }
    EXPECT_EQ(basicBytes(in.frame.get()), before);
}

// The edit flag is no value of a session, but it decides what the filter gives: a change of
// it announces a new output, which the player's count of chain changes follows, so a paused
// picture is made again.
TEST(CropFilter, EditModeChangesAnnounceANewOutput)
{
    auto crop = std::make_shared<CropFilter>();
    CropRectFilterParameter* rect = crop->cropRectParam();
    QSignalSpy outputs(crop.get(), &ImageFilter::outputChanged);
    std::atomic<uint64_t> revision{0};
    FilterRevisionWatcher watcher(revision, {crop});
    struct Step {
        bool edit;
        int outputs;
        uint64_t revision;
    };
    // Setting edit to its current value emits nothing. Each real change emits outputChanged once
    // and raises the watched revision by one.
    for (const Step& step : {Step{true, 1, 1}, Step{true, 1, 1}, Step{false, 2, 2}, Step{false, 2, 2}, Step{true, 3, 3}}) {
        rect->setEdit(step.edit);
        EXPECT_EQ(outputs.count(), step.outputs) << step.edit;
        EXPECT_EQ(revision.load(), step.revision) << step.edit;
    }
    // A new rectangle counts through the parameter, not as a second kind of change.
    rect->setValue(QRectF(1, 2, 30, 40));
    EXPECT_EQ(outputs.count(), 3);
    EXPECT_EQ(revision.load(), 4u);
}

TEST(CropFilter, HeldPicturesStayAndOverlaysFollowTheInput)
{
    CropFilter f;
    f.cropRectParam()->setValue(QRectF(2, 3, 20, 10));
    PictureData first = basicPattern(40, 30);
    first.overlay = basicOverlay(40, 30);
    const PictureData held = f.process(first);
    const std::vector<uint8_t> heldBytes = basicBytes(held.frame.get());
    ASSERT_TRUE(held.hasOverlay());

    PictureData second;
    second.frame = makeFrame(40, 30, AV_PIX_FMT_BGRA, 0, [](int, int) { return uint8_t(9); });
    // The second input has no overlay, and its output must not keep the first picture's overlay.
    const PictureData next = f.process(second);
    EXPECT_EQ(basicBytes(held.frame.get()), heldBytes);
    EXPECT_FALSE(next.hasOverlay()) << "an overlay gone from the input is gone from the output";
    EXPECT_EQ(basicPixel(next.frame.get(), 0, 0)[0], 9);

    EXPECT_EQ(f.paramsToJson().keys(), QStringList{"cropRect"});
    CropFilter g;
    const char* four = R"({"cropRect": {"name": "Rectangle", "enabled": true, "value": [4, 5, 6, 7]}})";
    const char* three = R"({"cropRect": {"name": "Rectangle", "enabled": true, "value": [4, 5, 6]}})";
    // A bare array for cropRect is refused with the warning checked below. Three numbers are
    // refused too, leaving 4, 5, 6, 7 in place.
    const char* array = R"({"cropRect": [1, 2, 3, 4]})";
    ASSERT_TRUE(g.paramsFromJson(QJsonDocument::fromJson(four).object()));
    EXPECT_EQ(g.cropRectParam()->value(), QRectF(4, 5, 6, 7));
    LogCapture log;
    EXPECT_FALSE(g.paramsFromJson(QJsonDocument::fromJson(array).object()));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("\"cropRect\" is not an object")));
    EXPECT_FALSE(g.paramsFromJson(QJsonDocument::fromJson(three).object()));
    EXPECT_EQ(g.cropRectParam()->value(), QRectF(4, 5, 6, 7));
}

// ---------------------------------------------------------------------------------------
// Export frame

TEST(ExportFrameFilter, SettingsAndJson)
{
    ExportFrameFilter f(nullptr);
    // Defaults: format 3, range mode 0, quality 85 out of 100, and frame bounds 0, with the last
    // frame capped at the int maximum.
    EXPECT_EQ(f.formatParam()->value(), 3);
    EXPECT_EQ(f.rangeModeParam()->value(), 0);
    EXPECT_EQ(f.qualityParam()->value(), 85);
    EXPECT_EQ(f.qualityParam()->max, 100);
    EXPECT_EQ(f.firstFrameParam()->value(), 0);
    EXPECT_EQ(f.lastFrameParam()->value(), 0);
    EXPECT_EQ(f.lastFrameParam()->max, 2147483647);
    EXPECT_EQ(int(f.flags()), 19);
    EXPECT_EQ(f.stage(), ImageFilter::POST_FILTERING);
    EXPECT_EQ(f.supportedPixelFormats(), QList<int>{-1});
    EXPECT_EQ(f.parameters(), (QList<FilterParameter*>{f.formatParam(), f.rangeModeParam(), f.qualityParam(),
                                                       f.firstFrameParam(), f.lastFrameParam()}));
    QStringList labels;
    for (const auto& option : f.formatParam()->options())
        labels << option.label;
    EXPECT_EQ(labels, (QStringList{"PNG", "BMP", "TIFF", "JPG"}));
    EXPECT_EQ(f.paramsToJson().keys(), (QStringList{"firstFrame", "format", "lastFrame", "quality", "rangeMode"}));

    ExportFrameFilter g(nullptr);
    QJsonObject partial = f.paramsToJson();
    QJsonObject format = partial.value("format").toObject();
    format.insert("value", 0);
    partial.insert("format", format);
    QJsonObject quality = partial.value("quality").toObject();
    quality.insert("value", 40);
    partial.insert("quality", quality);
    // With firstFrame removed the load returns false. Format and quality, listed before it, are
    // still set, and unlike the exposure filter no not-an-object warning is logged.
    partial.remove("firstFrame");
    LogCapture log;
    EXPECT_FALSE(g.paramsFromJson(partial));
    EXPECT_EQ(g.formatParam()->value(), 0);
    EXPECT_EQ(g.qualityParam()->value(), 40);
    EXPECT_FALSE(log.containsSubstring(QtWarningMsg, QStringLiteral("is not an object")));

    // process hands back the picture unchanged for both BGRA and 4:2:0 YUV.
    for (AVPixelFormat format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P}) {
        PictureData in;
        in.frame = makeFrame(17, 9, format, 0, [](int x, int y) { return uint8_t(x * y); });
        const PictureData out = f.process(in);
        EXPECT_EQ(basicBytes(out.frame.get()), basicBytes(in.frame.get()));
    }
}

} // namespace
