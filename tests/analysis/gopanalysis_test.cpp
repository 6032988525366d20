/*
 * Tests GopAnalysis, a list model that splits the picture-type column of a MediaPacketModel into
 * GOP rows, each a string of type letters with its frame offset. It also keeps I, P, B and total
 * counts, fixedGOP and the M and N metrics. FakeTable and TestGop drive it batch by batch:
 * follow() attaches the analysis, append() adds rows, setStatus passes a parse status on and
 * clear() empties the table. A parameterized suite checks that any way of cutting the input into
 * batches gives the same result. Other tests cover signals, resets, a late picture-type column,
 * attaching to a parsed table, share() and real clips.
 */
#include "analysis/gopanalysis.h"

#include "analysistestsupport.h"
#include "fixtures.h"
#include "goptestsupport.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace {

using goptest::FakeTable;
using goptest::letters;
using goptest::Status;
using goptest::TestGop;

// Holds everything observable from the model in one value so that whole runs can be compared.
struct Rows {
    std::vector<std::pair<QString, quint32>> rows;
    quint32 total, i, p, b;
    bool fixed;
    int m, n;
};

Rows snapshot(const GopAnalysis& gop)
{
    // The aggregate order must match the field order of Rows: total comes first, then I, P and B.
    Rows r{{}, gop.totalFrames(), gop.IFrames(), gop.PFrames(), gop.BFrames(), gop.fixedGOP(), gop.gopMetricM(), gop.gopMetricN()};
    for (int row = 0; row < gop.rowCount(); ++row) {
        const QModelIndex index = gop.index(row, 0);
        // The GOP text and offset are read through the data roles, as a view would read them.
        r.rows.emplace_back(index.data(GopAnalysis::GopRole).toString(), index.data(GopAnalysis::OffsetRole).toUInt());
    }
    return r;
}

// One case of the parameterized table. Offsets aren't listed because the test derives them from
// the lengths of the GOP strings.
struct RuleCase {
    const char* name;
    const char* types; // one picture type per letter ("_" an empty one), spaces for reading
    std::vector<const char*> gops; // the rows once parsed
    quint32 i, p, b, total;
    bool fixed;
    int m, n;
};

class GopRules : public ::testing::TestWithParam<RuleCase>
{
};

// Feeds `types` in batches cut at `cuts`, then ends the parse.
Rows run(const QStringList& types, const std::vector<int>& cuts)
{
    FakeTable table;
    TestGop gop;
    gop.follow(table);
    // Marked as Parsing so each append is handled as a batch of a running parse. Only the final
    // Parsed status closes the last open GOP.
    table.status = MediaPacketModel::Parsing;
    table.addColumns();
    int from = 0;
    for (int cut : cuts) {
        // Cuts must be increasing. Each batch holds the letters from the previous cut up to this
        // one, and the rest goes in the final append: cuts {2, 5} on 7 letters give batches of 2,
        // 3 and 2.
        table.append(types.mid(from, cut - from));
        from = cut;
    }
    table.append(types.mid(from));
    // Without this call the trailing GOP would stay open and be missing from both the rows and the
    // counts.
    gop.setStatus(table, MediaPacketModel::Parsed);
    return snapshot(gop);
}

void expectSame(const Rows& got, const Rows& want, const std::string& where)
{
    // Tags each failure with the cutting that produced it, since one test makes many runs.
    SCOPED_TRACE(where);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.total, want.total);
    EXPECT_EQ(got.i, want.i);
    EXPECT_EQ(got.p, want.p);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.fixed, want.fixed);
    EXPECT_EQ(got.m, want.m);
    EXPECT_EQ(got.n, want.n);
}

TEST_P(GopRules, BatchesCutAnywhereGiveTheRowsCountsAndMetricsOfOneBatch)
{
    const RuleCase& c = GetParam();
    const QStringList types = letters(QString::fromLatin1(c.types));
    Rows want{{}, c.total, c.i, c.p, c.b, c.fixed, c.m, c.n};
    // Each offset is the sum of the lengths of the rows before it, so "IPP IPP" gives rows
    // starting at 0 and 3.
    quint32 offset = 0;
    for (const char* g : c.gops) {
        want.rows.emplace_back(QString::fromLatin1(g), offset);
        offset += quint32(qstrlen(g));
    }

    // Three ways of feeding the letters: all at once, split at each single cut point (size - 1
    // runs), and one letter per batch. All must agree, so the result may not depend on where a
    // batch ends.
    expectSame(run(types, {}), want, "one batch");
    for (int cut = 1; cut < types.size(); ++cut)
        expectSame(run(types, {cut}), want, "cut at " + std::to_string(cut));
    std::vector<int> every;
    for (int cut = 1; cut < types.size(); ++cut)
        every.push_back(cut);
    expectSame(run(types, every), want, "one row per batch");
}

INSTANTIATE_TEST_SUITE_P(
    Table, GopRules,
    ::testing::Values(
        RuleCase{"two_short_gops", "IPP IPP", {"IPP", "IPP"}, 2, 4, 0, 6, true, -1, -1},
        RuleCase{"starts_with_b", "BB IPP IPP IPP", {"BB", "IPP", "IPP", "IPP"}, 3, 6, 2, 11, true, 1, 3},
        RuleCase{"regular_b", "IBBPBBPBB IBBPBBPBB IBBPBBPBB IBBP", {"IBBPBBPBB", "IBBPBBPBB", "IBBPBBPBB", "IBBP"}, 4, 7, 20, 31,
                 true, 3, 9},
        RuleCase{"lengths_12_and_15", "I IPPPPPPPPPPP IPPPPPPPPPPPPPP I", {"I", "IPPPPPPPPPPP", "IPPPPPPPPPPPPPP", "I"}, 4, 25, 0, 29,
                 false, 1, -1},
        RuleCase{"one_irregular_among_regular", "IBBPBBP IBBPBBP IBBPBP IBBPBBP IBBPBBP",
                 {"IBBPBBP", "IBBPBBP", "IBBPBP", "IBBPBBP", "IBBPBBP"}, 5, 10, 19, 34, false, -1, -1},
        RuleCase{"three_rows_only_middle", "IPPPPP IBBP IBBPBBPBBPBB", {"IPPPPP", "IBBP", "IBBPBBPBBPBB"}, 3, 9, 10, 22, true, 3, 4},
        RuleCase{"closed_x264_gop_has_no_m", "IBBPBBPBBPBP IBBPBBPBBPBP IBBPBBPBBPBP IBBP",
                 {"IBBPBBPBBPBP", "IBBPBBPBBPBP", "IBBPBBPBBPBP", "IBBP"}, 4, 13, 23, 40, true, -1, 12},
        RuleCase{"lone_i_and_p_only", "I I IPPP I", {"I", "I", "IPPP", "I"}, 4, 3, 0, 7, false, 1, -1},
        RuleCase{"empty_type_counts_in_total_only", "IPP I_P IPP", {"IPP", "I_P", "IPP"}, 3, 5, 0, 9, true, -1, 3},
        RuleCase{"lower_case_i_opens_no_gop", "IPP IiP IPP", {"IPP", "IiP", "IPP"}, 3, 5, 0, 9, true, -1, 3},
        RuleCase{"single_frame", "I", {"I"}, 1, 0, 0, 1, true, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GopAnalysis, CountsLagBehindTheOpenGopUntilTheParseEnds)
{
    FakeTable table;
    TestGop gop;
    gop.follow(table);
    table.status = MediaPacketModel::Parsing;
    table.addColumns();
    QSignalSpy inserted(&gop, &QAbstractItemModel::rowsInserted);
    QSignalSpy status(&gop, &GopAnalysis::statusChanged);
    table.append(letters("IPPIPP"));
    Rows now = snapshot(gop);
    EXPECT_EQ(now.rows, (std::vector<std::pair<QString, quint32>>{{"IPP", 0}}));
    EXPECT_EQ(now.i, 1u);
    EXPECT_EQ(now.p, 2u);
    EXPECT_EQ(now.total, 3u);
    EXPECT_EQ(inserted.count(), 1);

    // Parsed closes the open GOP as a second insertion and passes the status on exactly once.
    gop.setStatus(table, MediaPacketModel::Parsed);
    now = snapshot(gop);
    EXPECT_EQ(now.rows, (std::vector<std::pair<QString, quint32>>{{"IPP", 0}, {"IPP", 3}}));
    EXPECT_EQ(now.i, 2u);
    EXPECT_EQ(now.p, 4u);
    EXPECT_EQ(now.total, 6u);
    EXPECT_TRUE(now.fixed);
    EXPECT_EQ(now.m, -1);
    EXPECT_EQ(now.n, -1);
    EXPECT_EQ(inserted.count(), 2);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).value<Status>(), MediaPacketModel::Parsed);

    // Parsed again with no open GOP: only the status is passed on.
    QSignalSpy total(&gop, &GopAnalysis::totalFramesChanged);
    gop.setStatus(table, MediaPacketModel::Parsed);
    EXPECT_EQ(status.count(), 2);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(total.count(), 0);
}

TEST(GopAnalysis, BatchThatClosesNoGopSignalsNoCountAndInsertsNoRow)
{
    FakeTable table;
    TestGop gop;
    gop.follow(table);
    table.addColumns();
    table.append(letters("IPP"));
    QSignalSpy inserted(&gop, &QAbstractItemModel::rowsInserted);
    // Each count has its own change signal, and all four must stay silent while a batch only
    // extends the open GOP.
    QSignalSpy counts[] = {QSignalSpy(&gop, &GopAnalysis::totalFramesChanged), QSignalSpy(&gop, &GopAnalysis::IFramesChanged),
                           QSignalSpy(&gop, &GopAnalysis::PFramesChanged), QSignalSpy(&gop, &GopAnalysis::BFramesChanged)};
    table.append(letters("PBB"));
    EXPECT_EQ(inserted.count(), 0);
    for (const QSignalSpy& spy : counts)
        EXPECT_EQ(spy.count(), 0);

    // The next batch closes the GOP: one insertion and one signal per count that grew.
    table.append(letters("IPPIP"));
    // This batch closes two GOPs, "IPPPBB" and "IPP", yet they arrive in one rowsInserted and each
    // count signals once. The trailing "IP" stays open, so the total is 6 + 3 = 9.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(gop.rowCount(), 2);
    EXPECT_EQ(counts[0].count(), 1);
    EXPECT_EQ(counts[1].count(), 1);
    EXPECT_EQ(counts[2].count(), 1);
    EXPECT_EQ(counts[3].count(), 1);
    EXPECT_EQ(gop.totalFrames(), 9u);
}

TEST(GopAnalysis, ResetWithoutPictTypeColumnClearsRowsCountsAndMetrics)
{
    FakeTable table;
    TestGop gop;
    gop.follow(table);
    table.addColumns();
    table.append(letters("IBBP IBBP IBBP IBBP"));
    gop.setStatus(table, MediaPacketModel::Parsed);
    ASSERT_EQ(gop.gopMetricN(), 4);
    ASSERT_EQ(gop.gopMetricM(), 3);
    ASSERT_EQ(gop.totalFrames(), 16u);

    QSignalSpy n(&gop, &GopAnalysis::gopMetricNChanged);
    QSignalSpy m(&gop, &GopAnalysis::gopMetricMChanged);
    QSignalSpy reset(&gop, &QAbstractItemModel::modelReset);
    table.clear(); // cancel or a new file
    // A clear is answered by one model reset rather than row removals.
    EXPECT_EQ(reset.count(), 1);
    const Rows after = snapshot(gop);
    EXPECT_TRUE(after.rows.empty());
    EXPECT_EQ(after.total, 0u);
    EXPECT_EQ(after.i + after.p + after.b, 0u);
    // No row to examine: nothing of the previous file's structure stays beside zero counts.
    EXPECT_TRUE(after.fixed);
    EXPECT_EQ(after.m, -1);
    EXPECT_EQ(after.n, -1);
    // N and M each signal their return to -1 once.
    EXPECT_EQ(n.count(), 1);
    EXPECT_EQ(m.count(), 1);

    // The next parse starts from row 0 again.
    table.status = MediaPacketModel::Parsing;
    // The columns are added again, as for a new parse, and offsets restart at 0.
    table.addColumns();
    table.append(letters("IPP IPP"));
    gop.setStatus(table, MediaPacketModel::Parsed);
    EXPECT_EQ(snapshot(gop).rows, (std::vector<std::pair<QString, quint32>>{{"IPP", 0}, {"IPP", 3}}));
}

TEST(GopAnalysis, RowsBeforeThePictTypeColumnAreReadOnceItArrives)
{
    FakeTable table;
    TestGop gop;
    gop.follow(table);
    table.addColumns(false); // packet mode: no picture type
    table.append(letters("IPPIPP"));
    // Without the picture-type column nothing is read, not even the total.
    EXPECT_EQ(gop.rowCount(), 0);
    EXPECT_EQ(gop.totalFrames(), 0u);

    table.clear();
    table.addColumns();
    table.append(letters("IPPIPP"));
    // With the column present, the same letters give the first closed GOP. The second "IPP" stays
    // open because no Parsed status follows.
    EXPECT_EQ(gop.rowCount(), 1);
    EXPECT_EQ(gop.totalFrames(), 3u);
}

TEST(GopAnalysis, FollowingAParsedTableReadsItInOneResetAndClosesTheLastGop)
{
    FakeTable table;
    table.addColumns();
    table.append(letters("BB IBBP IBBP IBBP IB"));
    table.status = MediaPacketModel::Parsed;
    TestGop gop;
    QSignalSpy reset(&gop, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&gop, &QAbstractItemModel::rowsInserted);
    // Following a table that is already Parsed reads every row in a single model reset, with no
    // rowsInserted, and also closes the trailing "IB".
    gop.follow(table);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    const Rows r = snapshot(gop);
    EXPECT_EQ(r.rows, (std::vector<std::pair<QString, quint32>>{{"BB", 0}, {"IBBP", 2}, {"IBBP", 6}, {"IBBP", 10}, {"IB", 14}}));
    EXPECT_EQ(r.total, 16u);
    EXPECT_EQ(r.b, 9u);
    // M and N come from the three middle "IBBP" rows; the leading "BB" and trailing "IB" are left
    // out.
    EXPECT_EQ(r.m, 3);
    EXPECT_EQ(r.n, 4);
}

TEST(GopAnalysis, ModelAttachmentAndRoles)
{
    GopAnalysis gop;
    EXPECT_EQ(gop.status(), MediaPacketModel::Uninitialized);
    EXPECT_FALSE(gop.fixedGOP());
    EXPECT_EQ(gop.gopMetricM(), -1);
    EXPECT_EQ(gop.gopMetricN(), -1);
    // Only GopRole has a role name. It is Qt::UserRole + 1, and OffsetRole follows it.
    EXPECT_EQ(gop.roleNames(), (QHash<int, QByteArray>{{257, "gop"}}));
    EXPECT_EQ(int(GopAnalysis::OffsetRole), 258);

    MediaPacketModel model;
    QSignalSpy changed(&gop, &GopAnalysis::modelChanged);
    QSignalSpy status(&gop, &GopAnalysis::statusChanged);
    gop.setModel(&model);
    gop.setModel(&model); // the same model again: nothing
    // Setting the same model again emits no second modelChanged, and attaching emits no
    // statusChanged.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(gop.model(), &model);
    // With no model attached, fixedGOP is false and the status returns to Uninitialized.
    EXPECT_TRUE(gop.fixedGOP()); // an empty table has no row to break it

    gop.setModel(nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(gop.model(), nullptr);
    EXPECT_FALSE(gop.fixedGOP());
    EXPECT_EQ(gop.status(), MediaPacketModel::Uninitialized);
    // parse() must be callable with no model attached.
    gop.parse(); // no model: nothing
}

struct ShareCase {
    quint32 count, total;
    float share;
};

TEST(GopAnalysis, ShareTakesCountTimesHundredIn64Bits)
{
    const ShareCase cases[] = {
        {0, 0, 0.0f},
        {5, 0, 0.0f},
        {9, 100, 9.0f},
        {1, 8, 12.5f},
        {100, 100, 100.0f},
        {50'000'000, 100'000'000, 50.0f}, // 5e9 wraps in 32 bits
        {std::numeric_limits<quint32>::max(), std::numeric_limits<quint32>::max(), 100.0f},
    };
    // The expected share is count * 100 / total, or 0 when total is 0. Because the product is
    // formed in 64 bits, UINT32_MAX of UINT32_MAX still gives 100.
    for (const ShareCase& c : cases)
        EXPECT_FLOAT_EQ(GopAnalysis::share(c.count, c.total), c.share) << c.count << "/" << c.total;
}

struct FileCase {
    const char* name;
    // Called inside the test, where an empty path fails the case.
    QString (*clip)();
    quint32 i, p, b;
    int m, n;
};

class GopOfFile : public ::testing::TestWithParam<FileCase>
{
};

TEST_P(GopOfFile, FollowsTheParseOfTheRealTable)
{
    const FileCase& c = GetParam();
    MediaPacketModel model;
    GopAnalysis gop;
    gop.setModel(&model);
    const QString clip = c.clip();
    ASSERT_FALSE(clip.isEmpty());
    model.setUrl(clip);
    model.setTrack(0);
    QSignalSpy status(&gop, &GopAnalysis::statusChanged);
    // Drives the real MediaPacketModel, so the analysis sees at least two status changes while
    // following it.
    ASSERT_TRUE(analysistest::parseToEnd(model));
    EXPECT_EQ(gop.status(), MediaPacketModel::Parsed);
    EXPECT_GE(status.count(), 2);
    EXPECT_EQ(gop.IFrames(), c.i);
    EXPECT_EQ(gop.PFrames(), c.p);
    EXPECT_EQ(gop.BFrames(), c.b);
    // Every table row is a frame and is counted exactly once.
    EXPECT_EQ(gop.totalFrames(), quint32(model.rowCount()));
    EXPECT_EQ(gop.gopMetricM(), c.m);
    EXPECT_EQ(gop.gopMetricN(), c.n);
    EXPECT_TRUE(gop.fixedGOP());
    // Every row after the first opens with I, and the offsets add up.
    quint32 offset = 0;
    for (int row = 0; row < gop.rowCount(); ++row) {
        const QModelIndex index = gop.index(row, 0);
        const QString letters = index.data(GopAnalysis::GopRole).toString();
        EXPECT_EQ(index.data(GopAnalysis::OffsetRole).toUInt(), offset);
        EXPECT_EQ(letters.at(0), QChar('I'));
        offset += quint32(letters.size());
    }
    EXPECT_EQ(offset, gop.totalFrames());

    // Cancelling resets the analysis like clear() above: no rows, a zero total and N back to -1.
    model.cancel();
    EXPECT_EQ(gop.rowCount(), 0);
    EXPECT_EQ(gop.totalFrames(), 0u);
    EXPECT_EQ(gop.gopMetricN(), -1);
}

// In every clip I + P + B adds up to 100 and N is 12. The P-only clip has M 1, and the two others
// without an M give -1.
INSTANTIATE_TEST_SUITE_P(Files, GopOfFile,
                         ::testing::Values(
                             FileCase{"gop_mp4", [] { return fixtures::path(fixtures::Media::AnalysisOpenGop); }, 9, 34, 57, -1, 12},
                             FileCase{"closed_mp4", [] { return fixtures::path(fixtures::Media::AnalysisClosedGop); }, 9, 33, 58, -1, 12},
                             // Open GOPs end on the B-frames that refer across the next I: M is 3.
                             FileCase{"open_mp4", goptest::openGopClip, 9, 25, 66, 3, 12},
                             FileCase{"ponly_mp4", goptest::pOnlyClip, 9, 91, 0, 1, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
