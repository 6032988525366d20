/*
 * Tests the motion vector helpers and the filter built on them. The helpers turn FFmpeg motion
 * vector side data into clipped, typed rectangles, infer partition flags from block sizes, compute
 * vector end points and the lines drawn per picture type, map quantisers to ranges, and read
 * vector and encoding-parameter side data only within its stated size. MotionVectorFilter::process
 * takes a PictureData whose frame carries that side data and returns a picture with grey chroma,
 * leaving the input frame unchanged, plus an overlay the size of the picture on which it paints
 * block types, labels and white vector lines, or quantiser colours and values in the quantisation
 * mode. The helpers mv, attachVectors, attachQuantisers and pictureWith build such inputs, and the
 * last test runs everything on side data decoded from the H.264 fixture.
 */
#include "decodesupport.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparameterenum.h"
#include "filters/motionvectorfilter.h"
#include "filters/motionvectormath.h"
#include "fixtures.h"
#include "framesupport.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/video_enc_params.h>
}

// The macroblock filter on side data built here (types, vectors, quantisers, bad sizes) and
// on the H.264 fixture's own side data.

namespace {

using filtertest::makeFrame;
using motionvectormath::Block;

// Builds one vector whose destination and source are both (x, y), the block centre. The cases
// below place a w×h block at (x − w/2, y − h/2), so mv(-1, 16, 16, 8, 8) covers (0, 0, 16, 16).
// Source −1 marks a past reference, 1 a future one and 0 none. The narrowing casts follow
// AVMotionVector's field widths, so sizes above 255 or coordinates beyond int16 wrap.
AVMotionVector mv(int source, int w, int h, int x, int y, uint64_t flags = 0, int mx = 0, int my = 0, int scale = 4)
{
    AVMotionVector v{};
    v.source = source;
    v.w = uint8_t(w);
    v.h = uint8_t(h);
    v.dst_x = int16_t(x);
    v.dst_y = int16_t(y);
    v.src_x = int16_t(x);
    v.src_y = int16_t(y);
    v.flags = flags;
    v.motion_x = mx;
    v.motion_y = my;
    v.motion_scale = uint16_t(scale);
    return v;
}

// Type codes as the cases give them: 0 intra 16x16, 1 intra 4x4, 3 PCM, 4 and 5 full and
// partitioned P, 6 and 7 uni- and bi-directional B, 8 direct, 9 global motion, 11 none. Skip
// vectors, B vectors with source 0 and I-picture vectors without intra bits give no block at all.
// In the clipped case, centre (316, 236) gives (308, 228) to (324, 244), which the 320×240 picture
// cuts to 12×12.
TEST(MotionVectorMath, BlockTypesByPictureFlagsAndPairs)
{
    const QSize picture(320, 240);
    struct Case {
        const char* what;
        AVPictureType type;
        std::vector<AVMotionVector> vectors;
        std::vector<Block> blocks;
    };
    const QRect a(0, 0, 16, 16);
    const QRect b(16, 0, 16, 16);
    // Merging needs the two directions to follow one another in the list. In the second case the
    // vectors over a are split by one over b, so all three stay type 6 blocks, in input order.
    const std::vector<Case> cases = {
        {"B pair over one rectangle: bi-directional", AV_PICTURE_TYPE_B, {mv(-1, 16, 16, 8, 8), mv(1, 16, 16, 8, 8)}, {{a, 7}}},
        {"B pair separated: two uni-directional", AV_PICTURE_TYPE_B,
         {mv(-1, 16, 16, 8, 8), mv(-1, 16, 16, 24, 8), mv(1, 16, 16, 8, 8)}, {{a, 6}, {b, 6}, {a, 6}}},
        {"B without a source: nothing", AV_PICTURE_TYPE_B, {mv(0, 16, 16, 8, 8)}, {}},
        {"P 16x16", AV_PICTURE_TYPE_P, {mv(-1, 16, 16, 8, 8)}, {{a, 4}}},
        {"P 8x8", AV_PICTURE_TYPE_P, {mv(-1, 8, 8, 4, 4)}, {{QRect(0, 0, 8, 8), 5}}},
        {"P 16x8", AV_PICTURE_TYPE_P, {mv(-1, 16, 8, 8, 4)}, {{QRect(0, 0, 16, 8), 5}}},
        {"skip bit: nothing", AV_PICTURE_TYPE_P, {mv(-1, 16, 16, 8, 8, 0x20000)}, {}},
        {"intra PCM", AV_PICTURE_TYPE_I, {mv(0, 16, 16, 8, 8, 0x4 | 0x1)}, {{a, 3}}},
        {"intra 4x4", AV_PICTURE_TYPE_I, {mv(0, 16, 16, 8, 8, 0x1)}, {{a, 1}}},
        {"intra 16x16", AV_PICTURE_TYPE_I, {mv(0, 16, 16, 8, 8, 0x2)}, {{a, 0}}},
        {"direct", AV_PICTURE_TYPE_B, {mv(-1, 16, 16, 8, 8, 0x100)}, {{a, 8}}},
        {"global motion", AV_PICTURE_TYPE_P, {mv(-1, 16, 16, 8, 8, 0x10000)}, {{a, 9}}},
        {"no type bit and no partition size: none", AV_PICTURE_TYPE_P, {mv(-1, 4, 4, 2, 2)}, {{QRect(0, 0, 4, 4), 11}}},
        {"partition on an I picture: nothing", AV_PICTURE_TYPE_I, {mv(0, 16, 16, 8, 8)}, {}},
        {"clipped at the edge", AV_PICTURE_TYPE_P, {mv(-1, 16, 16, 316, 236)}, {{QRect(308, 228, 12, 12), 4}}},
        {"wholly outside: left out", AV_PICTURE_TYPE_P, {mv(-1, 16, 16, 400, 8)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(motionvectormath::classifyBlocks(c.vectors, c.type, picture), c.blocks) << c.what;
}

// effectiveFlags keeps any flags already set. With none, it derives a partition bit from the block
// size: 16x16 gives 0x8, 16x8 gives 0x10, 8x16 gives 0x20 and 8x8 gives 0x40. Other sizes such as
// 4x4 stay at 0, which classifyBlocks reports as type 11.
TEST(MotionVectorMath, PartitionBitsFromTheBlockSizeWhenTheDecoderGivesNone)
{
    struct Case {
        int w, h;
        uint64_t flags, expected;
    };
    const std::vector<Case> cases = {
        {16, 16, 0, 0x8}, {16, 8, 0, 0x10}, {8, 16, 0, 0x20}, {8, 8, 0, 0x40},
        {4, 4, 0, 0},     {16, 16, 0x1, 0x1}, {8, 8, 0x20000, 0x20000}, {16, 16, 0x40, 0x40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(motionvectormath::effectiveFlags(mv(-1, c.w, c.h, 8, 8, c.flags)), c.expected) << c.w << "x" << c.h;
}

// The expected ends equal dst plus motion divided by motion_scale with C++ truncation. For example
// 5/4 gives 1 and −3/4 gives 0, so (8, 8) ends at (9, 8). A zero scale has no end.
TEST(MotionVectorMath, VectorsDrawnBySwitchAndDirection)
{
    EXPECT_EQ(motionvectormath::vectorEnd(mv(-1, 16, 16, 8, 8, 0, 5, -3, 4)), QPoint(9, 8));
    EXPECT_EQ(motionvectormath::vectorEnd(mv(-1, 16, 16, 8, 8, 0, -5, 3, 4)), QPoint(7, 8));
    EXPECT_EQ(motionvectormath::vectorEnd(mv(-1, 16, 16, 8, 8, 0, 5, 3, 0)), std::nullopt);

    // At (8, 8) there are two moving vectors, forward and backward. At (24, 8) one has no motion
    // and one has zero scale, so neither yields a line. At (40, 8) there is a vector with source
    // 0.
    const std::vector<AVMotionVector> vectors = {mv(-1, 16, 16, 8, 8, 0, 8, 0), mv(1, 16, 16, 8, 8, 0, 0, 8),
                                                 mv(-1, 16, 16, 24, 8, 0, 0, 0), mv(1, 16, 16, 24, 8, 0, 4, 4, 0),
                                                 mv(0, 16, 16, 40, 8, 0, 4, 4)};
    using S = motionvectormath::VectorSwitches;
    struct Case {
        const char* what;
        AVPictureType type;
        S switches;
        std::vector<QLine> lines;
    };
    const QLine forward(8, 8, 10, 8);
    const QLine backward(8, 8, 8, 10);
    const QLine p3(40, 8, 41, 9);
    const std::vector<Case> cases = {
        {"B, both directions", AV_PICTURE_TYPE_B, S{true, true, true}, {forward, backward}},
        {"B, backward only", AV_PICTURE_TYPE_B, S{true, false, true}, {backward}},
        {"B, forward only", AV_PICTURE_TYPE_B, S{false, true, false}, {forward}},
        {"B, none", AV_PICTURE_TYPE_B, S{true, false, false}, {}},
        {"P draws every moving vector", AV_PICTURE_TYPE_P, S{true, false, false}, {forward, backward, p3}},
        {"P switched off", AV_PICTURE_TYPE_P, S{false, true, true}, {}},
        {"I never", AV_PICTURE_TYPE_I, S{true, true, true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(motionvectormath::vectorLines(vectors, c.type, c.switches), c.lines) << c.what;
}

// Ranges go in steps of ten: up to 10 (negatives included) is 0, 11–20 is 1, 21–30 is 2, 31–40 is
// 3, and above 40 is 4. An index past 4, such as 9, gets the colour of range 4.
TEST(MotionVectorMath, QuantiserRangesAndColours)
{
    const std::vector<std::pair<int, int>> ranges = {{-5, 0}, {0, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2},
                                                     {30, 2}, {31, 3}, {40, 3}, {41, 4}, {60, 4}};
    for (const auto& [q, range] : ranges)
        EXPECT_EQ(motionvectormath::quantisationRange(q), range) << q;
    EXPECT_EQ(MotionVectorFilter::quantisationColor(1), QColor(0, 191, 255));
    EXPECT_EQ(MotionVectorFilter::quantisationColor(4), QColor(231, 76, 60));
    EXPECT_EQ(MotionVectorFilter::quantisationColor(9), QColor(231, 76, 60));
}

// The expected text colours are the fill either halved per channel (255→127, 151→75) or moved
// halfway to 255 (0→127, 128→191), and are opaque in every case. The skip fill is transparent
// white. Types outside 0–11, such as 42, fall back to type 11 and its legend.
TEST(MotionVectorFilter, BlockStylesLightenOrDarkenTheFill)
{
    struct Case {
        int type;
        QColor fill;
        QColor text;
        int label;
        const char* legend;
    };
    const std::vector<Case> cases = {
        {0, QColor(128, 0, 128), QColor(191, 127, 191), 1, "I (Full)"},
        {1, QColor(255, 0, 255), QColor(127, 0, 127), 2, "I (Partition)"},
        {4, QColor(0, 128, 0), QColor(127, 191, 127), 4, "P (Full)"},
        {7, QColor(0, 0, 255), QColor(127, 127, 255), 7, "B (Bi-directional)"},
        {10, QColor(255, 255, 255, 0), QColor(127, 127, 127, 255), 10, "Skip"},
        {11, QColor(151, 151, 151), QColor(75, 75, 75), 11, "None"},
        {42, QColor(151, 151, 151), QColor(75, 75, 75), 11, "None"},
    };
    for (const Case& c : cases) {
        const MotionVectorFilter::BlockBrush brush = MotionVectorFilter::blockTypeBrush(c.type);
        EXPECT_EQ(brush.fill, c.fill) << c.type;
        EXPECT_EQ(brush.text, c.text) << c.type;
        EXPECT_EQ(brush.label, c.label) << c.type;
        EXPECT_EQ(MotionVectorFilter::blockTypeName(c.type), QString::fromLatin1(c.legend));
    }
}

// Encoding parameters of `blocks` 16x16 blocks at qp, each with its delta.
void attachQuantisers(AVFrame* frame, int qp, const std::vector<std::pair<QPoint, int>>& blocks)
{
    // The side data belongs to the frame and is freed with it. Each block's quantiser is qp plus
    // delta_qp, so with qp 26 the deltas −6 and 20 give 20 and 46.
    AVVideoEncParams* params = av_video_enc_params_create_side_data(frame, AV_VIDEO_ENC_PARAMS_H264, unsigned(blocks.size()));
    // A fatal assertion in a void helper returns only from the helper, and the calling test goes
    // on.
    ASSERT_TRUE(params);
    params->qp = qp;
    for (size_t i = 0; i < blocks.size(); ++i) {
        AVVideoBlockParams* block = av_video_enc_params_block(params, unsigned(i));
        block->src_x = blocks[i].first.x();
        block->src_y = blocks[i].first.y();
        block->w = 16;
        block->h = 16;
        block->delta_qp = blocks[i].second;
    }
}

void attachVectors(AVFrame* frame, const std::vector<AVMotionVector>& vectors)
{
    // The vector count is implied by the byte size, count × sizeof(AVMotionVector), which is how
    // readMotionVectors gets it back.
    AVFrameSideData* data = av_frame_new_side_data(frame, AV_FRAME_DATA_MOTION_VECTORS, vectors.size() * sizeof(AVMotionVector));
    ASSERT_TRUE(data);
    std::memcpy(data->data, vectors.data(), data->size);
}

TEST(MotionVectorMath, EncodingParametersAreReadOnlyWhereTheyFit)
{
    AVFramePtr frame = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    // Four 16×16 blocks: two fully inside; one at (56, 24), which the 64×32 picture cuts to 8×8
    // with qp 26 + 0; and one at x 80, wholly outside and dropped.
    attachQuantisers(frame.get(), 26, {{QPoint(0, 0), -6}, {QPoint(16, 0), 20}, {QPoint(56, 24), 0}, {QPoint(80, 0), 0}});
    const AVFrameSideData* data = av_frame_get_side_data(frame.get(), AV_FRAME_DATA_VIDEO_ENC_PARAMS);
    ASSERT_TRUE(data);
    using motionvectormath::QuantBlock;
    EXPECT_EQ(motionvectormath::readQuantBlocks(data, QSize(64, 32)),
              (std::vector<QuantBlock>{{QRect(0, 0, 16, 16), 20}, {QRect(16, 0, 16, 16), 46}, {QRect(56, 24, 8, 8), 26}}));

    // A count larger than the side data holds: only the blocks that fit are read.
    auto* params = reinterpret_cast<AVVideoEncParams*>(data->data);
    // The buffer still holds four blocks, and the one outside the picture is still dropped, giving
    // 3.
    params->nb_blocks = 1'000'000;
    EXPECT_EQ(motionvectormath::readQuantBlocks(data, QSize(64, 32)).size(), 3u);
    // An offset past the end of the buffer, or a zero block stride below, yields no blocks at all.
    params->blocks_offset = data->size + 100;
    EXPECT_TRUE(motionvectormath::readQuantBlocks(data, QSize(64, 32)).empty());
    // The offset is put back so that the next check fails on the zero block size alone.
    params->blocks_offset = sizeof(AVVideoEncParams);
    params->block_size = 0;
    EXPECT_TRUE(motionvectormath::readQuantBlocks(data, QSize(64, 32)).empty());

    // Vectors: the count comes from the size, a trailing part of one is not read.
    AVFramePtr other = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    // The buffer is two whole structs plus 7 bytes. The count is the size divided by the struct
    // size, 2, and the zero fill keeps what is read fixed.
    AVFrameSideData* vectors = av_frame_new_side_data(other.get(), AV_FRAME_DATA_MOTION_VECTORS, 2 * sizeof(AVMotionVector) + 7);
    ASSERT_TRUE(vectors);
    std::memset(vectors->data, 0, vectors->size);
    EXPECT_EQ(motionvectormath::readMotionVectors(vectors).size(), 2u);
}

// Sets the picture type on the given frame itself, so a frame reused across calls keeps the last
// type set. Both frame and source point at that frame.
PictureData pictureWith(AVFramePtr frame, AVPictureType type)
{
    frame->pict_type = type;
    PictureData picture;
    picture.frame = frame;
    picture.source = frame;
    return picture;
}

// Checks that every chroma byte is 127. Chroma widths and heights round up. For a two-plane format
// such as NV12, the one chroma plane interleaves U and V, so its byte width doubles: 33×17 gives
// 17 by 9 in YUV420P and 34 by 9 in NV12.
bool chromaIsGrey(const AVFrame* f)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(f->format));
    const int cw = AV_CEIL_RSHIFT(f->width, desc->log2_chroma_w) * (planes == 2 ? 2 : 1);
    const int ch = AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h);
    for (int plane = 1; plane < planes; ++plane)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (f->data[plane][y * f->linesize[plane] + x] != 127)
                    return false;
    return true;
}

// Odd sizes and 1-pixel dimensions exercise the rounding of chroma planes. The input luma is a
// ramp of x, so width − 1 at the end of row 0 shows luma passed through. Input chroma still at 128
// shows the output frame is a separate one.
TEST(MotionVectorFilter, EveryPictureTurnsGreyInBothModes)
{
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P}) {
        for (const QSize size : {QSize(64, 32), QSize(33, 17), QSize(3, 1), QSize(1, 2)}) {
            for (const int mode : {0, 1}) {
                MotionVectorFilter filter;
                filter.analysisMode()->setValue(mode);
                const PictureData in = pictureWith(makeFrame(size.width(), size.height(), format, 0,
                                                             [](int x, int) { return uint8_t(x); }),
                                                   AV_PICTURE_TYPE_P);
                const PictureData out = filter.process(in);
                ASSERT_TRUE(out.frame);
                const char* name = av_get_pix_fmt_name(format);
                EXPECT_TRUE(chromaIsGrey(out.frame.get())) << name << " " << size.width() << "x" << size.height();
                EXPECT_EQ(out.frame->data[0][size.width() - 1], size.width() - 1) << name; // luma untouched
                EXPECT_EQ(in.frame->data[1][0], 128) << name; // the input is never written
                ASSERT_TRUE(out.hasOverlay());
                EXPECT_EQ(out.overlay.size(), size);
                EXPECT_EQ(out.overlay.pixel(0, 0), 0u) << name << ": nothing to draw without side data";
            }
        }
    }
}

TEST(MotionVectorFilter, PredictionBlocksAndLabels)
{
    AVFramePtr frame = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    // The vectors give a P 16×16 block at (0, 0), an 8×8 block at (32, 0), and a skip-flagged
    // block at (48, 16).
    attachVectors(frame.get(), {mv(-1, 16, 16, 8, 8), mv(-1, 8, 8, 36, 4), mv(-1, 16, 16, 56, 24, 0x20000)});
    MotionVectorFilter filter;
    const PictureData out = filter.process(pictureWith(frame, AV_PICTURE_TYPE_P));
    // Type 4 at 0.4 opacity, premultiplied.
    const QRgb corner = out.overlay.pixel(0, 0);
    // 0.4 × 255 ≈ 102, and premultiplied colour channels scale by the same 0.4.
    EXPECT_NEAR(qAlpha(corner), 102, 1);
    EXPECT_NEAR(qGreen(corner), 51, 1); // 128 premultiplied by 0.4
    EXPECT_EQ(qRed(corner), 0);
    // The 16x16 block carries its label: some pixels inside it differ from its fill.
    std::set<QRgb> inside;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            inside.insert(out.overlay.pixel(x, y));
    EXPECT_GT(inside.size(), 1u);
    // The 8x8 block (type 5) carries none.
    std::set<QRgb> small;
    for (int y = 0; y < 8; ++y)
        for (int x = 32; x < 40; ++x)
            small.insert(out.overlay.pixel(x, y));
    EXPECT_EQ(small.size(), 1u);
    EXPECT_NEAR(qGreen(*small.begin()), 82, 1); // 205 premultiplied
    // The skip block is not painted.
    EXPECT_EQ(out.overlay.pixel(56, 24), 0u);

    // Labels off: the 16x16 block is one colour.
    filter.drawMVBlockId()->setValue(false);
    const PictureData plain = filter.process(pictureWith(frame, AV_PICTURE_TYPE_P));
    std::set<QRgb> unlabelled;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            unlabelled.insert(plain.overlay.pixel(x, y));
    EXPECT_EQ(unlabelled.size(), 1u);
    // Block types off: nothing but the vectors (none here move).
    filter.drawMVBlockType()->setValue(false);
    // With block drawing off and no vector moving, the overlay stays fully transparent.
    EXPECT_EQ(filter.process(pictureWith(frame, AV_PICTURE_TYPE_P)).overlay.pixel(0, 0), 0u);
}

TEST(MotionVectorFilter, VectorsAreWhiteLines)
{
    AVFramePtr frame = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    // Motion 80 at scale 4 moves 20 pixels, so the line runs from (8, 8) to (28, 8). That puts
    // (18, 8) midway along it and (18, 20) off it.
    attachVectors(frame.get(), {mv(-1, 16, 16, 8, 8, 0, 4 * 20, 0)});
    MotionVectorFilter filter;
    filter.drawMVBlockType()->setValue(false);
    const PictureData out = filter.process(pictureWith(frame, AV_PICTURE_TYPE_P));
    const QRgb mid = out.overlay.pixel(18, 8);
    EXPECT_GT(qAlpha(mid), 100);
    EXPECT_EQ(qRed(mid), qBlue(mid)); // white (premultiplied)
    EXPECT_EQ(out.overlay.pixel(18, 20), 0u);
    filter.drawMVPVector()->setValue(false);
    EXPECT_EQ(filter.process(pictureWith(frame, AV_PICTURE_TYPE_P)).overlay.pixel(18, 8), 0u);
}

TEST(MotionVectorFilter, QuantisationColoursAndValues)
{
    AVFramePtr frame = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    // 26 − 6 = 20 falls in range 1, and 26 + 34 = 60 falls in range 4.
    attachQuantisers(frame.get(), 26, {{QPoint(0, 0), -6}, {QPoint(16, 0), 34}});
    MotionVectorFilter filter;
    filter.analysisMode()->setValue(MotionVectorFilter::QUANTIZATION);
    const PictureData out = filter.process(pictureWith(frame, AV_PICTURE_TYPE_I));
    const QRgb block = out.overlay.pixel(0, 0); // 20: range 1, (0, 191, 255) at 0.6
    EXPECT_NEAR(qAlpha(block), 153, 1);
    EXPECT_EQ(qRed(block), 0);
    // 191 × 0.6 ≈ 115 and 255 × 0.6 = 153.
    EXPECT_NEAR(qGreen(block), 115, 2);
    EXPECT_NEAR(qBlue(block), 153, 2);
    const QRgb high = out.overlay.pixel(16, 0); // 60: range 4
    // 231 × 0.6 ≈ 139.
    EXPECT_NEAR(qRed(high), 139, 2);
    // (40, 20) lies in no block, so it stays transparent.
    EXPECT_EQ(out.overlay.pixel(40, 20), 0u);
    std::set<QRgb> inside;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            inside.insert(out.overlay.pixel(x, y));
    EXPECT_GT(inside.size(), 1u); // "20" is printed

    filter.drawQuantisationValue()->setValue(false);
    const PictureData colours = filter.process(pictureWith(frame, AV_PICTURE_TYPE_I));
    std::set<QRgb> plain;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            plain.insert(colours.overlay.pixel(x, y));
    EXPECT_EQ(plain.size(), 1u);
}

TEST(MotionVectorFilter, RedrawAfterEveryParameterChange)
{
    MotionVectorFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("motion vector"));
    EXPECT_EQ(filter.id(), ImageFilter::MOTION_VECTOR);
    EXPECT_EQ(int(filter.flags()), 9);
    EXPECT_EQ(filter.stage(), ImageFilter::PRE_FILTERING);
    EXPECT_EQ(filter.prerollCount(), 0);
    // needsPreroll is true before the first process, false after it, and true again once any
    // parameter changes.
    EXPECT_TRUE(filter.needsPreroll());
    filter.process(pictureWith(makeFrame(32, 32, AV_PIX_FMT_YUV420P), AV_PICTURE_TYPE_I));
    EXPECT_FALSE(filter.needsPreroll());
    filter.drawQuantisationValue()->setValue(false);
    EXPECT_TRUE(filter.needsPreroll());

    // All eight parameters are serialised, and restoring them into a fresh filter carries the
    // changed value across.
    const QJsonObject params = filter.paramsToJson();
    EXPECT_EQ(params.keys().size(), 8);
    MotionVectorFilter copy;
    EXPECT_TRUE(copy.paramsFromJson(params));
    EXPECT_FALSE(copy.drawQuantisationValue()->value());
    EXPECT_EQ(copy.parameters().size(), 8);
}

// Decodes the short fixture with its motion vectors and encoding parameters exported as side data.
TEST(MotionVectorFilter, TheFixturesOwnSideData)
{
    const std::vector<AVFramePtr> frames =
        filtertest::decodeWithSideData(fixtures::path(fixtures::Media::IndexedH264Short), 30);
    ASSERT_GE(frames.size(), 30u);
    std::set<int> pTypes;
    std::set<int> bTypes;
    int pPictures = 0;
    int bPictures = 0;
    for (const AVFramePtr& frame : frames) {
        const QSize size(frame->width, frame->height);
        const std::vector<AVMotionVector> vectors =
            motionvectormath::readMotionVectors(av_frame_get_side_data(frame.get(), AV_FRAME_DATA_MOTION_VECTORS));
        std::set<int>* types = frame->pict_type == AV_PICTURE_TYPE_P   ? &pTypes
                               : frame->pict_type == AV_PICTURE_TYPE_B ? &bTypes
                                                                       : nullptr;
        if (types) {
            // The conditional yields a reference to whichever counter matches, which is then
            // incremented.
            ++(frame->pict_type == AV_PICTURE_TYPE_P ? pPictures : bPictures);
            for (const Block& block : motionvectormath::classifyBlocks(vectors, frame->pict_type, size))
                types->insert(block.type);
        }
        // Quantisation covers every macroblock.
        const auto quantisers = motionvectormath::readQuantBlocks(
            av_frame_get_side_data(frame.get(), AV_FRAME_DATA_VIDEO_ENC_PARAMS), size);
        // Counts whole 16×16 tiles only; a 64×32 picture would give 4 × 2 = 8.
        EXPECT_EQ(quantisers.size(), size_t((size.width() / 16) * (size.height() / 16)));
    }
    EXPECT_GT(pPictures, 0);
    EXPECT_GT(bPictures, 0);
    EXPECT_FALSE(pTypes.empty());
    EXPECT_FALSE(bTypes.empty());
    // This fixture's P pictures classify only as full or partitioned P blocks, and its B pictures
    // only as uni- or bi-directional ones.
    for (int type : pTypes)
        EXPECT_TRUE(type == 4 || type == 5) << "P picture block type " << type;
    for (int type : bTypes)
        EXPECT_TRUE(type == 6 || type == 7) << "B picture block type " << type;

    // Quantization mode paints every macroblock.
    MotionVectorFilter filter;
    filter.analysisMode()->setValue(MotionVectorFilter::QUANTIZATION);
    PictureData in;
    // Frame 5 is used as decoded, so it keeps its own picture type.
    in.frame = frames[5];
    in.source = frames[5];
    const PictureData out = filter.process(in);
    // Takes one sample per 16×16 tile, at offset (2, 8) within it. Alpha above 100 there shows the
    // 0.6 fill (153).
    for (int y = 8; y < out.overlay.height(); y += 16)
        for (int x = 2; x < out.overlay.width(); x += 16)
            ASSERT_GT(qAlpha(out.overlay.pixel(x, y)), 100) << x << "," << y;
}

} // namespace
