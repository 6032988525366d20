/*
 * Tests the trackthumbnails rules for pairing an audio stream with a video stream, naming a track,
 * picking the seek point and skip rule for a thumbnail, and scaling a decoded frame to an RGB
 * thumbnail.
 */
#include "utils/avframeptr.h"
#include "analysis/trackthumbnailrules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace trackthumbnails;

constexpr AVMediaType V = AVMEDIA_TYPE_VIDEO;
constexpr AVMediaType A = AVMEDIA_TYPE_AUDIO;
constexpr AVMediaType S = AVMEDIA_TYPE_SUBTITLE;

// One pairing case: the media type of each stream by index, each program as a list of stream
// indices, the video index, and the audio index expected back, or -1.
struct PairingCase {
    const char* name;
    std::vector<AVMediaType> streams;
    std::vector<std::vector<int>> programs;
    int video;
    int expected;
};

TEST(TrackPairing, PicksTheProgramsAudioElseTheLowestAudio)
{
    // In "two programs", video 3 sits in program {3, 4}, so its audio is 4; in "video in no
    // program", video 3 has no program and falls back to the lowest audio index, 0.
    const std::vector<PairingCase> cases = {
        {"no audio", {V, V}, {}, 1, -1},
        {"lowest audio without programs", {V, S, A, A}, {}, 0, 2},
        {"audio before video", {A, V, V}, {}, 2, 0},
        {"two programs", {S, V, A, V, A}, {{1, 2}, {3, 4}}, 3, 4},
        {"first program", {S, V, A, V, A}, {{1, 2}, {3, 4}}, 1, 2},
        {"video in no program", {A, V, A, V, A}, {{1, 2}}, 3, 0},
        {"program order, not index order", {V, A, A}, {{0, 2, 1}}, 0, 2},
        {"program without audio is passed over", {V, A, A}, {{0}, {}, {2, 0}}, 0, 2},
        {"empty programs", {V, A}, {{}, {}}, 0, 1},
        {"program lists a stream that does not exist", {V, A}, {{0, 7}}, 0, 1},
    };
    for (const PairingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairedAudioStream(c.streams, c.programs, c.video), c.expected);
    }
}

TEST(TrackTitle, UsesTheTitleElseTheRowCount)
{
    EXPECT_EQ(trackTitle("Front camera", 3), QStringLiteral("Front camera"));
    EXPECT_EQ(trackTitle("Kamera Süd", 1), QStringLiteral("Kamera Süd"));
    EXPECT_EQ(trackTitle("", 2), QStringLiteral("Track 2"));
    EXPECT_EQ(trackTitle(nullptr, 1), QStringLiteral("Track 1"));
}

TEST(ThumbnailPosition, StartsAtATenthOfTheDuration)
{
    // A tenth of 20,000,000 us is 2,000,000 us, which is 2000 ticks of 1/1000 s.
    EXPECT_EQ(thumbnailSeekTimestamp(20'000'000, AVRational{1, 1000}), 2000);
    EXPECT_EQ(thumbnailSeekTimestamp(10'000'009, AVRational{1, 90000}), 90000); // a tenth truncates to 1,000,000 us
    // Zero, negative or unknown durations give no seek point.
    EXPECT_EQ(thumbnailSeekTimestamp(0, AVRational{1, 1000}), AV_NOPTS_VALUE);
    EXPECT_EQ(thumbnailSeekTimestamp(-5, AVRational{1, 1000}), AV_NOPTS_VALUE);
    EXPECT_EQ(thumbnailSeekTimestamp(AV_NOPTS_VALUE, AVRational{1, 1000}), AV_NOPTS_VALUE);

    // In these cases only a first value of 0 with a second above 30,000,000 is skipped.
    EXPECT_FALSE(skipsThumbnailFrame(0, 30'000'000));
    EXPECT_TRUE(skipsThumbnailFrame(0, 30'000'001));
    EXPECT_FALSE(skipsThumbnailFrame(1, 40'000'000));
    EXPECT_FALSE(skipsThumbnailFrame(AV_NOPTS_VALUE, 40'000'000));
}

TEST(ThumbnailScaling, StretchesToRgbOrGivesNull)
{
    AVFramePtr frame;
    frame.allocate();
    frame->width = 64;
    frame->height = 48;
    frame->format = AV_PIX_FMT_GRAY8;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    // Left half black, right half white, so the scaled image must keep a dark left edge and a
    // bright right edge.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            frame->data[0][y * frame->linesize[0] + x] = x < 32 ? 0 : 255;

    const QImage image = scaleFrameToThumbnail(frame.get(), kThumbnailWidth, kThumbnailHeight);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 180));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_LT(qRed(image.pixel(10, 90)), 16);
    EXPECT_GT(qRed(image.pixel(310, 90)), 240);

    EXPECT_TRUE(scaleFrameToThumbnail(nullptr, 320, 180).isNull());
    AVFramePtr empty;
    empty.allocate(); // no size, no format
    EXPECT_TRUE(scaleFrameToThumbnail(empty.get(), 320, 180).isNull());
}

} // namespace
