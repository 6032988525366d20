/*
 * Checks demuxread::nextStep, a pure decision that takes one read's result, the count of failed
 * reads so far and whether the end-of-stream null packet went out. It returns a Step saying
 * whether to route the packet, send the end, warn, or read again at once, with the updated count
 * and flag. The first test calls it once per table row. The second feeds each returned count and
 * flag into the next call, as a read loop would, to check that the end is sent once.
 */
#include "player/demuxread.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace {

struct ReadCase {
    const char* name;
    int readResult;
    int readErrors;
    bool endSent;
    // Filled by position in the order of the comment below, so changing the order of Step's fields
    // would reshuffle every row of the table.
    demuxread::Step expected;
};

TEST(DemuxRead, EachReadResultDecidesRoutingRetryAndTheEnd)
{
    // Rows are written against the limit, so they hold for whatever its value is: the row that
    // starts at kMax - 1 failures reaches kMax and must end the input.
    constexpr int kMax = demuxread::kMaxReadErrors;
    const int ioError = AVERROR(EIO);
    // Fields: route, send end, warn failing, read again, errors after, end sent after.
    const std::vector<ReadCase> cases = {
        {"a packet is routed", 0, 0, false, {true, false, false, true, 0, false}},
        {"a packet after failures clears them", 1, kMax - 1, false, {true, false, false, true, 0, false}},
        {"a packet after the end starts a new end", 0, 0, true, {true, false, false, true, 0, false}},
        {"a packet after failures ended the input is dropped", 0, kMax, true, {false, false, false, false, kMax, true}},
        {"try again reads again at once", AVERROR(EAGAIN), 2, false, {false, false, false, true, 2, false}},
        {"the end sends the null packet", AVERROR_EOF, 0, false, {false, true, false, false, 0, true}},
        {"the end sends it once", AVERROR_EOF, 0, true, {false, false, false, false, 0, true}},
        {"a failed read routes nothing and waits", ioError, 0, false, {false, false, false, false, 1, false}},
        {"invalid data counts as a failure", AVERROR_INVALIDDATA, kMax - 2, false, {false, false, false, false, kMax - 1, false}},
        {"the last allowed failure ends the input", ioError, kMax - 1, false, {false, true, true, false, kMax, true}},
        {"failures after that end send nothing more", ioError, kMax, true, {false, false, false, false, kMax, true}},
        {"the end after failures ended the input sends nothing more", AVERROR_EOF, kMax, true, {false, false, false, false, kMax, true}},
        {"a failure after the end sends nothing more", ioError, 0, true, {false, false, false, false, 1, true}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call depends only on its three arguments, so the rows can run in any order without
        // state carried between them.
        const demuxread::Step step = demuxread::nextStep(c.readResult, c.readErrors, c.endSent);
        EXPECT_EQ(step.routePacket, c.expected.routePacket);
        EXPECT_EQ(step.sendEndOfStream, c.expected.sendEndOfStream);
        EXPECT_EQ(step.warnFailing, c.expected.warnFailing);
        EXPECT_EQ(step.readAgain, c.expected.readAgain);
        EXPECT_EQ(step.readErrors, c.expected.readErrors);
        EXPECT_EQ(step.endSent, c.expected.endSent);
    }
}

TEST(DemuxRead, KeepsFailingReadsSendTheEndExactlyOnce)
{
    // Fed a read that always fails, the decision sends the null packet once, after exactly the
    // allowed number of failures, and never routes anything.
    int errors = 0;
    bool endSent = false;
    int ends = 0;
    int readsBeforeEnd = 0;
    // Three times the limit keeps reading well past the end: reads 1 to kMax - 1 only count, read
    // kMax sends the end, and every later read sees endSent and sends nothing.
    for (int read = 1; read <= 3 * demuxread::kMaxReadErrors; ++read) {
        const demuxread::Step step = demuxread::nextStep(AVERROR(EIO), errors, endSent);
        EXPECT_FALSE(step.routePacket);
        EXPECT_FALSE(step.readAgain);
        if (step.sendEndOfStream) {
            ++ends;
            readsBeforeEnd = read;
        }
        errors = step.readErrors;
        endSent = step.endSent;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(readsBeforeEnd, demuxread::kMaxReadErrors);
}

} // namespace
