/*
 * Checks that MediaPacketModel's table agrees with ffprobe on generated clips. A parameterised
 * suite compares every row field by field, then single tests pin the column order, the value rules
 * of the first frames, what each role returns and the packet mode. Every test lets
 * analysistest::parseToEnd finish the parse before it reads the table. The last two tests flip
 * bytes in clips: the row count must equal ffprobe's, and the sorted row timestamps must equal the
 * frame timestamps that PacketIndex reports for the same file.
 */
#include "analysis/mediapacketmodel.h"
#include "player/packetindex.h"

#include "analysistestsupport.h"
#include "fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

using analysistest::columnOf;
using analysistest::columnTitles;
using analysistest::jsonInteger;
using analysistest::valueAt;
using Key = MediaPacketModel::Key;

// Named, not anonymous: the parameter of a suite whose fixture has external linkage.
namespace mediapacketmodeltest {

// The name becomes the test's suffix; track goes to setTrack, selector picks ffprobe's stream, and
// rows is the frame count the parse must reach.
struct GoldenCase {
    const char* name;
    fixtures::Media media;
    int track;
    const char* selector;
    int rows;
};

} // namespace mediapacketmodeltest

using mediapacketmodeltest::GoldenCase;

namespace {

// Every row equals ffprobe's frame in the fields that do not depend on decoder threads.
void expectRowsEqualFfprobe(const MediaPacketModel& model, const QString& file, const char* selector)
{
    // The size is asserted before the loop, so frames.at(row) stays in range for every row.
    const QJsonArray frames = analysistest::ffprobeEntries(file, selector);
    ASSERT_EQ(model.rowCount(), frames.size());
    // Audio frames have no picture type, so the Pict Type column is only compared for "v"
    // selectors.
    const bool video = QString(selector).startsWith('v');
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QJsonObject frame = frames.at(row).toObject();
        // Frame numbers are the row index: the table counts from 0 with no gaps.
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::FrameNumber), QVariant::fromValue<qulonglong>(row));
        // Fields ffprobe leaves out map to the model's empty values: AV_NOPTS_VALUE for
        // timestamps, 0 for durations, -1 for size and position.
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Pts).toLongLong(), jsonInteger(frame, "pts").value_or(AV_NOPTS_VALUE));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::BestEffortTimestamp).toLongLong(),
                  jsonInteger(frame, "best_effort_timestamp").value_or(AV_NOPTS_VALUE));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::PktDuration).toLongLong(), jsonInteger(frame, "pkt_duration").value_or(0));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::PktSize).toLongLong(), jsonInteger(frame, "pkt_size").value_or(-1));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::PktPos).toLongLong(), jsonInteger(frame, "pkt_pos").value_or(-1));
        // A missing key_frame falls to -1, so it counts as not a key frame.
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::KeyFrame).toBool(), jsonInteger(frame, "key_frame").value_or(-1) == 1);
        if (video) {
            EXPECT_EQ(valueAt(model, row, MediaPacketModel::PictType).toString(), frame.value("pict_type").toString());
        }
    }
}

} // namespace

// GetParam hands each run one GoldenCase from the list below.
class MediaPacketModelGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(MediaPacketModelGolden, EveryRowEqualsFfprobe)
{
    const GoldenCase& c = GetParam();
    const QString file = fixtures::path(c.media);
    // An empty path stops the case before a parse of nothing.
    ASSERT_FALSE(file.isEmpty());
    MediaPacketModel model;
    model.setUrl(file);
    model.setTrack(c.track);
    // The spy is attached before the parse starts, so every insertion is counted.
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
    // The bound below grows with the parse's wall time: a parse of 2500 ms allows 2500 / 1000 + 2
    // = 4 insertions, the two extra covering the rounded-down second and the last, partial block.
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(analysistest::parseToEnd(model));
    EXPECT_EQ(model.rowCount(), c.rows);
    EXPECT_EQ(model.failedReason(), QString());
    // One insertion per block of about a second, not one per frame.
    EXPECT_LE(insertions.size(), elapsed.elapsed() / 1000 + 2);
    expectRowsEqualFfprobe(model, file, c.selector);
}

// The audio case reads track 1 with "a:0"; the lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(Fixtures, MediaPacketModelGolden,
                         ::testing::Values(GoldenCase{"closed_mp4", fixtures::Media::AnalysisClosedGop, 0, "v:0", 100},
                                           GoldenCase{"gop_mp4", fixtures::Media::AnalysisOpenGop, 0, "v:0", 100},
                                           GoldenCase{"closed_ts", fixtures::Media::AnalysisClosedTs, 0, "v:0", 100},
                                           GoldenCase{"av_mp4_audio", fixtures::Media::AnalysisAudioVideo, 1, "a:0", 188}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(MediaPacketModel, ColumnsFollowTheOrderTheFieldsFirstAppear)
{
    struct Case {
        fixtures::Media media;
        int track;
        QStringList expected;
    };
    // The columns shared by audio and video come first; each media type appends its own tail in
    // the order its fields first appear.
    const QStringList common = {"Frame Number", "Media Type", "Stream Index", "Key Frame", "PTS", "PTS Time", "PTS (Seconds)",
                                "PTS (Adjusted)", "PTS Delta", "Pkt DTS", "Pkt DTS Time", "Best Effort Timestamp",
                                "Best Effort Timestamp Time", "Pkt Duration", "Pkt Duration Time", "Pkt Size", "Pkt Pos"};
    const QStringList video = common + QStringList{"Width", "Height", "Pix Fmt", "Sample Aspect Ratio", "Pict Type",
                                                   "Interlaced Frame", "Top Field First", "Repeat Pict", "Color Range",
                                                   "Color Space", "Color Primaries", "Color Transfer", "Chroma Location",
                                                   "Side data Type"};
    const Case cases[] = {
        {fixtures::Media::AnalysisClosedGop, 0, video},
        {fixtures::Media::AnalysisAudioVideo, 1, common + QStringList{"Sample Fmt", "Nb Samples", "Channels"}},
        {fixtures::Media::AnalysisRotated, 0, video + QStringList{"Displaymatrix", "Rotation"}},
    };
    for (const Case& c : cases) {
        MediaPacketModel model;
        model.setUrl(fixtures::path(c.media));
        model.setTrack(c.track);
        ASSERT_TRUE(analysistest::parseToEnd(model));
        // The trace names the clip in any failure of the comparison below.
        SCOPED_TRACE(model.url().toStdString());
        EXPECT_EQ(columnTitles(model), c.expected);
    }
    // The closed clip: 31 columns with the picture type at 21, found by its key.
    MediaPacketModel model;
    model.setUrl(fixtures::path(fixtures::Media::AnalysisClosedGop));
    ASSERT_TRUE(analysistest::parseToEnd(model));
    EXPECT_EQ(model.columnCount(), 31);
    EXPECT_EQ(columnOf(model, MediaPacketModel::PictType), 21);
    // Column 21 carries key 26, so a column's position and its key differ; readers find a column
    // by its key, as columnOf does.
    EXPECT_EQ(model.headerData(21, Qt::Horizontal, Qt::UserRole).toInt(), 26);
}

TEST(MediaPacketModel, FirstFramesCarryTheValueRules)
{
    // Rotated clip, frame 0: the display matrix of a 90-degree turn.
    MediaPacketModel rotated;
    rotated.setUrl(fixtures::path(fixtures::Media::AnalysisRotated));
    ASSERT_TRUE(analysistest::parseToEnd(rotated));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::Rotation), QVariant(90.0));
    // Empty parts are skipped, so a trailing newline does not add a fourth line.
    const QStringList matrix = valueAt(rotated, 0, MediaPacketModel::DisplayMatrix).toString().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(matrix.size(), 3);
    EXPECT_TRUE(matrix[0].startsWith("00000000: "));
    EXPECT_TRUE(matrix[1].startsWith("00000001: "));
    EXPECT_TRUE(matrix[2].startsWith("00000002: "));
    // Enumerated fields come out as their names, as strings.
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::ColorRange), QVariant(QString("unknown")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::SampleAspectRatio), QVariant(QString("1:1")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::PixFmt), QVariant(QString("yuv420p")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::MediaType), QVariant(QString("video")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::Width), QVariant(320));

    // Transport stream: the first timestamp is not 0, the adjusted one is.
    MediaPacketModel ts;
    ts.setUrl(fixtures::path(fixtures::Media::AnalysisClosedTs));
    ASSERT_TRUE(analysistest::parseToEnd(ts));
    // MPEG-TS counts in 90 kHz ticks: 133200 ticks are the 1480 ms checked below, while the
    // adjusted timestamp subtracts the first frame's and starts at 0.
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::Pts), QVariant::fromValue<qlonglong>(133200));
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::PtsAdjusted), QVariant(0.0));
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::PtsDelta), QVariant(0.0));
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::PtsTime), QVariant::fromValue(std::chrono::milliseconds(1480)));
    // The delta is in seconds from the row before, 0.04 between the first two frames.
    EXPECT_EQ(valueAt(ts, 1, MediaPacketModel::PtsDelta), QVariant(0.04));

    // AAC at 1/48000: the time truncates to whole milliseconds, the seconds stay exact.
    MediaPacketModel audio;
    audio.setUrl(fixtures::path(fixtures::Media::AnalysisAudioVideo));
    audio.setTrack(1);
    ASSERT_TRUE(analysistest::parseToEnd(audio));
    // The row is found by its timestamp, not by its position; row stays -1 if none matches, and
    // the assertion below stops the test.
    int row = -1;
    for (int r = 0; r < audio.rowCount() && row < 0; ++r)
        if (valueAt(audio, r, MediaPacketModel::Pts).toLongLong() == 2048)
            row = r;
    ASSERT_GE(row, 0);
    // 2048 / 48000 s is 42.67 ms, cut to 42 in the time column, while the seconds column keeps the
    // exact quotient.
    EXPECT_EQ(valueAt(audio, row, MediaPacketModel::PtsTime), QVariant::fromValue(std::chrono::milliseconds(42)));
    EXPECT_DOUBLE_EQ(valueAt(audio, row, MediaPacketModel::PtsSeconds).toDouble(), 2048.0 / 48000.0);
    EXPECT_EQ(valueAt(audio, row, MediaPacketModel::SampleFmt), QVariant(QString("fltp")));
    EXPECT_EQ(valueAt(audio, row, MediaPacketModel::Channels), QVariant(2));
}

TEST(MediaPacketModel, DataAndHeadersByRole)
{
    MediaPacketModel model;
    model.setUrl(fixtures::path(fixtures::Media::AnalysisClosedGop));
    ASSERT_TRUE(analysistest::parseToEnd(model));
    const QModelIndex first = model.index(0, 0);
    // The kinds the views format by.
    const struct {
        Key key;
        QMetaType type;
    } kinds[] = {
        {MediaPacketModel::FrameNumber, QMetaType::fromType<qulonglong>()},
        {MediaPacketModel::StreamIndex, QMetaType::fromType<int>()},
        {MediaPacketModel::KeyFrame, QMetaType::fromType<bool>()},
        {MediaPacketModel::Pts, QMetaType::fromType<qlonglong>()},
        {MediaPacketModel::PtsTime, QMetaType::fromType<std::chrono::milliseconds>()},
        {MediaPacketModel::PtsSeconds, QMetaType::fromType<double>()},
        {MediaPacketModel::PktPos, QMetaType::fromType<qulonglong>()},
        {MediaPacketModel::PictType, QMetaType::fromType<QString>()},
        {MediaPacketModel::Width, QMetaType::fromType<int>()},
    };
    // The streamed key name tells which column failed.
    for (const auto& kind : kinds)
        EXPECT_EQ(valueAt(model, 0, kind.key).metaType(), kind.type) << MediaPacketModel::keyName(kind.key).toStdString();
    EXPECT_EQ(model.data(first, Qt::TextAlignmentRole), QVariant(int(Qt::AlignHCenter | Qt::AlignVCenter)));
    EXPECT_FALSE(model.data(first, Qt::ToolTipRole).isValid());
    // One past the last column and one past the last row give invalid indexes, and data answers
    // with an empty variant.
    EXPECT_FALSE(model.data(model.index(0, model.columnCount())).isValid());
    EXPECT_FALSE(model.data(model.index(model.rowCount(), 0)).isValid());
    // The vertical header gives the row number for the display role only.
    EXPECT_EQ(model.headerData(7, Qt::Vertical), QVariant(7));
    EXPECT_FALSE(model.headerData(7, Qt::Vertical, Qt::SizeHintRole).isValid());
    EXPECT_FALSE(model.headerData(7, Qt::Vertical, Qt::TextAlignmentRole).isValid());
    EXPECT_FALSE(model.headerData(model.columnCount(), Qt::Horizontal).isValid());
    const QVariant key = model.headerData(0, Qt::Horizontal, Qt::UserRole);
    // The horizontal header's user role carries a registered MediaPacketModel::Key, whose integer
    // for column 0 is 0.
    EXPECT_EQ(key.metaType(), QMetaType::fromName("MediaPacketModel::Key"));
    EXPECT_EQ(key.toInt(), 0);
}

TEST(MediaPacketModel, PacketModeEqualsFfprobePackets)
{
    const QString file = fixtures::path(fixtures::Media::AnalysisClosedGop);
    MediaPacketModel model;
    model.setUrl(file);
    // setProperty returns true only if a property of that name exists and takes the value.
    ASSERT_TRUE(model.setProperty("parseMode", QVariant::fromValue(MediaPacketModel::Packet)));
    ASSERT_TRUE(analysistest::parseToEnd(model));
    // Compared with ffprobe's packet entries for the same stream, one row per packet.
    const QJsonArray packets = analysistest::ffprobeEntries(file, "v:0", true);
    ASSERT_EQ(model.rowCount(), packets.size());
    EXPECT_EQ(columnTitles(model).mid(0, 6), (QStringList{"Frame Number", "PTS", "DTS", "Duration", "Size", "Flags"}));
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QJsonObject packet = packets.at(row).toObject();
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Pts).toLongLong(), jsonInteger(packet, "pts").value_or(AV_NOPTS_VALUE));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Dts).toLongLong(), jsonInteger(packet, "dts").value_or(AV_NOPTS_VALUE));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Duration).toLongLong(), jsonInteger(packet, "duration").value_or(0));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Size), QVariant(int(jsonInteger(packet, "size").value_or(-1))));
        const QString flags = packet.value("flags").toString();
        // Only the first flag letter is compared: ffprobe flags starting with "K" must read "K__"
        // in the model, any others "___".
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Flags).toString(), flags.left(1) == "K" ? "K__" : "___");
    }
    // After the packet-mode parse, progress reads 0.
    EXPECT_EQ(model.progress(), 0);
}

namespace {

QStringList h264Arguments()
{
    return {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p", "-threads", "1"};
}

// A transport stream with picture and AAC sound whose bytes are flipped here and there: the
// sound decoder refuses some packets with errors other than invalid data.
QString damagedTransportStream()
{
    // generate returns an empty path when it cannot make the clip; that empty path is passed on,
    // so the caller's assertion stops the test.
    const QString clip = fixtures::generate(
        "analysis-av-aac.ts", QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-f", "lavfi", "-i",
                                          "sine=frequency=440:sample_rate=48000:duration=10"} +
                                  h264Arguments() + QStringList{"-c:a", "aac", "-f", "mpegts"});
    // Roughly one byte in a thousand is flipped, from seed 21, so each run damages the same bytes.
    return clip.isEmpty() ? clip : fixtures::flippedCopy(clip, "analysis-flipped-21-av-aac.ts", 0.001, 21);
}

} // namespace

// Every packet the decoder cannot use is skipped and the table goes on to the end of the
// track, as ffprobe does.
TEST(MediaPacketModel, ADamagedTrackHasAsManyRowsAsFfprobeShows)
{
    const QString damaged = damagedTransportStream();
    ASSERT_FALSE(damaged.isEmpty());
    // The sound track first, then the picture, each paired with its ffprobe selector.
    for (const auto& [track, selector] : {std::pair{1, "a:0"}, std::pair{0, "v:0"}}) {
        SCOPED_TRACE(selector);
        MediaPacketModel model;
        model.setUrl(damaged);
        model.setTrack(track);
        ASSERT_TRUE(analysistest::parseToEnd(model));
        EXPECT_EQ(model.failedReason(), QString());
        // Only the count is compared, not the values in the rows.
        EXPECT_EQ(model.rowCount(), analysistest::ffprobeEntries(damaged, selector).size());
    }
}

namespace {

struct DamagedContainer {
    const char* file;
    QStringList arguments;
};

// The clips of the damaged-file corpus: the indexed source in every container.
std::vector<DamagedContainer> damagedContainers()
{
    // Four containers carry H.264; the .mpg clip holds MPEG-2 in a VOB stream and the .webm clip
    // VP8.
    return {
        {"analysis-flip-clip.mp4", h264Arguments()},
        {"analysis-flip-clip.mkv", h264Arguments()},
        {"analysis-flip-clip.ts", h264Arguments() + QStringList{"-f", "mpegts"}},
        {"analysis-flip-clip.avi", h264Arguments()},
        {"analysis-flip-clip.mpg", {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "4", "-threads", "1", "-f", "vob"}},
        {"analysis-flip-clip.webm", {"-c:v", "libvpx", "-g", "12", "-b:v", "300k", "-threads", "1"}},
    };
}

bool indexEnds(PacketIndex& index)
{
    // Waits until the index reaches either final state, DONE or FAILED; the result of waitFor is
    // passed on.
    return analysistest::waitFor([&] { return index.state() == AsyncModel::DONE || index.state() == AsyncModel::FAILED; });
}

} // namespace

// The table of a damaged file holds the frames the packet index numbers, no more and no
// fewer: a packet the decoder refuses is skipped by both alike. (The table lists frames in
// decoding order, as ffprobe does; the index numbers them by timestamp.)
TEST(MediaPacketModel, DamagedFilesHoldTheFramesThePacketIndexNumbers)
{
    for (const DamagedContainer& container : damagedContainers()) {
        // Each container is written from the same 50-frame indexed source.
        const QString clip = fixtures::generate(container.file, fixtures::indexedVideoSource(50) + container.arguments);
        ASSERT_FALSE(clip.isEmpty());
        // Two shares of damage, each with its own fixed seed; the seed and the clip's name go into
        // the copy's file name, so each pair has its own file.
        for (const auto& [share, seed] : {std::pair{0.001, 11u}, std::pair{0.01, 12u}}) {
            const QString damaged =
                fixtures::flippedCopy(clip, QStringLiteral("flipped-%1-%2").arg(seed).arg(QFileInfo(clip).fileName()), share, seed);
            SCOPED_TRACE(damaged.toStdString());
            PacketIndex index;
            index.parse(damaged, 0);
            ASSERT_TRUE(indexEnds(index));
            MediaPacketModel model;
            model.setUrl(damaged);
            ASSERT_TRUE(analysistest::parseToEnd(model));
            // When the index cannot read the file, the table must be empty as well.
            if (index.state() != AsyncModel::DONE) {
                EXPECT_EQ(model.rowCount(), 0) << index.failedReason().toStdString();
                continue;
            }
            // Each row's timestamp as the index takes it: its own, else continued from the row before.
            std::vector<int64_t> rows;
            // The last known timestamp and its duration carry over to the next rows that have
            // none.
            int64_t last = AV_NOPTS_VALUE;
            int64_t lastDuration = 0;
            for (int row = 0; row < model.rowCount(); ++row) {
                EXPECT_EQ(valueAt(model, row, MediaPacketModel::FrameNumber).toULongLong(), qulonglong(row));
                int64_t own = valueAt(model, row, MediaPacketModel::BestEffortTimestamp).toLongLong();
                if (own == AV_NOPTS_VALUE)
                    own = valueAt(model, row, MediaPacketModel::PktDts).toLongLong();
                // A row without its own time continues from the row before: last 1000 with
                // duration 0 gives 1001, since the step is at least 1, so such rows never share a
                // time. Rows before the first known time keep AV_NOPTS_VALUE.
                const int64_t t = own != AV_NOPTS_VALUE || last == AV_NOPTS_VALUE ? own : last + std::max<int64_t>(lastDuration, 1);
                // Only a known time moves the carry, so a run of rows without time keeps counting
                // up from the last real one.
                if (t != AV_NOPTS_VALUE) {
                    last = t;
                    lastDuration = valueAt(model, row, MediaPacketModel::PktDuration).toLongLong();
                }
                rows.push_back(t);
            }
            std::vector<int64_t> indexed;
            for (size_t frame = 0; frame < index.framesCount(); ++frame)
                indexed.push_back(index.ptsForFrame(int64_t(frame)).value_or(AV_NOPTS_VALUE));
            // Sorting turns the decoding order of the rows into timestamp order, so the two lists
            // must agree element by element, their lengths included.
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(rows, indexed);
        }
    }
}
