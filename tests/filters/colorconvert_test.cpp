/*
 * Tests the ColorConvert node, which changes a picture's pixel format, on frames built by
 * filtertest::makeFrame, and checks its output against swscale. makeNode fixes a node's input and
 * output formats, and pictureOf wraps a frame with a known frame number, timestamps and source so
 * the tests can see what the conversion carries through. The cases cover defaults and naming, grey
 * levels after a conversion and back, ownership of output buffers, when the scaler is rebuilt as
 * seen in the debug log, and refusal of mismatched input. They also check that the banded threaded
 * conversion matches a single pass and that the node recovers after a format with no scaler.
 */
#include "filters/colorconvert.h"
#include "framesupport.h"
#include "logcapture.h"
#include "utils/ffmpegholders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

using filtertest::makeFrame;

// Source shares the same frame, and pts is the number times 100, so the default 5 gives pts 500
// for the carry-through checks.
PictureData pictureOf(AVFramePtr frame, int64_t number = 5)
{
    PictureData p;
    p.frame = std::move(frame);
    p.source = p.frame;
    p.frameNumber = number;
    p.pts = number * 100;
    p.duration = 40000;
    return p;
}

// Returns a node with both formats set and marked as applied.
std::unique_ptr<ColorConvert> makeNode(int in, int out)
{
    auto node = std::make_unique<ColorConvert>();
    node->setPixelFormat(in);
    node->setOutputPixelFormat(out);
    node->setIsApplied(true);
    return node;
}

TEST(ColorConvert, StartsAsAnAutomaticNode)
{
    ColorConvert node;
    EXPECT_EQ(node.name(), QStringLiteral("Color convert"));
    EXPECT_EQ(node.id(), ImageFilter::COLOR_CONVERT);
    EXPECT_FALSE(node.isUserFilter());
    EXPECT_EQ(node.supportedPixelFormats(), QList<int>{-1});
    EXPECT_EQ(node.stage(), ImageFilter::FILTERING);
    // Input and output formats start out equal before any setter runs.
    EXPECT_EQ(node.inputPixelFormat(), 28);
    EXPECT_EQ(node.outputPixelFormat(), 28);
    EXPECT_TRUE(node.parameters().isEmpty());
    node.setStage(ImageFilter::PRE_FILTERING);
    EXPECT_EQ(node.stage(), ImageFilter::PRE_FILTERING);
}

TEST(ColorConvert, FormatSettersRenameAndKeepTheOtherSide)
{
    ColorConvert node;
    // Setting the input changes only the input side and rebuilds the name as "input → output" from
    // the format names.
    EXPECT_TRUE(node.setPixelFormat(AV_PIX_FMT_YUV420P));
    EXPECT_EQ(node.inputPixelFormat(), 0);
    EXPECT_EQ(node.outputPixelFormat(), 28); // unlike other filters
    EXPECT_EQ(node.name(), QStringLiteral("yuv420p \u2192 bgra"));
    node.setOutputPixelFormat(AV_PIX_FMT_NV12);
    EXPECT_EQ(node.inputPixelFormat(), 0);
    EXPECT_EQ(node.name(), QStringLiteral("yuv420p \u2192 nv12"));
    EXPECT_TRUE(node.setPixelFormat(12345)); // accepts any value
    // With no parameters, the node serializes an empty params object and accepts any params object
    // back.
    const QJsonObject json = node.toJson();
    EXPECT_EQ(json.value(QStringLiteral("id")).toInt(), 11);
    EXPECT_TRUE(json.value(QStringLiteral("params")).toObject().isEmpty());
    EXPECT_TRUE(node.paramsFromJson(QJsonObject{{QStringLiteral("x"), 1}}));
}

TEST(ColorConvert, ConvertsDecodedFormatsToBgraAndBack)
{
    // Mid grey in every format: luma 128 with neutral chroma is about 130 in full-range RGB.
    const std::vector<AVPixelFormat> formats = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                                AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12,     AV_PIX_FMT_NV21,
                                                AV_PIX_FMT_GRAY8};
    for (AVPixelFormat format : formats) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        auto toBgra = makeNode(format, AV_PIX_FMT_BGRA);
        PictureData in = pictureOf(makeFrame(64, 32, format, 0, [](int, int) { return uint8_t(128); }));
        // The overlay is created so that the shared-overlay check below has an image to compare.
        in.ensureOverlay();
        const PictureData out = toBgra->process(in);
        ASSERT_TRUE(out.frame);
        EXPECT_EQ(out.frame->format, AV_PIX_FMT_BGRA);
        EXPECT_EQ(out.frame->width, 64);
        EXPECT_EQ(out.frame->height, 32);
        // This is pixel (20, 10) of the packed output: 10 rows of linesize plus 80 bytes. Its
        // colour channels must be within 12 of 130 and its alpha must be opaque.
        const uint8_t* px = out.frame->data[0] + 10 * out.frame->linesize[0] + 4 * 20;
        EXPECT_NEAR(px[0], 130, 12);
        EXPECT_NEAR(px[1], 130, 12);
        EXPECT_NEAR(px[2], 130, 12);
        EXPECT_EQ(px[3], 255);
        EXPECT_EQ(out.frameNumber, 5);
        EXPECT_EQ(out.pts, 500);
        // The output's source still points at the input's pixels, not at the converted ones.
        EXPECT_EQ(out.source.get()->data[0], in.frame->data[0]);
        EXPECT_EQ(out.overlay.constBits(), in.overlay.constBits()); // shared, not copied

        auto back = makeNode(AV_PIX_FMT_BGRA, format);
        // Converting back from BGRA must bring the first plane within 6 of 128 at (7, 5) for each
        // format, because plane 0 holds luma or grey in all of them.
        const PictureData round = back->process(out);
        EXPECT_EQ(round.frame->format, format);
        EXPECT_NEAR(round.frame->data[0][5 * round.frame->linesize[0] + 7], 128, 6);
    }
}

TEST(ColorConvert, ReturnedPicturesOwnTheirPixels)
{
    auto node = makeNode(AV_PIX_FMT_GRAY8, AV_PIX_FMT_BGRA);
    const PictureData a = node->process(pictureOf(makeFrame(16, 8, AV_PIX_FMT_GRAY8, 0, [](int, int) { return uint8_t(0); })));
    const PictureData b = node->process(pictureOf(makeFrame(16, 8, AV_PIX_FMT_GRAY8, 0, [](int, int) { return uint8_t(255); })));
    // Two outputs of one node use separate buffers, so the second conversion leaves the first
    // picture untouched.
    EXPECT_NE(a.frame->data[0], b.frame->data[0]);
    EXPECT_EQ(a.frame->data[0][0], 0);
    EXPECT_EQ(b.frame->data[0][0], 255);
}

TEST(ColorConvert, RenewsOnlyForANewFormatOrSize)
{
    const QString renewal = QStringLiteral("reset color conversion from yuv420p to bgra size %1 x %2");
    auto node = makeNode(AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    LogCapture log;
    // Two frames of the same format and size log one renewal, so the scaler is reused for the
    // second frame.
    node->process(pictureOf(makeFrame(64, 32, AV_PIX_FMT_YUV420P)));
    node->process(pictureOf(makeFrame(64, 32, AV_PIX_FMT_YUV420P)));
    EXPECT_EQ(log.count(QtDebugMsg, renewal.arg(64).arg(32)), 1);
    // The same area in another shape still needs a new scaler.
    const PictureData swapped = node->process(pictureOf(makeFrame(32, 64, AV_PIX_FMT_YUV420P)));
    EXPECT_EQ(log.count(QtDebugMsg, renewal.arg(32).arg(64)), 1);
    EXPECT_EQ(swapped.frame->width, 32);
    EXPECT_EQ(swapped.frame->height, 64);
    // A repeated 32×64 frame logs nothing new: four conversions so far have given two messages in
    // all.
    node->process(pictureOf(makeFrame(32, 64, AV_PIX_FMT_YUV420P)));
    EXPECT_EQ(log.messages().size(), 2);

    // Changing only the output format also forces a new scaler, which logs the third message.
    node->setOutputPixelFormat(AV_PIX_FMT_GRAY8);
    const PictureData gray = node->process(pictureOf(makeFrame(32, 64, AV_PIX_FMT_YUV420P)));
    EXPECT_EQ(gray.frame->format, AV_PIX_FMT_GRAY8);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("reset color conversion from yuv420p to gray size 32 x 64")), 1);
    EXPECT_EQ(log.messages().size(), 3);
}

TEST(ColorConvert, RefusesAPictureNotInItsInputFormat)
{
    // A 4:2:0 scaler fed a gray frame would read chroma planes the frame does not have.
    auto node = makeNode(AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    // A gray frame and an empty picture are both rejected with std::runtime_error instead of being
    // converted.
    EXPECT_THROW(node->process(pictureOf(makeFrame(64, 32, AV_PIX_FMT_GRAY8))), std::runtime_error);
    EXPECT_THROW(node->process(PictureData()), std::runtime_error);
    // The node still works for the right format afterwards.
    EXPECT_EQ(node->process(pictureOf(makeFrame(64, 32, AV_PIX_FMT_YUV420P))).frame->format, AV_PIX_FMT_BGRA);
}

// The conversion runs in bands on several threads: every pixel must be what one pass over the
// whole picture gives, at the common sizes and at odd ones, also for a picture whose pixels
// are not held by buffers of its own.
TEST(ColorConvert, BandsGiveThePixelsOfOnePass)
{
    struct Case {
        int width;
        int height;
        bool ownBuffers;
    };
    // 1920×1080 is a common size; 333×187 has odd dimensions, so the bands and the half-size
    // chroma cannot split evenly; 640×360 uses borrowed pixels.
    for (const Case c : {Case{1920, 1080, true}, Case{333, 187, true}, Case{640, 360, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.ownBuffers ? "" : " borrowed"));
        AVFramePtr frame = makeFrame(c.width, c.height, AV_PIX_FMT_YUV420P, 0,
                                     [](int x, int y) { return uint8_t((x * 7 + y * 13 + (x * y) % 17) & 255); });
        // The chroma planes get their own pattern at half size rounded up, 167×94 for 333×187, so
        // colour differences between bands would show.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < (c.height + 1) / 2; ++y)
                for (int x = 0; x < (c.width + 1) / 2; ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] = uint8_t((x * 3 + y * 5 + plane * 60) & 255);
        AVFramePtr input;
        if (c.ownBuffers) {
            input = frame;
        } else {
            // Pixels that another picture owns, as a filter may hand them on.
            input.allocate();
            // The new frame takes frame's format, size and plane pointers but has no buffers of
            // its own. frame lives to the end of the iteration, so those pointers remain valid
            // through process.
            input->format = frame->format;
            input->width = frame->width;
            input->height = frame->height;
            for (int plane = 0; plane < 3; ++plane) {
                input->data[plane] = frame->data[plane];
                input->linesize[plane] = frame->linesize[plane];
            }
        }
        auto node = makeNode(AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
        const PictureData out = node->process(pictureOf(input));
        ASSERT_TRUE(out.frame);

        // The reference is one bilinear sws_scale over the whole picture into a packed buffer with
        // a stride of width × 4.
        SwsContextPtr single(sws_getContext(c.width, c.height, AV_PIX_FMT_YUV420P, c.width, c.height, AV_PIX_FMT_BGRA,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr));
        ASSERT_TRUE(single);
        std::vector<uint8_t> expected(size_t(c.width) * 4 * c.height);
        uint8_t* planes[4] = {expected.data(), nullptr, nullptr, nullptr};
        int lines[4] = {c.width * 4, 0, 0, 0};
        sws_scale(single.get(), frame->data, frame->linesize, 0, c.height, planes, lines);
        int differing = 0;
        // Each row compares width × 4 bytes, so any padding in the output's linesize is ignored,
        // and each differing row counts once.
        for (int y = 0; y < c.height; ++y)
            differing += std::memcmp(out.frame->data[0] + ptrdiff_t(y) * out.frame->linesize[0],
                                     expected.data() + ptrdiff_t(y) * lines[0], size_t(lines[0])) != 0;
        EXPECT_EQ(differing, 0) << "rows differ";
    }
}

TEST(ColorConvert, FormatsWithoutAScalerThrowAndRecover)
{
    // An output format of AV_PIX_FMT_NONE leaves no scaler to build, so process throws.
    auto node = makeNode(AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE);
    EXPECT_ANY_THROW(node->process(pictureOf(makeFrame(64, 32, AV_PIX_FMT_YUV420P))));
    // Once a valid output format is set, the same node converts normally, so the failed attempt
    // leaves nothing that blocks later work.
    node->setOutputPixelFormat(AV_PIX_FMT_BGRA);
    EXPECT_EQ(node->process(pictureOf(makeFrame(64, 32, AV_PIX_FMT_YUV420P))).frame->format, AV_PIX_FMT_BGRA);
}

} // namespace
