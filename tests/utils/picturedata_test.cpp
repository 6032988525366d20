/*
 * Tests AVFramePtr's copy and move semantics, PictureData's copying, and the timestamp helpers.
 * Copying an AVFramePtr gives a new AVFrame that refers to the same buffers, and a move leaves the
 * source empty. Copying a PictureData gives its own frame pixels and overlay while source stays
 * shared with the original. frameTimestamp prefers the best-effort timestamp and falls back to the
 * packet DTS; continuedTimestamp fills in a missing timestamp from the previous frame.
 */
#include "utils/picturedata.h"

#include <gtest/gtest.h>

namespace {

// Builds a 64x32 YUV420P picture with every luma byte set to fill, frame number 7, pts 700 and
// duration 40000.
PictureData makePicture(uint8_t fill)
{
    PictureData picture(64, 32, AVRational{1, 1}, AV_PIX_FMT_YUV420P);
    for (int y = 0; y < 32; ++y)
        std::fill_n(picture.frame->data[0] + y * picture.frame->linesize[0], 64, fill);
    picture.source = picture.frame; // a shared reference, as the decoder's frame would be
    picture.frameNumber = 7;
    picture.pts = 700;
    picture.duration = 40000;
    return picture;
}

TEST(AVFramePtr, CopiesShareBuffersMovesTransfer)
{
    AVFramePtr a;
    a.allocate();
    a->format = AV_PIX_FMT_GRAY8;
    a->width = 4;
    a->height = 4;
    ASSERT_EQ(av_frame_get_buffer(a.get(), 0), 0);
    AVFramePtr b = a;
    // A copy is a distinct AVFrame whose data points at the same buffer.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->data[0], b->data[0]);
    b = b; // self-assignment keeps the frame
    EXPECT_TRUE(b);
    AVFramePtr c = std::move(b);
    // A moved-from AVFramePtr is empty, and c takes over the shared buffer.
    EXPECT_FALSE(b);
    EXPECT_EQ(c->data[0], a->data[0]);
    AVFramePtr empty;
    AVFramePtr copyOfEmpty = empty;
    EXPECT_FALSE(copyOfEmpty);
    // writableClone of an empty holder returns an empty holder.
    EXPECT_FALSE(empty.writableClone());
}

TEST(PictureData, ConstructionAllocatesAWritableFrame)
{
    PictureData picture(64, 32, AVRational{4, 3}, AV_PIX_FMT_BGRA);
    EXPECT_EQ(picture.frameNumber, 0);
    EXPECT_FALSE(picture.source);
    EXPECT_FALSE(picture.hasOverlay());
    ASSERT_TRUE(picture.frame);
    EXPECT_EQ(picture.pixelFormat(), AV_PIX_FMT_BGRA);
    // The sample aspect ratio given to the constructor is stored on the frame.
    EXPECT_EQ(picture.frame->sample_aspect_ratio.num, 4);
    EXPECT_TRUE(av_frame_is_writable(picture.frame.get()));
}

TEST(PictureData, CopyDrawsWithoutTouchingTheOriginal)
{
    PictureData a = makePicture(10);
    a.ensureOverlay();
    a.overlay.fill(Qt::transparent);
    PictureData b(a);
    // Writing into b's frame and overlay must leave a's unchanged, so both are deep copies.
    b.frame->data[0][0] = 99;
    b.overlay.fill(Qt::red);
    EXPECT_EQ(a.frame->data[0][0], 10);
    EXPECT_EQ(a.overlay.pixel(0, 0), 0u);
    // The decoder-side source stays shared between the copies.
    EXPECT_EQ(a.source->data[0], b.source->data[0]);
    EXPECT_EQ(b.frameNumber, 7);

    PictureData c = makePicture(1);
    // Copy assignment also deep-copies the frame while carrying the metadata such as pts.
    c = a;
    c.frame->data[0][1] = 55;
    EXPECT_EQ(a.frame->data[0][1], 10);
    EXPECT_EQ(c.pts, 700);
}

TEST(PictureData, CopiesOfEmptyFramesStayEmpty)
{
    PictureData empty;
    // Copying an empty picture allocates nothing.
    PictureData copy(empty);
    EXPECT_FALSE(copy.frame);
    EXPECT_FALSE(copy.source);
}

TEST(PictureData, EnsureOverlayKeepsAnExistingImage)
{
    PictureData picture = makePicture(0);
    picture.overlay = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    // An existing overlay is kept even when its size (8x8) differs from the frame's (64x32); only
    // a missing one is created at the frame's size.
    picture.ensureOverlay();
    EXPECT_EQ(picture.overlay.size(), QSize(8, 8));
    PictureData fresh = makePicture(0);
    fresh.ensureOverlay();
    EXPECT_EQ(fresh.overlay.size(), QSize(64, 32));
    EXPECT_EQ(fresh.overlay.format(), QImage::Format_ARGB32_Premultiplied);
}

TEST(PictureData, CopyFrameInfoAndBlankLike)
{
    PictureData a = makePicture(3);
    // makeBlankLike gives a frame of the same size with fresh metadata; copyFrameInfo then brings
    // frame number and source but no overlay.
    auto blank = PictureData::makeBlankLike(a);
    EXPECT_EQ(blank->frame->width, 64);
    EXPECT_EQ(blank->frameNumber, 0);
    blank->copyFrameInfo(a);
    EXPECT_EQ(blank->frameNumber, 7);
    EXPECT_EQ(blank->source->data[0], a.source->data[0]);
    EXPECT_FALSE(blank->hasOverlay());
}

TEST(FrameTimestamp, FallsBackToPacketDts)
{
    AVFramePtr f;
    f.allocate();
    f->best_effort_timestamp = 40;
    f->pkt_dts = 20;
    // The best-effort timestamp (40) wins over pkt_dts (20) while both are set.
    EXPECT_EQ(frameTimestamp(f.get()), 40);
    f->best_effort_timestamp = AV_NOPTS_VALUE;
    EXPECT_EQ(frameTimestamp(f.get()), 20);
    f->pkt_dts = AV_NOPTS_VALUE;
    EXPECT_EQ(frameTimestamp(f.get()), AV_NOPTS_VALUE);
}

TEST(FrameTimestamp, AFrameWithoutOneContinuesFromThePreviousFrame)
{
    constexpr int64_t none = AV_NOPTS_VALUE;
    struct Case {
        int64_t own, previous, previousDuration, expected;
    };
    // A frame's own timestamp, 0 included, is kept; without one the previous timestamp is
    // continued by its duration, with any duration below 1 counted as 1, so 39 gives 40 and -2
    // gives -1.
    const Case cases[] = {
        {7, 3, 1, 7},         // its own timestamp wins, even out of order
        {7, none, 0, 7},
        {0, 5, 1, 0},
        {none, 39, 1, 40},    // drained at the end of an AVI
        {none, 39, 0, 40},    // unknown duration counts as one tick
        {none, 39, -5, 40},
        {none, 1000, 40, 1040},
        {none, none, 1, none}, // nothing to continue from
        {none, -2, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " after " << c.previous << "+" << c.previousDuration);
        EXPECT_EQ(continuedTimestamp(c.own, c.previous, c.previousDuration), c.expected);
    }
}

} // namespace
