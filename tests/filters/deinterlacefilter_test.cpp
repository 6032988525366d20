/*
 * Tests DeinterlaceFilter through its public calls: the static graphSetup mapping, process on
 * synthetic PictureData, and the preroll counters moved by process, prerollDone, flush and
 * parameter changes. It also tests the JSON round trip. greyPicture builds every input and lumaAt
 * reads single luma bytes back, so most checks compare a sampled level with the input's level
 * within 2. LogCapture counts the warnings of the pass-through and JSON cases.
 */
#include "filters/deinterlacefilter.h"
#include "filters/filterparameterenum.h"
#include "framesupport.h"
#include "logcapture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The deinterlacer: its preroll bookkeeping, its graph choice, its JSON, and above all that
// every picture it returns is the deinterlacing of the frame it was given.

namespace {

using filtertest::makeFrame;

// A frame of one grey level whose odd lines are `oddLevel` (the even ones `level`).
PictureData greyPicture(int level, int oddLevel = -1, int64_t number = 0, int width = 64, int height = 48,
                        bool interlaced = true)
{
    PictureData picture;
    // Frame k gets pts 2k, matching pkt_duration 2; for example, number 3 gives pts 6.
    picture.frame = makeFrame(width, height, AV_PIX_FMT_YUV420P, number * 2, [&](int, int y) {
        return uint8_t(y % 2 == 1 && oddLevel >= 0 ? oddLevel : level);
    });
    picture.frame->interlaced_frame = interlaced ? 1 : 0;
    picture.frame->top_field_first = 1;
    picture.frame->pkt_duration = 2;
    // The source starts as the input frame itself; the output's source data pointer is later
    // compared against it.
    picture.source = picture.frame;
    picture.frameNumber = number;
    picture.pts = number * 2;
    // Carried unchanged to the output, as the per-frame test checks.
    picture.duration = 40'000;
    return picture;
}

int lumaAt(const PictureData& picture, int x, int y)
{
    // Indexes plane 0 by linesize, which may exceed the width, and checks no bounds, so callers
    // keep x and y inside the frame.
    return picture.frame->data[0][y * picture.frame->linesize[0] + x];
}

TEST(DeinterlaceGraph, MethodAndParityChooseTheChainAndItsOption)
{
    using F = DeinterlaceFilter;
    struct Case {
        int algorithm;
        int parity;
        const char* chain;
        const char* key;
        const char* value;
    };
    // Weave uses first_field, and Auto maps to top; bwdif and yadif use parity. Out-of-range
    // parities (7, -1, 3) behave as Auto, and the unknown method 9 falls back to bwdif.
    const std::vector<Case> cases = {
        {F::Weave, F::Auto, "separatefields,weave", "first_field", "top"},
        {F::Weave, F::TFF, "separatefields,weave", "first_field", "top"},
        {F::Weave, F::BFF, "separatefields,weave", "first_field", "bottom"},
        {F::Bwdif, F::Auto, "bwdif", "parity", "auto"},
        {F::Bwdif, F::TFF, "bwdif", "parity", "tff"},
        {F::Bwdif, F::BFF, "bwdif", "parity", "bff"},
        {F::Yadif, F::Auto, "yadif", "parity", "auto"},
        {F::Yadif, F::TFF, "yadif", "parity", "tff"},
        {F::Yadif, F::BFF, "yadif", "parity", "bff"},
        {F::Bwdif, 7, "bwdif", "parity", "auto"},   // unknown parity from a session file
        {F::Bwdif, -1, "bwdif", "parity", "auto"},
        {F::Weave, 3, "separatefields,weave", "first_field", "top"},
        {9, F::TFF, "bwdif", "parity", "tff"},      // unknown method
    };
    for (const Case& c : cases) {
        const F::GraphSetup setup = F::graphSetup(c.algorithm, c.parity);
        EXPECT_EQ(setup.chain, QString::fromLatin1(c.chain)) << c.algorithm << "/" << c.parity;
        EXPECT_EQ(setup.optionKey, QString::fromLatin1(c.key)) << c.algorithm << "/" << c.parity;
        EXPECT_EQ(setup.optionValue, QString::fromLatin1(c.value)) << c.algorithm << "/" << c.parity;
    }
}

TEST(DeinterlaceFilter, IdentityStageFlagsAndFormats)
{
    DeinterlaceFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Deinterlace"));
    EXPECT_EQ(filter.id(), ImageFilter::DEINTERLACE);
    EXPECT_EQ(filter.stage(), ImageFilter::PRE_FILTERING);
    EXPECT_EQ(filter.flags(), ImageFilter::FilterFlags(ImageFilter::UniqueInStack));
    EXPECT_EQ(filter.supportedPixelFormats(), (QList<int>{0, 12, 4, 13, 5, 14}));
    ASSERT_EQ(filter.parameters().size(), 1);
    EXPECT_EQ(filter.parameters().front()->name(), QStringLiteral("Parity"));
}

TEST(DeinterlaceFilter, PrerollCountsDownAndFlushRearmsIt)
{
    // The count starts at 2, drops by one per processed picture and stops at 0. needsPreroll stays
    // true until prerollDone, and flush restores both.
    DeinterlaceFilter filter;
    EXPECT_TRUE(filter.needsPreroll());
    EXPECT_EQ(filter.prerollCount(), 2);
    filter.process(greyPicture(50, -1, 0));
    EXPECT_EQ(filter.prerollCount(), 1);
    filter.process(greyPicture(60, -1, 1));
    EXPECT_EQ(filter.prerollCount(), 0);
    filter.process(greyPicture(70, -1, 2));
    EXPECT_EQ(filter.prerollCount(), 0);
    EXPECT_TRUE(filter.needsPreroll()); // not confirmed yet
    filter.prerollDone();
    EXPECT_FALSE(filter.needsPreroll());

    filter.flush();
    EXPECT_TRUE(filter.needsPreroll());
    EXPECT_EQ(filter.prerollCount(), 2);
    filter.process(greyPicture(80, -1, 3));
    EXPECT_EQ(filter.prerollCount(), 1);
    EXPECT_EQ(filter.builtChain(), QStringLiteral("bwdif"));

    // A flush before any picture breaks nothing.
    DeinterlaceFilter fresh;
    fresh.flush();
    fresh.flush();
    const PictureData out = fresh.process(greyPicture(90, -1, 0));
    ASSERT_TRUE(out.frame);
    EXPECT_NEAR(lumaAt(out, 10, 10), 90, 2);
}

TEST(DeinterlaceFilter, AFlushBeforeEveryPictureBreaksNothing)
{
    DeinterlaceFilter filter;
    // Each flush rearms the count to 2, so it is 1 after the single picture. The output still
    // comes at once and carries frame k's own level, so no look-ahead delay shows after a flush.
    for (int k = 0; k < 5; ++k) {
        filter.flush();
        const int level = 30 + 40 * k;
        const PictureData out = filter.process(greyPicture(level, -1, k));
        ASSERT_TRUE(out.frame) << k;
        EXPECT_EQ(out.frameNumber, k);
        EXPECT_NEAR(lumaAt(out, 12, 13), level, 2) << k;
        EXPECT_EQ(filter.prerollCount(), 1);
    }
}

TEST(DeinterlaceFilter, ANewParityRebuildsTheGraphWithIt)
{
    DeinterlaceFilter filter;
    filter.process(greyPicture(50));
    filter.process(greyPicture(50, -1, 1));
    filter.prerollDone();
    EXPECT_TRUE(filter.builtOptions().contains(QStringLiteral("parity=auto"))) << filter.builtOptions().toStdString();
    // Changing the parity rearms preroll before any picture arrives, and the next process rebuilds
    // the graph with the new option.
    filter.parityParam()->setValue(DeinterlaceFilter::TFF);
    EXPECT_TRUE(filter.needsPreroll());
    EXPECT_EQ(filter.prerollCount(), 2);
    filter.process(greyPicture(50, -1, 2));
    EXPECT_EQ(filter.builtChain(), QStringLiteral("bwdif"));
    EXPECT_TRUE(filter.builtOptions().contains(QStringLiteral("parity=tff"))) << filter.builtOptions().toStdString();
    EXPECT_EQ(filter.prerollCount(), 1);
}

TEST(DeinterlaceFilter, EveryPictureIsTheDeinterlacingOfItsOwnFrame)
{
    // Each frame has a level of its own; a picture one frame late would show the level before.
    for (const bool preroll : {true, false}) {
        DeinterlaceFilter filter;
        for (int k = 0; k < 8; ++k) {
            // Levels run 20, 45, ... 195 for k = 0..7, all inside a byte, and each differs from
            // its neighbour by far more than the tolerance of 2.
            const int level = 20 + 25 * k;
            PictureData in = greyPicture(level, -1, k);
            // The frame's pts (1000 + k) is kept apart from the picture's pts (2k), so each is
            // checked on its own.
            in.frame->pts = 1000 + k;
            const PictureData out = filter.process(in);
            // The preroll run confirms after the first picture, while the other run never does;
            // both must give identical per-frame results.
            if (preroll && k == 0)
                filter.prerollDone();
            ASSERT_TRUE(out.frame) << k;
            EXPECT_EQ(out.frameNumber, k);
            EXPECT_EQ(out.pts, in.pts);
            EXPECT_EQ(out.duration, in.duration);
            EXPECT_EQ(out.source->data[0], in.source->data[0]);
            EXPECT_EQ(out.frame->pts, 1000 + k);
            EXPECT_EQ(out.frame->interlaced_frame, 0);
            EXPECT_EQ(out.frame->width, 64);
            EXPECT_EQ(out.frame->height, 48);
            for (int y : {0, 1, 20, 21, 47})
                EXPECT_NEAR(lumaAt(out, 30, y), level, 2) << "frame " << k << " line " << y;
            EXPECT_NE(out.frame->data[0], in.frame->data[0]); // never the input's buffer
        }
    }
}

TEST(DeinterlaceFilter, FramesNotMarkedInterlacedAreDeinterlacedAllTheSame)
{
    // Moving combs (the two fields swap levels every frame): deinterlaced, the lines no longer
    // alternate, and the same whether the frames say they are interlaced or not.
    DeinterlaceFilter marked;
    DeinterlaceFilter unmarked;
    for (int k = 0; k < 4; ++k) {
        // The fields swap each frame: frame 0 has even lines at 200 and odd at 40, frame 1 the
        // reverse.
        const int even = k % 2 ? 40 : 200;
        const int odd = k % 2 ? 200 : 40;
        const PictureData a = marked.process(greyPicture(even, odd, k, 64, 48, true));
        const PictureData b = unmarked.process(greyPicture(even, odd, k, 64, 48, false));
        ASSERT_TRUE(a.frame && b.frame);
        // Compares 64 bytes per row, the width, so padding past it is ignored.
        for (int y = 0; y < 48; ++y)
            ASSERT_EQ(std::memcmp(a.frame->data[0] + y * a.frame->linesize[0], b.frame->data[0] + y * b.frame->linesize[0], 64), 0)
                << "frame " << k << " line " << y;
        if (k > 0) {
            const int top = lumaAt(a, 30, 20);
            const int bottom = lumaAt(a, 30, 21);
            EXPECT_LT(std::abs(top - bottom), 60) << "frame " << k << ": " << top << "/" << bottom;
        }
    }
}

TEST(DeinterlaceFilter, ASizeChangeRebuildsButKeepsCounting)
{
    DeinterlaceFilter filter;
    filter.process(greyPicture(50, -1, 0, 64, 48));
    // The count goes 1 then 0 across the size change, so the rebuild does not reset it.
    EXPECT_EQ(filter.prerollCount(), 1);
    const PictureData out = filter.process(greyPicture(120, -1, 1, 80, 32));
    EXPECT_EQ(filter.prerollCount(), 0);
    ASSERT_TRUE(out.frame);
    EXPECT_EQ(out.frame->width, 80);
    EXPECT_EQ(out.frame->height, 32);
    EXPECT_NEAR(lumaAt(out, 70, 30), 120, 2);
    // And back, with a format the graph was not built for.
    PictureData other = greyPicture(70, -1, 2);
    // Same size as the first graph but YUV444P; the output must keep that format.
    other.frame = makeFrame(64, 48, AV_PIX_FMT_YUV444P, 4, [](int, int) { return uint8_t(70); });
    other.source = other.frame;
    const PictureData out2 = filter.process(other);
    ASSERT_TRUE(out2.frame);
    EXPECT_EQ(out2.frame->format, AV_PIX_FMT_YUV444P);
    EXPECT_NEAR(lumaAt(out2, 10, 10), 70, 2);
}

TEST(DeinterlaceFilter, OverlayFollowsTheInput)
{
    DeinterlaceFilter filter;
    PictureData with = greyPicture(50);
    with.ensureOverlay();
    with.overlay.fill(0x80402010);
    const PictureData out = filter.process(with);
    ASSERT_TRUE(out.hasOverlay());
    EXPECT_EQ(out.overlay.size(), QSize(64, 48));
    EXPECT_EQ(out.overlay.pixel(5, 5), with.overlay.pixel(5, 5));
    // A picture without an overlay gets none, even right after one that had an overlay.
    const PictureData without = filter.process(greyPicture(50, -1, 1));
    EXPECT_FALSE(without.hasOverlay());
}

TEST(DeinterlaceFilter, APictureTheGraphCannotTakePassesThroughWithOneWarning)
{
    LogCapture log;
    DeinterlaceFilter filter;
    for (int k = 0; k < 3; ++k) {
        // A height of 2 makes the graph build fail. Each such picture must come back as it went
        // in: the exact level 77, no tolerance, and preroll still armed at 2.
        const PictureData in = greyPicture(77, -1, k, 64, 2);
        const PictureData out = filter.process(in);
        ASSERT_TRUE(out.frame) << k; // never an empty picture
        EXPECT_EQ(out.frameNumber, k);
        EXPECT_EQ(out.frame->height, 2);
        EXPECT_EQ(lumaAt(out, 3, 1), 77);
        EXPECT_TRUE(filter.needsPreroll());
        EXPECT_EQ(filter.prerollCount(), 2);
    }
    // Three failed pictures in a row log the build warning once.
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("failed to build deinterlace filter")), 1);
    // The next picture the graph can take is deinterlaced.
    const PictureData out = filter.process(greyPicture(99, -1, 3));
    EXPECT_EQ(filter.builtChain(), QStringLiteral("bwdif"));
    EXPECT_NEAR(lumaAt(out, 10, 11), 99, 2);
}

TEST(DeinterlaceFilterJson, ParamsHoldOnlyTheParity)
{
    DeinterlaceFilter filter;
    const QJsonObject expected = QJsonDocument::fromJson(R"({"parity": {"enabled": true, "name": "Parity", "value": 0}})").object();
    EXPECT_EQ(filter.paramsToJson(), expected);

    DeinterlaceFilter other;
    QJsonObject params = expected;
    QJsonObject parity = params.value(QStringLiteral("parity")).toObject();
    parity.insert(QStringLiteral("value"), 2);
    params.insert(QStringLiteral("parity"), parity);
    // Loading value 2 sets BFF and rearms preroll.
    EXPECT_TRUE(other.paramsFromJson(params));
    EXPECT_EQ(other.parityParam()->value(), DeinterlaceFilter::BFF);
    EXPECT_TRUE(other.needsPreroll());

    LogCapture log;
    const QJsonObject bad = QJsonDocument::fromJson(R"({"parity": 1})").object();
    // A parity entry that is not an object is rejected with a warning and leaves the earlier BFF
    // in place.
    EXPECT_FALSE(other.paramsFromJson(bad));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("json parser \"parity\" is not an object")));
    EXPECT_EQ(other.parityParam()->value(), DeinterlaceFilter::BFF);
}

} // namespace
