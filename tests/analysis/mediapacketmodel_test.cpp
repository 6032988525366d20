#include "analysis/mediapacketmodel.h"

#include "analysistestsupport.h"
#include "fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

extern "C" {
#include <libavutil/avutil.h>
}

using analysistest::columnOf;
using analysistest::columnTitles;
using analysistest::jsonInteger;
using analysistest::valueAt;
using Key = MediaPacketModel::Key;

namespace {

struct GoldenCase {
    const char* name;
    fixtures::Media media;
    int track;
    const char* selector;
    int rows;
};

// Every row equals ffprobe's frame in the fields that do not depend on decoder threads.
void expectRowsEqualFfprobe(const MediaPacketModel& model, const QString& file, const char* selector)
{
    const QJsonArray frames = analysistest::ffprobeEntries(file, selector);
    ASSERT_EQ(model.rowCount(), frames.size());
    const bool video = QString(selector).startsWith('v');
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QJsonObject frame = frames.at(row).toObject();
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::FrameNumber), QVariant::fromValue<qulonglong>(row));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Pts).toLongLong(), jsonInteger(frame, "pts").value_or(AV_NOPTS_VALUE));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::BestEffortTimestamp).toLongLong(),
                  jsonInteger(frame, "best_effort_timestamp").value_or(AV_NOPTS_VALUE));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::PktDuration).toLongLong(), jsonInteger(frame, "pkt_duration").value_or(0));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::PktSize).toLongLong(), jsonInteger(frame, "pkt_size").value_or(-1));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::PktPos).toLongLong(), jsonInteger(frame, "pkt_pos").value_or(-1));
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::KeyFrame).toBool(), jsonInteger(frame, "key_frame").value_or(-1) == 1);
        if (video)
            EXPECT_EQ(valueAt(model, row, MediaPacketModel::PictType).toString(), frame.value("pict_type").toString());
    }
}

} // namespace

class MediaPacketModelGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(MediaPacketModelGolden, EveryRowEqualsFfprobe)
{
    const GoldenCase& c = GetParam();
    const QString file = fixtures::path(c.media);
    ASSERT_FALSE(file.isEmpty());
    MediaPacketModel model;
    model.setUrl(file);
    model.setTrack(c.track);
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(analysistest::parseToEnd(model));
    EXPECT_EQ(model.rowCount(), c.rows);
    EXPECT_EQ(model.failedReason(), QString());
    // One insertion per block of about a second, not one per frame.
    EXPECT_LE(insertions.size(), elapsed.elapsed() / 1000 + 2);
    expectRowsEqualFfprobe(model, file, c.selector);
}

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
        SCOPED_TRACE(model.url().toStdString());
        EXPECT_EQ(columnTitles(model), c.expected);
    }
    // The closed clip: 31 columns with the picture type at 21, found by its key.
    MediaPacketModel model;
    model.setUrl(fixtures::path(fixtures::Media::AnalysisClosedGop));
    ASSERT_TRUE(analysistest::parseToEnd(model));
    EXPECT_EQ(model.columnCount(), 31);
    EXPECT_EQ(columnOf(model, MediaPacketModel::PictType), 21);
    EXPECT_EQ(model.headerData(21, Qt::Horizontal, Qt::UserRole).toInt(), 26);
}

TEST(MediaPacketModel, FirstFramesCarryTheValueRules)
{
    // Rotated clip, frame 0: the display matrix of a 90-degree turn.
    MediaPacketModel rotated;
    rotated.setUrl(fixtures::path(fixtures::Media::AnalysisRotated));
    ASSERT_TRUE(analysistest::parseToEnd(rotated));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::Rotation), QVariant(90.0));
    const QStringList matrix = valueAt(rotated, 0, MediaPacketModel::DisplayMatrix).toString().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(matrix.size(), 3);
    EXPECT_TRUE(matrix[0].startsWith("00000000: "));
    EXPECT_TRUE(matrix[1].startsWith("00000001: "));
    EXPECT_TRUE(matrix[2].startsWith("00000002: "));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::ColorRange), QVariant(QString("unknown")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::SampleAspectRatio), QVariant(QString("1:1")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::PixFmt), QVariant(QString("yuv420p")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::MediaType), QVariant(QString("video")));
    EXPECT_EQ(valueAt(rotated, 0, MediaPacketModel::Width), QVariant(320));

    // Transport stream: the first timestamp is not 0, the adjusted one is.
    MediaPacketModel ts;
    ts.setUrl(fixtures::path(fixtures::Media::AnalysisClosedTs));
    ASSERT_TRUE(analysistest::parseToEnd(ts));
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::Pts), QVariant::fromValue<qlonglong>(133200));
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::PtsAdjusted), QVariant(0.0));
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::PtsDelta), QVariant(0.0));
    EXPECT_EQ(valueAt(ts, 0, MediaPacketModel::PtsTime), QVariant::fromValue(std::chrono::milliseconds(1480)));
    EXPECT_EQ(valueAt(ts, 1, MediaPacketModel::PtsDelta), QVariant(0.04));

    // AAC at 1/48000: the time truncates to whole milliseconds, the seconds stay exact.
    MediaPacketModel audio;
    audio.setUrl(fixtures::path(fixtures::Media::AnalysisAudioVideo));
    audio.setTrack(1);
    ASSERT_TRUE(analysistest::parseToEnd(audio));
    int row = -1;
    for (int r = 0; r < audio.rowCount() && row < 0; ++r)
        if (valueAt(audio, r, MediaPacketModel::Pts).toLongLong() == 2048)
            row = r;
    ASSERT_GE(row, 0);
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
    for (const auto& kind : kinds)
        EXPECT_EQ(valueAt(model, 0, kind.key).metaType(), kind.type) << MediaPacketModel::keyName(kind.key).toStdString();
    EXPECT_EQ(model.data(first, Qt::TextAlignmentRole), QVariant(int(Qt::AlignHCenter | Qt::AlignVCenter)));
    EXPECT_FALSE(model.data(first, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, model.columnCount())).isValid());
    EXPECT_FALSE(model.data(model.index(model.rowCount(), 0)).isValid());
    EXPECT_EQ(model.headerData(7, Qt::Vertical), QVariant(7));
    EXPECT_FALSE(model.headerData(7, Qt::Vertical, Qt::SizeHintRole).isValid());
    EXPECT_FALSE(model.headerData(7, Qt::Vertical, Qt::TextAlignmentRole).isValid());
    EXPECT_FALSE(model.headerData(model.columnCount(), Qt::Horizontal).isValid());
    const QVariant key = model.headerData(0, Qt::Horizontal, Qt::UserRole);
    EXPECT_EQ(key.metaType(), QMetaType::fromName("MediaPacketModel::Key"));
    EXPECT_EQ(key.toInt(), 0);
}

TEST(MediaPacketModel, PacketModeEqualsFfprobePackets)
{
    const QString file = fixtures::path(fixtures::Media::AnalysisClosedGop);
    MediaPacketModel model;
    model.setUrl(file);
    ASSERT_TRUE(model.setProperty("parseMode", QVariant::fromValue(MediaPacketModel::Packet)));
    ASSERT_TRUE(analysistest::parseToEnd(model));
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
        EXPECT_EQ(valueAt(model, row, MediaPacketModel::Flags).toString(), flags.left(1) == "K" ? "K__" : "___");
    }
    EXPECT_EQ(model.progress(), 0);
}
