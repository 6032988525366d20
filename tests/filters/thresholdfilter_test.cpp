/*
 * Tests ThresholdFilter, which turns each byte of a BGRA picture, alpha included, into 255 when it
 * is above the threshold and into 0 otherwise. Pictures come from makeFrame with marker metadata,
 * and bytesOf reads them back without row padding. The tests compare those bytes, the carried
 * metadata and the buffer pointers. They also cover the JSON form of the single parameter and the
 * refusal of other formats.
 */
#include "filters/thresholdfilter.h"
#include "framesupport.h"
#include "logcapture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace thresholdtest {

using filtertest::makeFrame;

PictureData bgraPicture(int width, int height, const std::function<uint8_t(int, int)>& bytes)
{
    PictureData p;
    // A result's frame pts must read 7, as a later test checks. Frame number, pts and duration are
    // markers that results must carry.
    p.frame = makeFrame(width, height, AV_PIX_FMT_BGRA, 7, bytes);
    p.source = p.frame;
    p.frameNumber = 12;
    p.pts = 1200;
    p.duration = 40000;
    return p;
}

// Every byte of a BGRA picture, row by row, without the padding.
std::vector<uint8_t> bytesOf(const AVFrame* f)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < f->height; ++y)
        out.insert(out.end(), f->data[0] + y * f->linesize[0], f->data[0] + y * f->linesize[0] + 4 * f->width);
    return out;
}

// The name is lowercase, flags are 0, and the JSON holds the default 128 under the key threshold.
TEST(ThresholdFilter, FreshFilterHasOneParameterAt128)
{
    ThresholdFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("threshold"));
    EXPECT_EQ(filter.id(), ImageFilter::THRESHOLD);
    EXPECT_EQ(filter.stage(), ImageFilter::FILTERING);
    EXPECT_EQ(int(filter.flags()), 0);
    EXPECT_EQ(filter.supportedPixelFormats(), QList<int>{AV_PIX_FMT_BGRA});
    ASSERT_EQ(filter.parameters().size(), 1);
    EXPECT_EQ(filter.parameters().front(), filter.thresholdParam());
    EXPECT_EQ(filter.thresholdParam()->min, 0);
    EXPECT_EQ(filter.thresholdParam()->max, 255);
    const QJsonObject expected = QJsonDocument::fromJson(
                                     R"({"threshold": {"name": "Threshold", "enabled": true, "value": 128}})")
                                     .object();
    EXPECT_EQ(filter.paramsToJson(), expected);
}

// The test is strictly greater: 128 stays 0 and 129 becomes 255. Thresholds outside 0–255 are
// compared as they are, so -1 turns 0 into 255 and 256 keeps 255 at 0. INT_MIN and INT_MAX give
// matching results. Every byte of the 5 × 3 picture, alpha included, must match the row.
TEST(ThresholdFilter, EveryByteAboveTheThresholdBecomesWhiteAlphaIncluded)
{
    struct Row {
        int threshold;
        uint8_t in;
        uint8_t out;
    };
    const Row rows[] = {
        {128, 128, 0},   {128, 129, 255}, {128, 0, 0},     {128, 255, 255}, {0, 0, 0},
        {0, 1, 255},     {0, 255, 255},   {255, 255, 0},   {255, 254, 0},   {254, 255, 255},
        {-1, 0, 255},    {-5, 0, 255},    {256, 255, 0},   {1000, 255, 0},  {INT_MIN, 0, 255},
        {INT_MAX, 255, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "T " << row.threshold << " byte " << int(row.in));
        ThresholdFilter filter;
        filter.thresholdParam()->setValue(row.threshold);
        const PictureData out = filter.process(bgraPicture(5, 3, [&](int, int) { return row.in; }));
        for (uint8_t byte : bytesOf(out.frame.get()))
            ASSERT_EQ(byte, row.out);
    }
}

TEST(ThresholdFilter, OddSizesAndPaddedRowsAreThresholdedWholeAndTheInputStays)
{
    // Odd widths and 1921 × 3 exercise row ends and padding. Each output byte is judged against
    // 100 using the input bytes read before processing, and the input must be left unchanged.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {33, 17}, {1921, 3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ThresholdFilter filter;
        filter.thresholdParam()->setValue(100);
        const auto pattern = [](int x, int y) { return uint8_t((x * 7 + y * 31) % 256); };
        const PictureData in = bgraPicture(w, h, pattern);
        ASSERT_GT(in.frame->linesize[0], 0);
        const std::vector<uint8_t> before = bytesOf(in.frame.get());
        const PictureData out = filter.process(in);
        EXPECT_EQ(bytesOf(in.frame.get()), before);
        ASSERT_EQ(out.frame->width, w);
        ASSERT_EQ(out.frame->height, h);
        ASSERT_EQ(out.frame->format, AV_PIX_FMT_BGRA);
        const std::vector<uint8_t> got = bytesOf(out.frame.get());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], before[i] > 100 ? 255 : 0) << "byte " << i;
    }
}

// At the default 128, metadata and the frame pts 7 are kept, source points at the input buffer,
// and the overlay shares the input's pixels. The frame pixels are in a new buffer. A second
// picture gets another buffer, leaves the first result intact and, having no overlay, produces
// none.
TEST(ThresholdFilter, ResultKeepsTheFrameInfoAndOverlayAndOwnsItsPixels)
{
    ThresholdFilter filter;
    PictureData in = bgraPicture(8, 4, [](int x, int) { return uint8_t(x * 30); });
    in.ensureOverlay();
    const PictureData a = filter.process(in);
    EXPECT_EQ(a.frameNumber, 12);
    EXPECT_EQ(a.pts, 1200);
    EXPECT_EQ(a.duration, 40000);
    EXPECT_EQ(a.frame->pts, 7);
    EXPECT_EQ(a.source.get()->data[0], in.frame->data[0]);
    EXPECT_EQ(a.overlay.constBits(), in.overlay.constBits());
    EXPECT_NE(a.frame->data[0], in.frame->data[0]);
    // A later picture never writes into one already handed on.
    const std::vector<uint8_t> first = bytesOf(a.frame.get());
    const PictureData b = filter.process(bgraPicture(8, 4, [](int, int) { return uint8_t(255); }));
    EXPECT_NE(b.frame->data[0], a.frame->data[0]);
    EXPECT_EQ(bytesOf(a.frame.get()), first);
    EXPECT_FALSE(b.hasOverlay());
}

TEST(ThresholdFilter, ParamsFromJsonNeedsAParameterObject)
{
    ThresholdFilter filter;
    LogCapture log;
    // A bare number or an empty object fails without any log line and leaves the value at 128.
    // Only a full parameter object carrying a new value loads.
    EXPECT_FALSE(filter.paramsFromJson(QJsonObject{{QStringLiteral("threshold"), 100}}));
    EXPECT_FALSE(filter.paramsFromJson(QJsonObject{}));
    EXPECT_EQ(filter.thresholdParam()->value(), 128);
    EXPECT_TRUE(log.messages().isEmpty());

    QJsonObject params = filter.paramsToJson();
    QJsonObject threshold = params.value(QStringLiteral("threshold")).toObject();
    threshold.insert(QStringLiteral("value"), 40);
    params.insert(QStringLiteral("threshold"), threshold);
    EXPECT_TRUE(filter.paramsFromJson(params));
    EXPECT_EQ(filter.thresholdParam()->value(), 40);
}

// A yuv420p picture and an empty PictureData both throw std::runtime_error.
TEST(ThresholdFilter, PicturesOfAnotherFormatAreRefused)
{
    ThresholdFilter filter;
    PictureData planar;
    planar.frame = makeFrame(8, 4, AV_PIX_FMT_YUV420P);
    EXPECT_THROW(filter.process(planar), std::runtime_error);
    EXPECT_THROW(filter.process(PictureData()), std::runtime_error);
}

} // namespace thresholdtest
