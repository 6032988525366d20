/*
 * Tests the seek arithmetic in seekmath against keyframe records held in a std::map rather than a
 * real index. decodeStart is checked for where decoding starts and which frame is shown.
 * seekAttempts is checked for its chain of fallback container seek targets, and probePacket for
 * its verdict on packets read after a seek. Table rows carry names that SCOPED_TRACE reports when
 * a row fails.
 */
#include "player/seekmath.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

using seekmath::kStreamStart;
using seekmath::ProbeVerdict;

namespace {

// Keyframes at 0, 12, 24, 36 (frame timestamps); each keyframe's record names the one before
// it, the first names itself. Frames 10 and 11 are leading pictures of the group at 12 (shown
// before it, decoded after it), so their record names 12.
std::map<int64_t, int64_t> openGopRecords()
{
    std::map<int64_t, int64_t> records;
    // Each timestamp first names its own group's keyframe, for example 29 maps to 24 (29 − 29 %
    // 12). The keyframes and leading pictures are then overridden below.
    for (int64_t pts = 0; pts < 48; ++pts)
        records[pts] = pts - pts % 12;
    records[0] = 0;
    records[12] = 0;
    records[24] = 12;
    records[36] = 24;
    records[10] = 12;
    records[11] = 12;
    records[22] = 24;
    records[23] = 24;
    return records;
}

seekmath::KeyframeLookup lookupOf(const std::map<int64_t, int64_t>& records)
{
    // The map is captured by value, so the lookup stays valid after the temporary map passed in is
    // gone. A timestamp missing from the map gives nullopt, an unknown timestamp.
    return [records](int64_t pts) -> std::optional<int64_t> {
        const auto found = records.find(pts);
        if (found == records.end())
            return std::nullopt;
        return found->second;
    };
}

} // namespace

TEST(SeekMath, DecodeStartFromTheRecordedKeyframe)
{
    const seekmath::KeyframeLookup lookup = lookupOf(openGopRecords());
    struct Case {
        const char* what;
        int64_t pts;
        bool toKeyframe;
        bool interlaced;
        std::optional<int64_t> keyframe;
        int64_t shown;
    };
    // As the rows expect, pts 24 records 12, so decoding starts at 12. Leading picture 11 records
    // 12, which lies after it, so decoding goes one record further, to 0. Interlaced also adds one
    // step: 30 goes to 24, then to 12. With toKeyframe, the recorded keyframe itself is shown.
    const std::vector<Case> cases = {
        {"first frame", 0, false, false, 0, 0},
        {"inside a group", 5, false, false, 0, 5},
        {"a keyframe starts one group earlier", 24, false, false, 12, 24},
        {"leading picture needs the keyframe before its own", 11, false, false, 0, 11},
        {"leading picture of the second open group", 23, false, false, 12, 23},
        {"interlaced: one keyframe further back", 30, false, true, 12, 30},
        {"interlaced keyframe", 24, false, true, 0, 24},
        {"interlaced in the first group stays at the first keyframe", 5, false, true, 0, 5},
        {"interlaced leading picture", 23, false, true, 0, 23},
        {"to keyframe shows the recorded keyframe", 30, true, false, 24, 24},
        {"to keyframe of a keyframe shows the one before", 24, true, false, 12, 12},
        {"to keyframe of a leading picture", 11, true, false, 12, 12},
        {"unknown timestamp", 100, false, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<seekmath::DecodeStart> start = seekmath::decodeStart(c.pts, c.toKeyframe, c.interlaced, lookup);
        // Presence is compared first. A nullopt row stops there, so its shown value is never
        // checked.
        ASSERT_EQ(start.has_value(), c.keyframe.has_value());
        if (!start)
            continue;
        EXPECT_EQ(start->keyframe, *c.keyframe);
        EXPECT_EQ(start->shown, c.shown);
    }
}

TEST(SeekMath, LeadingPictureBeforeTheFirstKeyframeStartsAtTheBeginning)
{
    // A picture shown before the first keyframe (the stream opens with an open group).
    const seekmath::KeyframeLookup lookup = lookupOf({{3, 3}, {1, 3}, {2, 3}, {4, 3}});
    const std::optional<seekmath::DecodeStart> start = seekmath::decodeStart(1, false, false, lookup);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->keyframe, kStreamStart);
    EXPECT_EQ(start->shown, 1);
    // Interlaced material with no keyframe recorded for the start keyframe cannot be sought.
    EXPECT_FALSE(seekmath::decodeStart(4, false, true, lookupOf({{4, 3}})));
}

TEST(SeekMath, SeekAttemptsGoBackTwoKeyframesThenToTheBeginning)
{
    const seekmath::KeyframeLookup lookup = lookupOf(openGopRecords());
    // Each attempt follows the previous attempt's record, 36 to 24 to 12, at most two steps back,
    // and then kStreamStart. From 12 the chain stops at 0, because 0 records itself.
    EXPECT_EQ(seekmath::seekAttempts(36, lookup), (std::vector<int64_t>{36, 24, 12, kStreamStart}));
    EXPECT_EQ(seekmath::seekAttempts(12, lookup), (std::vector<int64_t>{12, 0, kStreamStart}));
    EXPECT_EQ(seekmath::seekAttempts(0, lookup), (std::vector<int64_t>{0, kStreamStart}));
    EXPECT_EQ(seekmath::seekAttempts(kStreamStart, lookup), (std::vector<int64_t>{kStreamStart}));
}

TEST(SeekMath, ProbedPackets)
{
    constexpr int64_t none = AV_NOPTS_VALUE;
    struct Case {
        const char* what;
        bool key;
        int64_t pts;
        int64_t dts;
        int64_t start;
        ProbeVerdict verdict;
    };
    // With start 24, a keyframe at or before it gives Start and a later one gives Overshot. A
    // non-keyframe is judged by its decode timestamp: dts 25 is past 24 and gives Overshot, while
    // dts 23 gives Skip even though it is shown at 30.
    const std::vector<Case> cases = {
        {"the start keyframe", true, 24, 22, 24, ProbeVerdict::Start},
        {"an earlier keyframe", true, 12, 10, 24, ProbeVerdict::Start},
        {"the next keyframe: landed past the start", true, 36, 34, 24, ProbeVerdict::Overshot},
        {"picture of the previous group", false, 20, 19, 24, ProbeVerdict::Skip},
        {"picture after the start keyframe (decoded later than it is shown)", false, 27, 25, 24, ProbeVerdict::Overshot},
        {"picture decoded just after the keyframe, shown later", false, 30, 23, 24, ProbeVerdict::Skip},
        {"keyframe with decoding timestamp only", true, none, 23, 24, ProbeVerdict::Start},
        {"keyframe without timestamps", true, none, none, 24, ProbeVerdict::Skip},
        {"picture without timestamps", false, none, none, 24, ProbeVerdict::Skip},
        {"anything from the beginning of the stream", false, 40, 40, kStreamStart, ProbeVerdict::Start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(seekmath::probePacket(c.key, c.pts, c.dts, c.start), c.verdict);
    }
}
