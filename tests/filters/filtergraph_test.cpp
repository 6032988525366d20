/*
 * Tests FilterGraph in three groups: how it describes its buffer source and options, how it runs
 * real libavfilter chains on synthetic frames, and how it fails. Cases follow one order of calls:
 * construct with a chain, setOption, prepare with a frame for its size, format, time base and
 * aspect, build, then filter frame by frame. isDirty reports that a rebuild is needed, filter
 * refuses to run while it is set, and LogCapture checks the debug and warning text along the way.
 */
#include "filters/filtergraph.h"
#include "framesupport.h"
#include "logcapture.h"

#include <gtest/gtest.h>

namespace {

using filtertest::makeFrame;

TEST(FilterGraphDescription, SourceArgumentsFollowTheFrame)
{
    struct DescribeCase {
        AVRational timeBase;
        AVRational aspect;
        const char* expected;
    };
    // pix_fmt is the enum's integer, 0 for YUV420P. A time base with a zero numerator or
    // denominator becomes 1/1, and an aspect with either part zero drops pixel_aspect, as in the
    // {3, 0} case.
    const std::vector<DescribeCase> cases = {
        {{1, 25}, {1, 1}, "video_size=1920x1080:pix_fmt=0:time_base=1/25:pixel_aspect=1/1"},
        {{0, 1}, {1, 1}, "video_size=1920x1080:pix_fmt=0:time_base=1/1:pixel_aspect=1/1"},
        {{1, 0}, {0, 1}, "video_size=1920x1080:pix_fmt=0:time_base=1/1"},
        {{1001, 30000}, {4, 3}, "video_size=1920x1080:pix_fmt=0:time_base=1001/30000:pixel_aspect=4/3"},
        {{1, 90000}, {3, 0}, "video_size=1920x1080:pix_fmt=0:time_base=1/90000"},
    };
    for (const DescribeCase& c : cases) {
        AVFramePtr frame;
        AVFrame* f = frame.allocate();
        f->width = 1920;
        f->height = 1080;
        f->format = AV_PIX_FMT_YUV420P;
        f->time_base = c.timeBase;
        f->sample_aspect_ratio = c.aspect;
        FilterGraph graph("yadif");
        graph.prepare(frame);
        EXPECT_EQ(graph.sourceArguments().join(QLatin1Char(':')), QString::fromLatin1(c.expected));
    }
}

TEST(FilterGraphDescription, OptionsRenderInKeyOrder)
{
    struct OptionCase {
        std::vector<std::pair<QString, FilterGraph::OptionValue>> options;
        const char* expected;
    };
    // Doubles keep six significant digits (0.123456789 becomes 0.123457). Keys sort
    // case-sensitively, so B precedes a, a repeated key replaces the earlier value, and no options
    // render as an empty string.
    const std::vector<OptionCase> cases = {
        {{{QStringLiteral("parity"), QStringLiteral("tff")}}, "parity=tff"},
        {{{QStringLiteral("strength"), 0.5}}, "strength=0.5"},
        {{{QStringLiteral("strength"), 0.123456789}}, "strength=0.123457"},
        {{{QStringLiteral("mode"), 1}}, "mode=1"},
        {{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}, "a=1:b=2"},
        {{{QStringLiteral("a"), 1}, {QStringLiteral("B"), 2}}, "B=2:a=1"}, // case-sensitive order
        {{{QStringLiteral("a"), 1}, {QStringLiteral("a"), QStringLiteral("x")}}, "a=x"}, // replaced
        {{}, ""},
    };
    for (const OptionCase& c : cases) {
        FilterGraph graph("yadif");
        for (const auto& [key, value] : c.options)
            std::visit([&](const auto& v) { graph.setOption(key, v); }, value);
        EXPECT_EQ(graph.renderedOptions(), QString::fromLatin1(c.expected));
    }
}

TEST(FilterGraphDescription, EveryChangeMarksTheGraphForRebuilding)
{
    const AVFramePtr frame = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    FilterGraph graph("cas");
    // A new graph starts dirty; only a successful build clears the flag.
    EXPECT_TRUE(graph.isDirty());
    graph.prepare(frame);
    ASSERT_TRUE(graph.build());
    EXPECT_FALSE(graph.isDirty());
    graph.prepare(frame); // the same description still forces a rebuild
    EXPECT_TRUE(graph.isDirty());
    ASSERT_TRUE(graph.build());
    graph.setOption(QStringLiteral("strength"), 0.5);
    EXPECT_TRUE(graph.isDirty());
    ASSERT_TRUE(graph.build());
    // Renaming the filter also requires a rebuild.
    graph.setFilterName(QStringLiteral("yadif"));
    EXPECT_TRUE(graph.isDirty());
}

// Even rows 16, odd rows 235: fields are told apart by their brightness.
uint8_t fieldPattern(int, int y)
{
    // Row 1 of any such frame reads 235, which the loop below uses to see the input left
    // untouched.
    return y % 2 == 0 ? 16 : 235;
}

struct DeinterlaceCase {
    const char* chain;
    const char* optionKey;
    const char* optionValue;
    // Every deinterlacer case holds back exactly the first input, so 6 inputs give 5 outputs.
    int firstOutputAt; // index of the first input that yields a frame
};

TEST(FilterGraphRun, DeinterlacersOnRealFrames)
{
    const std::vector<DeinterlaceCase> cases = {
        {"yadif", "parity", "tff", 1},
        {"bwdif", "parity", "tff", 1},
        {"separatefields,weave", "first_field", "top", 1},
    };
    for (const DeinterlaceCase& c : cases) {
        SCOPED_TRACE(c.chain);
        FilterGraph graph(c.chain);
        graph.setOption(QString::fromLatin1(c.optionKey), QString::fromLatin1(c.optionValue));
        LogCapture log;
        const AVFramePtr first = makeFrame(64, 32, AV_PIX_FMT_YUV420P, 0, fieldPattern);
        graph.prepare(first);
        ASSERT_TRUE(graph.build());
        EXPECT_TRUE(log.contains(QtDebugMsg,
                                 QStringLiteral("AVFilter \"%1\" srcArgs video_size=64x32:pix_fmt=0:time_base=1/25:pixel_aspect=1/1")
                                     .arg(QString::fromLatin1(c.chain))))
            << log.messages().value(0).second.toStdString();
        EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("filter args  %1=%2").arg(QString::fromLatin1(c.optionKey),
                                                                                     QString::fromLatin1(c.optionValue))));
        // Cleared after the build, so the empty-log check at the end covers only the filter calls.
        log.clear();
        int produced = 0;
        for (int i = 0; i < 6; ++i) {
            const AVFramePtr in = makeFrame(64, 32, AV_PIX_FMT_YUV420P, i, fieldPattern);
            const AVFramePtr out = graph.filter(in);
            // The caller keeps its frame.
            ASSERT_TRUE(in);
            // The first byte of row 1 is still 235: filtering leaves the caller's pixels as they
            // were.
            EXPECT_EQ(in->data[0][in->linesize[0]], 235);
            if (i < c.firstOutputAt) {
                EXPECT_FALSE(out) << i; // held back for look-ahead, without a warning
                continue;
            }
            ASSERT_TRUE(out) << i;
            ++produced;
            EXPECT_EQ(out->width, 64);
            EXPECT_EQ(out->height, 32);
            EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
        }
        EXPECT_EQ(produced, 6 - c.firstOutputAt);
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().value(0).second.toStdString();
    }
}

TEST(FilterGraphRun, ChainMakesOneInstancePerFilterWithOptionsOnTheLast)
{
    // separatefields takes no first_field option: the build would fail if it received it.
    FilterGraph graph("separatefields,weave");
    // The option goes only to weave, the last filter of the chain.
    graph.setOption(QStringLiteral("first_field"), QStringLiteral("bottom"));
    graph.prepare(makeFrame(64, 32, AV_PIX_FMT_YUV420P));
    EXPECT_TRUE(graph.build());
}

TEST(FilterGraphRun, OnlyTheLastOfSeveralOutputsIsReturned)
{
    // separatefields sends a frame's first field at once and its second field with the next
    // input, so the second input drains two frames: the earlier second field, then the new
    // first field, which is the one returned.
    FilterGraph graph("separatefields");
    AVFramePtr first = makeFrame(64, 32, AV_PIX_FMT_YUV420P, 0, fieldPattern);
    AVFramePtr second = makeFrame(64, 32, AV_PIX_FMT_YUV420P, 1, [](int, int y) { return uint8_t(y % 2 ? 100 : 50); });
    for (AVFramePtr* f : {&first, &second}) {
        (*f)->interlaced_frame = 1;
        (*f)->top_field_first = 1;
    }
    graph.prepare(first);
    ASSERT_TRUE(graph.build());
    const AVFramePtr out1 = graph.filter(first);
    ASSERT_TRUE(out1);
    // Half of the 32 input lines, one field.
    EXPECT_EQ(out1->height, 16);
    EXPECT_EQ(out1->data[0][0], 16); // top field of the first frame
    const AVFramePtr out2 = graph.filter(second);
    ASSERT_TRUE(out2);
    EXPECT_EQ(out2->data[0][0], 50); // top field of the second frame, not the first's bottom field
}

TEST(FilterGraphRun, CasGivesOneFramePerInputAtOnce)
{
    FilterGraph graph("cas");
    graph.setOption(QStringLiteral("strength"), 0.5);
    const AVFramePtr frame = makeFrame(64, 32, AV_PIX_FMT_YUV420P, 7, [](int x, int) { return uint8_t(x * 3); });
    graph.prepare(frame);
    ASSERT_TRUE(graph.build());
    // The same frame fed three times gives an output on every call, with nothing held back.
    for (int i = 0; i < 3; ++i) {
        const AVFramePtr out = graph.filter(frame);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width, 64);
    }
}

TEST(FilterGraphFailures, UnknownFilterNames)
{
    struct MissingCase {
        const char* chain;
        const char* warning;
    };
    const std::vector<MissingCase> cases = {
        {"nosuchfilter", "Missing \"nosuchfilter\" filter!"},
        {"separatefields,nosuchfilter", "Missing \"nosuchfilter\" filter!"},
        {"yadif,", "Missing \"\" filter!"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.chain);
        FilterGraph graph(c.chain);
        graph.prepare(makeFrame(64, 32, AV_PIX_FMT_YUV420P));
        LogCapture log;
        EXPECT_FALSE(graph.build());
        EXPECT_TRUE(log.contains(QtWarningMsg, QString::fromLatin1(c.warning)))
            << log.messages().value(0).second.toStdString();
        // A failed build leaves the graph dirty.
        EXPECT_TRUE(graph.isDirty());
    }
}

TEST(FilterGraphFailures, BadOptionAndBadSourceArguments)
{
    {
        FilterGraph graph("yadif");
        graph.setOption(QStringLiteral("nosuchoption"), 1);
        graph.prepare(makeFrame(64, 32, AV_PIX_FMT_YUV420P));
        LogCapture log;
        EXPECT_FALSE(graph.build());
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Cannot create \"yadif\" filter")));
        EXPECT_TRUE(graph.isDirty());
    }
    {
        // Without prepare, the buffer source gets no size and its creation fails.
        FilterGraph graph("yadif"); // never prepared: the source has no size
        LogCapture log;
        EXPECT_FALSE(graph.build());
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Cannot create buffer source")));
    }
}

// The four cases are a graph never built, a build failed on an unknown filter, a build failed on a
// bad option, and an option changed after a good build. filter rejects each the same way.
TEST(FilterGraphFailures, FilteringAnUnbuiltGraphLogsAndReturnsNothing)
{
    const AVFramePtr frame = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    {
        FilterGraph graph("yadif");
        LogCapture log;
        EXPECT_FALSE(graph.filter(frame));
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("filter graph is not built")));
    }
    {
        FilterGraph graph("nosuchfilter");
        graph.prepare(frame);
        EXPECT_FALSE(graph.build());
        LogCapture log;
        EXPECT_FALSE(graph.filter(frame));
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("filter graph is not built")));
    }
    {
        FilterGraph graph("yadif");
        graph.setOption(QStringLiteral("nosuchoption"), 1);
        graph.prepare(frame);
        EXPECT_FALSE(graph.build()); // a half-made graph is kept but must not be fed
        LogCapture log;
        EXPECT_FALSE(graph.filter(frame));
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("filter graph is not built")));
    }
    {
        FilterGraph graph("cas");
        graph.prepare(frame);
        ASSERT_TRUE(graph.build());
        graph.setOption(QStringLiteral("strength"), 0.2); // changed since the build
        LogCapture log;
        EXPECT_FALSE(graph.filter(frame));
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("filter graph is not built")));
    }
}

TEST(FilterGraphFailures, SendCommand)
{
    FilterGraph graph("cas");
    graph.prepare(makeFrame(64, 32, AV_PIX_FMT_YUV420P));
    ASSERT_TRUE(graph.build());
    // A runtime command to the built cas filter succeeds, while an unknown command returns false
    // with a warning.
    EXPECT_TRUE(graph.sendCommand("strength", "0.3"));
    LogCapture log;
    EXPECT_FALSE(graph.sendCommand("nosuchcommand", "1"));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("error sending command")));
}

} // namespace
