/*
 * Tests DetailedFFProber at two levels. SyntheticProbe gives it a hand-built AVFormatContext with
 * one 320x240 video stream at 1/25 and feeds it frames and side data made in memory. It checks
 * per-record fields, and that side data shorter than its structure sets only SideDataType. The
 * other tests run the prober on fixture files or through its promise. They check that results
 * arrive as a StreamInfo followed by PacketInfoBlocks, that a failed open yields a single
 * ParseFailure, and that a suspended future holds the prober at a block boundary.
 */
#include "analysis/detailedffprober.h"
#include "analysis/packetinfo.h"

#include "analysistestsupport.h"
#include "fixtures.h"
#include "utils/ffmpegholders.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
#include <libavutil/dovi_meta.h>
}

using Key = MediaPacketModel::Key;

// Named, not anonymous: the suite's fixture is the base of the tests' classes.
namespace detailedffprobertest {

struct FrameDeleter {
    // av_frame_free takes the pointer's address, which is why the parameter is passed by value and
    // its address given.
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A prober with a stream of its own, fed synthetic frames and packets.
class SyntheticProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The promise is started before any record is read, so the prober reports into a running
        // promise.
        promise.start();
        format.reset(avformat_alloc_context());
        ASSERT_TRUE(format);
        // The stream belongs to the context, so freeing format releases it; stream is never freed
        // on its own.
        stream = avformat_new_stream(format.get(), nullptr);
        ASSERT_TRUE(stream);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->width = 320;
        stream->codecpar->height = 240;
        // One tick is one frame at 25 fps, so best-effort timestamps 20 and 45 differ by 25 ticks,
        // which is one second.
        stream->time_base = {1, 25};
        stream->avg_frame_rate = {25, 1};
    }

    FramePtr frame(int64_t bestEffort, int64_t pts = 0)
    {
        FramePtr f(av_frame_alloc());
        f->best_effort_timestamp = bestEffort;
        f->pts = pts;
        // A positive packet size and position describe a frame that came from a packet; tests set
        // them to -1 for the other cases.
        f->pkt_size = 100;
        f->pkt_pos = 1000;
        f->width = 320;
        f->height = 240;
        f->format = AV_PIX_FMT_YUV420P;
        return f;
    }

    std::shared_ptr<PacketInfo> read(const AVFrame* f)
    {
        // The same prober reads every frame in a test, so state carried from earlier frames, such
        // as the previous timestamp, affects later records.
        std::shared_ptr<PacketInfo> record = prober.makeRecord();
        prober.readFrameFields(*record, f, stream, format.get());
        return record;
    }

    // Packet side data of one entry of the type with `size` bytes (zero-filled unless given).
    std::shared_ptr<PacketInfo> readPacketSideData(AVPacketSideDataType type, size_t size, const void* bytes = nullptr)
    {
        // One byte is added so the buffer is never empty and data() is a real pointer even for
        // size 0; only `size` is reported to the prober.
        std::vector<uint8_t> buffer(size + 1, 0);
        if (bytes)
            std::memcpy(buffer.data(), bytes, size);
        // The aggregate order is data, size, type.
        AVPacketSideData sd{buffer.data(), size, type};
        std::shared_ptr<PacketInfo> record = prober.makeRecord();
        prober.readPacketSideData(*record, stream->codecpar, &sd, 1);
        return record;
    }

    // The promise is declared before the prober, so it is already constructed when the prober is
    // given it.
    QPromise<ParseResult> promise;
    DetailedFFProber prober{promise};
    struct FormatDeleter {
        void operator()(AVFormatContext* f) const { avformat_free_context(f); }
    };
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    AVStream* stream = nullptr;
};

} // namespace detailedffprobertest

using namespace detailedffprobertest;

TEST_F(SyntheticProbe, BestEffortTimestampsGiveDeltaAndAdjustedTime)
{
    // The first timestamp is the origin: delta 0, adjusted 0. The next, 45, gives (45 - 20) / 25 =
    // 1.0 for both.
    const auto first = read(frame(20).get());
    EXPECT_EQ(first->value(MediaPacketModel::PtsDelta), QVariant(0.0));
    EXPECT_EQ(first->value(MediaPacketModel::PtsAdjusted), QVariant(0.0));
    const auto second = read(frame(45).get());
    EXPECT_EQ(second->value(MediaPacketModel::PtsDelta), QVariant(1.0));
    EXPECT_EQ(second->value(MediaPacketModel::PtsAdjusted), QVariant(1.0));
    // Without a best-effort timestamp: no delta, "N/A", and the next frame has no delta either.
    const auto none = read(frame(AV_NOPTS_VALUE, AV_NOPTS_VALUE).get());
    EXPECT_EQ(none->value(MediaPacketModel::PtsDelta), QVariant(0.0));
    EXPECT_EQ(none->value(MediaPacketModel::PtsAdjusted), QVariant(QString("N/A")));
    EXPECT_EQ(none->value(MediaPacketModel::PtsTime), QVariant(QString("N/A")));
    // PtsSeconds is still computed from the raw AV_NOPTS_VALUE divided by 25.
    EXPECT_EQ(none->value(MediaPacketModel::PtsSeconds), QVariant(double(AV_NOPTS_VALUE) / 25.0));
    const auto after = read(frame(70).get());
    // After the gap there is no previous timestamp, so the delta is 0. Adjusted is still measured
    // from the first one: (70 - 20) / 25 = 2.0.
    EXPECT_EQ(after->value(MediaPacketModel::PtsDelta), QVariant(0.0));
    EXPECT_EQ(after->value(MediaPacketModel::PtsAdjusted), QVariant(2.0));
    // PtsTime follows pts, which frame() leaves at 0, not the best-effort value.
    EXPECT_EQ(after->value(MediaPacketModel::PtsTime), QVariant::fromValue(std::chrono::milliseconds(0)));
}

TEST_F(SyntheticProbe, FramesWithoutPacketRecordAndUnspecifiedColours)
{
    FramePtr f = frame(0);
    // pkt_size -1 marks a frame without a packet. The colour, aspect and picture-type fields stay
    // at av_frame_alloc's defaults, which give "unknown", "unspecified", "N/A" and "?".
    f->pkt_size = -1;
    const auto noPacket = read(f.get());
    EXPECT_FALSE(noPacket->contains(MediaPacketModel::PktSize));
    EXPECT_FALSE(noPacket->contains(MediaPacketModel::PktPos));
    EXPECT_EQ(noPacket->value(MediaPacketModel::ColorRange), QVariant(QString("unknown")));
    EXPECT_EQ(noPacket->value(MediaPacketModel::ColorSpace), QVariant(QString("unknown")));
    EXPECT_EQ(noPacket->value(MediaPacketModel::ColorPrimaries), QVariant(QString("unknown")));
    EXPECT_EQ(noPacket->value(MediaPacketModel::ColorTransfer), QVariant(QString("unknown")));
    EXPECT_EQ(noPacket->value(MediaPacketModel::ChromaLocation), QVariant(QString("unspecified")));
    EXPECT_EQ(noPacket->value(MediaPacketModel::SampleAspectRatio), QVariant(QString("N/A")));
    EXPECT_EQ(noPacket->value(MediaPacketModel::PictType), QVariant(QString("?")));

    f->pkt_size = 10;
    f->pkt_pos = -1; // no position known
    f->sample_aspect_ratio = {4, 3};
    const auto unknownPosition = read(f.get());
    EXPECT_EQ(unknownPosition->value(MediaPacketModel::PktSize), QVariant::fromValue<qulonglong>(10));
    // pkt_pos -1 is kept and stored as unsigned, so it appears as the qulonglong maximum instead
    // of being left out.
    EXPECT_EQ(unknownPosition->value(MediaPacketModel::PktPos), QVariant::fromValue(std::numeric_limits<qulonglong>::max()));
    EXPECT_EQ(unknownPosition->value(MediaPacketModel::SampleAspectRatio), QVariant(QString("4:3")));
}

TEST_F(SyntheticProbe, ExtremeTimestampsAndNoTimeBase)
{
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // A 0/0 time base must give a PtsTime of 0 ms instead of a division by zero.
    stream->time_base = {0, 0};
    FramePtr f = frame(max - 1, max - 1);
    f->pkt_dts = max;
    f->pkt_duration = max;
    const auto a = read(f.get());
    EXPECT_EQ(a->value(MediaPacketModel::PtsTime), QVariant::fromValue(std::chrono::milliseconds(0)));
    // Jumping from near INT64_MAX to near INT64_MIN cannot be subtracted within int64; only the
    // delta's presence is required.
    const auto b = read(frame(std::numeric_limits<int64_t>::min() + 1, std::numeric_limits<int64_t>::min() + 1).get());
    EXPECT_TRUE(b->contains(MediaPacketModel::PtsDelta));
    // With a real time base, the same extreme timestamp gives a valid PtsTime and a positive delta
    // from min + 1 to max - 1.
    stream->time_base = {1, 90000};
    const auto c = read(frame(max - 1, max - 1).get());
    EXPECT_TRUE(c->value(MediaPacketModel::PtsTime).isValid());
    EXPECT_GT(c->value(MediaPacketModel::PtsDelta).toDouble(), 0);
}

TEST_F(SyntheticProbe, FrameSideDataShorterThanItsStructureSetsOnlyItsType)
{
    struct Case {
        AVFrameSideDataType type;
        size_t fullSize;
        std::vector<Key> keys; // set by a full entry beyond SideDataType
    };
    // The full sizes are nine int32 for the matrix (36 bytes), one int64 for the GOP timecode (8)
    // and four uint32 for S12M (16).
    const Case cases[] = {
        {AV_FRAME_DATA_DISPLAYMATRIX, 36, {MediaPacketModel::DisplayMatrix, MediaPacketModel::Rotation}},
        {AV_FRAME_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata),
         {MediaPacketModel::RedX, MediaPacketModel::WhitePointY, MediaPacketModel::MinLuminance, MediaPacketModel::MaxLuminance}},
        {AV_FRAME_DATA_CONTENT_LIGHT_LEVEL, sizeof(AVContentLightMetadata), {MediaPacketModel::MaxContent, MediaPacketModel::MaxAverage}},
        {AV_FRAME_DATA_GOP_TIMECODE, 8, {MediaPacketModel::Timecode}},
        {AV_FRAME_DATA_S12M_TIMECODE, 16, {MediaPacketModel::Timecodes}},
    };
    const std::vector<Key> all = {MediaPacketModel::DisplayMatrix, MediaPacketModel::Rotation, MediaPacketModel::RedX,
                                  MediaPacketModel::MinLuminance, MediaPacketModel::MaxContent, MediaPacketModel::Timecode,
                                  MediaPacketModel::Timecodes};
    for (const Case& c : cases) {
        SCOPED_TRACE(av_frame_side_data_name(c.type));
        // Each type is read once a byte short, which must set only SideDataType, and once at full
        // size.
        for (size_t size : {c.fullSize - 1, c.fullSize}) {
            FramePtr f = frame(0);
            AVFrameSideData* sd = av_frame_new_side_data(f.get(), c.type, size);
            ASSERT_TRUE(sd);
            // av_frame_new_side_data leaves the bytes uninitialised; zeroing them keeps the
            // results deterministic.
            std::memset(sd->data, 0, size);
            if (c.type == AV_FRAME_DATA_MASTERING_DISPLAY_METADATA && size == c.fullSize) {
                auto* m = reinterpret_cast<AVMasteringDisplayMetadata*>(sd->data);
                // The primaries and luminance keys need their has_ flags; the rationals come out
                // as "num/den" text.
                m->has_primaries = 1;
                m->has_luminance = 1;
                m->display_primaries[0][0] = {13250, 50000};
                m->min_luminance = {1, 10000};
            }
            const auto record = read(f.get());
            EXPECT_EQ(record->value(MediaPacketModel::SideDataType), QVariant(QString(av_frame_side_data_name(c.type))));
            for (Key key : all) {
                // A key is expected only at full size and only if it is in this type's list, so no
                // type's reading sets another type's keys.
                const bool expected = size == c.fullSize && std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
                EXPECT_EQ(record->contains(key), expected) << size << " bytes, key " << int(key);
            }
            if (c.type == AV_FRAME_DATA_MASTERING_DISPLAY_METADATA && size == c.fullSize) {
                EXPECT_EQ(record->value(MediaPacketModel::RedX), QVariant(QString("13250/50000")));
                EXPECT_EQ(record->value(MediaPacketModel::MinLuminance), QVariant(QString("1/10000")));
            }
        }
    }
    // S12M: only exactly 16 bytes, and a count of 5 gives three codes, 0 gives "[]".
    for (uint32_t count : {5u, 0u}) {
        FramePtr f = frame(0);
        AVFrameSideData* sd = av_frame_new_side_data(f.get(), AV_FRAME_DATA_S12M_TIMECODE, 16);
        // The first word is the count and three code words follow; a count of 5 still gives only
        // three codes, and each word gives the text shown.
        const uint32_t codes[4] = {count, 0x01000000, 0x02000000, 0x03000000};
        std::memcpy(sd->data, codes, sizeof codes);
        const QString text = read(f.get())->value(MediaPacketModel::Timecodes).toString();
        EXPECT_EQ(text, count ? "[00:00:00:01, 00:00:00:02, 00:00:00:03]" : "[]");
    }
    FramePtr longer = frame(0);
    // At 20 bytes the size is not exactly 16, so no Timecodes key is set.
    av_frame_new_side_data(longer.get(), AV_FRAME_DATA_S12M_TIMECODE, 20);
    std::memset(longer->side_data[0]->data, 0, 20);
    EXPECT_FALSE(read(longer.get())->contains(MediaPacketModel::Timecodes));
    // ICC: its size.
    FramePtr icc = frame(0);
    av_frame_new_side_data(icc.get(), AV_FRAME_DATA_ICC_PROFILE, 3);
    // Only the ICC profile's size is recorded; its bytes are not read.
    EXPECT_EQ(read(icc.get())->value(MediaPacketModel::IccSize), QVariant::fromValue<qulonglong>(3));
}

TEST_F(SyntheticProbe, PacketSideDataShorterThanItsStructureSetsOnlyItsType)
{
    struct Case {
        AVPacketSideDataType type;
        size_t fullSize;
        Key key; // set by a full entry
    };
    const Case cases[] = {
        {AV_PKT_DATA_DISPLAYMATRIX, 36, MediaPacketModel::Rotation},
        {AV_PKT_DATA_STEREO3D, sizeof(AVStereo3D), MediaPacketModel::StereoType},
        {AV_PKT_DATA_SPHERICAL, sizeof(AVSphericalMapping), MediaPacketModel::Projection},
        {AV_PKT_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata), MediaPacketModel::MaxLuminance},
        {AV_PKT_DATA_CONTENT_LIGHT_LEVEL, sizeof(AVContentLightMetadata), MediaPacketModel::MaxAverage},
        {AV_PKT_DATA_DOVI_CONF, sizeof(AVDOVIDecoderConfigurationRecord), MediaPacketModel::DvBlSignalCompatibilityId},
        {AV_PKT_DATA_AUDIO_SERVICE_TYPE, 4, MediaPacketModel::ServiceType},
        {AV_PKT_DATA_MPEGTS_STREAM_ID, 1, MediaPacketModel::StreamId},
        {AV_PKT_DATA_CPB_PROPERTIES, sizeof(AVCPBProperties), MediaPacketModel::VbvDelay},
        {AV_PKT_DATA_SKIP_SAMPLES, 10, MediaPacketModel::DiscardReason},
    };
    // Short entries are filled with 0xff, so any field read from them would show up as a
    // non-default value.
    std::vector<uint8_t> ones(256, 0xff);
    for (const Case& c : cases) {
        SCOPED_TRACE(av_packet_side_data_name(c.type));
        std::vector<uint8_t> full(c.fullSize, 0);
        if (c.type == AV_PKT_DATA_MASTERING_DISPLAY_METADATA)
            reinterpret_cast<AVMasteringDisplayMetadata*>(full.data())->has_luminance = 1;
        const auto shortRecord = readPacketSideData(c.type, c.fullSize - 1, ones.data());
        EXPECT_EQ(shortRecord->value(MediaPacketModel::SideDataType), QVariant(QString(av_packet_side_data_name(c.type))));
        // A short entry leaves exactly one key: SideDataType.
        EXPECT_EQ(shortRecord->keys().size(), 1u);
        const auto fullRecord = readPacketSideData(c.type, c.fullSize, full.data());
        EXPECT_TRUE(fullRecord->contains(c.key));
    }
    // Skip samples: exactly 10 bytes, little-endian values.
    const uint8_t skip[10] = {0x10, 0, 0, 0, 0x20, 0x01, 0, 0, 3, 4};
    const auto skipped = readPacketSideData(AV_PKT_DATA_SKIP_SAMPLES, 10, skip);
    EXPECT_EQ(skipped->value(MediaPacketModel::SkipSamples), QVariant::fromValue<uint>(16));
    EXPECT_EQ(skipped->value(MediaPacketModel::DiscardPadding), QVariant::fromValue<uint>(288));
    EXPECT_EQ(skipped->value(MediaPacketModel::SkipReason), QVariant::fromValue<uchar>(3));
    EXPECT_EQ(skipped->value(MediaPacketModel::DiscardReason), QVariant::fromValue<uchar>(4));
    // An 11-byte entry is not exactly 10, so only the type is set.
    EXPECT_EQ(readPacketSideData(AV_PKT_DATA_SKIP_SAMPLES, 11, ones.data())->keys().size(), 1u);
    // Service type: its own meta type, and a number that names no type stays a number.
    const int32_t karaoke = AV_AUDIO_SERVICE_TYPE_KARAOKE;
    const QVariant service = readPacketSideData(AV_PKT_DATA_AUDIO_SERVICE_TYPE, 4, &karaoke)->value(MediaPacketModel::ServiceType);
    EXPECT_EQ(service.metaType(), QMetaType::fromType<AVAudioServiceType>());
    EXPECT_EQ(service.value<AVAudioServiceType>(), AV_AUDIO_SERVICE_TYPE_KARAOKE);
    const int32_t bogus = 1000;
    // A value that names no service type stays a plain int.
    EXPECT_EQ(readPacketSideData(AV_PKT_DATA_AUDIO_SERVICE_TYPE, 4, &bogus)->value(MediaPacketModel::ServiceType), QVariant(1000));
}

TEST_F(SyntheticProbe, DamagedStereoAndSphericalValues)
{
    // Enumerations that name nothing, and tile bounds that leave no picture.
    std::vector<uint8_t> stereo(sizeof(AVStereo3D), 0xff);
    // Fields filled with all ones give an unknown stereo type and the inverted flag set.
    const auto s = readPacketSideData(AV_PKT_DATA_STEREO3D, stereo.size(), stereo.data());
    EXPECT_EQ(s->value(MediaPacketModel::StereoType), QVariant(QString("unknown")));
    EXPECT_EQ(s->value(MediaPacketModel::StereoInverted), QVariant(true));

    AVSphericalMapping tile;
    std::memset(&tile, 0, sizeof tile);
    tile.projection = AV_SPHERICAL_EQUIRECTANGULAR_TILE;
    tile.bound_left = 0x80000000u;
    tile.bound_right = 0x7fffffffu; // together UINT32_MAX: nothing left to divide by
    // Yaw is 16.16 fixed point, so 90 << 16 reads as 90.0 even when the bounds are dropped.
    tile.yaw = 90 << 16;
    const auto degenerate = readPacketSideData(AV_PKT_DATA_SPHERICAL, sizeof tile, &tile);
    EXPECT_EQ(degenerate->value(MediaPacketModel::Projection), QVariant(QString("tiled equirectangular")));
    EXPECT_FALSE(degenerate->contains(MediaPacketModel::BoundLeft));
    EXPECT_EQ(degenerate->value(MediaPacketModel::Yaw), QVariant(90.0));

    // Each bound is a quarter of the 32-bit range, measured from its own side.
    tile.bound_left = 0x40000000u;
    tile.bound_right = 0x40000000u;
    const auto bounded = readPacketSideData(AV_PKT_DATA_SPHERICAL, sizeof tile, &tile);
    // A tile of the middle half of a 640-pixel-wide picture: 160 pixels each side, give or
    // take FFmpeg's rounding.
    EXPECT_NEAR(bounded->value(MediaPacketModel::BoundLeft).toULongLong(), 160, 1);
    EXPECT_NEAR(bounded->value(MediaPacketModel::BoundRight).toULongLong(), 160, 1);

    // 0x7f bytes give a projection that names nothing, and no Padding key.
    std::vector<uint8_t> unknown(sizeof(AVSphericalMapping), 0x7f);
    const auto u = readPacketSideData(AV_PKT_DATA_SPHERICAL, unknown.size(), unknown.data());
    EXPECT_EQ(u->value(MediaPacketModel::Projection), QVariant(QString("unknown")));
    EXPECT_FALSE(u->contains(MediaPacketModel::Padding));

    tile.projection = AV_SPHERICAL_CUBEMAP;
    tile.padding = 7;
    // With a cubemap projection, the padding field is reported as 7.
    EXPECT_EQ(readPacketSideData(AV_PKT_DATA_SPHERICAL, sizeof tile, &tile)->value(MediaPacketModel::Padding), QVariant::fromValue<uint>(7));
}

TEST_F(SyntheticProbe, TwoPacketSideDataEntriesKeepTheSecondName)
{
    // Both entries set their own keys; SideDataType keeps the name of the later entry.
    uint8_t id = 0xe0;
    int32_t service = AV_AUDIO_SERVICE_TYPE_MAIN;
    AVPacketSideData entries[2] = {{&id, 1, AV_PKT_DATA_MPEGTS_STREAM_ID},
                                   {reinterpret_cast<uint8_t*>(&service), 4, AV_PKT_DATA_AUDIO_SERVICE_TYPE}};
    std::shared_ptr<PacketInfo> record = prober.makeRecord();
    prober.readPacketSideData(*record, stream->codecpar, entries, 2);
    EXPECT_EQ(record->value(MediaPacketModel::StreamId), QVariant::fromValue<uchar>(0xe0));
    EXPECT_TRUE(record->contains(MediaPacketModel::ServiceType));
    EXPECT_EQ(record->value(MediaPacketModel::SideDataType), QVariant(QString(av_packet_side_data_name(AV_PKT_DATA_AUDIO_SERVICE_TYPE))));
}

TEST(DetailedFFProber, StreamInfoFirstThenOneResultPerBlock)
{
    QPromise<ParseResult> promise;
    QFuture<ParseResult> future = promise.future();
    promise.start();
    const QString file = fixtures::path(fixtures::Media::AnalysisClosedGop);
    QElapsedTimer elapsed;
    elapsed.start();
    {
        // No finish() is called here, yet the future is finished after this scope, so run or the
        // prober's destructor finishes the promise.
        DetailedFFProber prober(promise);
        ASSERT_TRUE(prober.open(file, 0, false));
        ASSERT_TRUE(prober.run(1));
    }
    ASSERT_TRUE(future.isFinished());
    const QList<ParseResult> results = future.results();
    // The stream's facts, then the records in blocks of about a second (one block when the
    // parse took less).
    ASSERT_GE(results.size(), 2);
    const auto* info = std::get_if<StreamInfo>(&results[0]);
    ASSERT_TRUE(info);
    // The fixture's time base is 1/12800 and it has 100 frames.
    EXPECT_EQ(info->timeBase.num, 1);
    EXPECT_EQ(info->timeBase.den, 12800);
    EXPECT_EQ(info->nbFrames, 100);
    // At most one block per elapsed second, plus one.
    EXPECT_LE(results.size() - 1, elapsed.elapsed() / 1000 + 1);
    PacketInfoBlock records;
    for (qsizetype i = 1; i < results.size(); ++i) {
        const auto* block = std::get_if<PacketInfoBlock>(&results[i]);
        ASSERT_TRUE(block);
        records += *block;
    }
    ASSERT_EQ(records.size(), 100);
    // The first record carries all 31 keys new to the table, and the last carries none.
    EXPECT_EQ(records.front()->newKeys.size(), 31u);
    EXPECT_TRUE(records.back()->newKeys.empty());
    // The progress maximum equals the frame count.
    EXPECT_EQ(future.progressMaximum(), 100);
}

TEST(DetailedFFProber, AFailedOpeningEndsWithItsReasonAlone)
{
    QPromise<ParseResult> promise;
    QFuture<ParseResult> future = promise.future();
    promise.start();
    {
        DetailedFFProber prober(promise);
        EXPECT_FALSE(prober.open(fixtures::directory() + "/no-such-file.mp4", 0, false));
    }
    ASSERT_TRUE(future.isFinished());
    const QList<ParseResult> results = future.results();
    ASSERT_EQ(results.size(), 1);
    const auto* failure = std::get_if<ParseFailure>(&results[0]);
    ASSERT_TRUE(failure);
    // The failure's reason text begins with "unable to open".
    EXPECT_TRUE(failure->reason.startsWith("unable to open"));
}

TEST(DetailedFFProber, ASuspendedParseHoldsAtTheNextBlockUntilResumedOrCancelled)
{
    // The same hold is checked twice: once ended by resume, once by cancel.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "resumed");
        QPromise<ParseResult> promise;
        QFuture<ParseResult> future = promise.future();
        promise.start();
        DetailedFFProber prober(promise);
        // The future is suspended before the worker reports anything, so the prober meets the
        // request at its first block boundary.
        future.suspend();
        std::atomic<bool> returned = false;
        // A record made more than a second after the prober closes a block: there it holds.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            // 1100 ms puts the report past the one-second boundary, where the prober checks for
            // suspension.
            QThread::msleep(1100);
            prober.report(prober.makeRecord());
            returned = true;
        }));
        worker->start();
        // isSuspended turns true only once the prober side has actually stopped on the request.
        ASSERT_TRUE(analysistest::waitFor([&] { return future.isSuspended(); }, std::chrono::seconds(10)));
        // A further 200 ms shows the hold lasts: report() has not returned and no result has been
        // added.
        QThread::msleep(200);
        EXPECT_FALSE(returned);
        EXPECT_EQ(future.resultCount(), 0);
        if (cancel)
            future.cancel();
        else
            future.resume();
        // Resuming or cancelling lets report() return; ten seconds bound the wait.
        ASSERT_TRUE(worker->wait(10000));
        EXPECT_TRUE(returned);
        // Resumed, the held block goes out; cancelled, the future takes no more.
        EXPECT_EQ(future.resultCount(), cancel ? 0 : 1);
        // Nothing else finishes this promise, so it is finished here before the next iteration
        // makes a new one.
        promise.finish();
    }
}
