#include "player/avframequeue.h"
#include "player/decoderthread.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "player/playerprivate.h"
#include "player/videodecoderthread.h"
#include "player/videodisplaythread.h"

#include "filters/colorconvert.h"
#include "filters/filterparameterintrange.h"
#include "filters/imagefilter.h"

#include "fixtures.h"
#include "logcapture.h"
#include "testthread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavutil/motion_vector.h>
#include <libavutil/video_enc_params.h>
}

namespace {

// ---------------------------------------------------------------------------------------
// Decoder thread base, driven by a scripted decoding step: a packet's pts is the result the
// step answers; a null packet ends the stream.

class ScriptedDecoder : public DecoderThread
{
public:
    ScriptedDecoder()
        : DecoderThread(QStringLiteral("scripted"))
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO);
        m_codecContext.reset(avcodec_alloc_context3(codec));
        m_codecContext->width = 16;
        m_codecContext->height = 16;
        m_codecContext->pix_fmt = AV_PIX_FMT_GRAY8;
        EXPECT_EQ(avcodec_open2(m_codecContext.get(), codec, nullptr), 0);
    }
    ~ScriptedDecoder() override
    {
        stop();
        wait();
    }

    std::atomic<int> decoded{0};
    std::atomic<DecodeResult> endResult{DecodeResult::End}; // what the step answers for the end marker
    std::atomic<int> flushedOnThread{0}; // afterFlush calls made on this thread
    std::atomic<bool> flushedElsewhere{false};

protected:
    DecodeResult decode(AVPacket* packet) override
    {
        ++decoded;
        return packet ? static_cast<DecodeResult>(packet->pts) : endResult.load();
    }
    void afterFlush() override
    {
        if (QThread::currentThread() == this)
            ++flushedOnThread;
        else
            flushedElsewhere = true;
    }
};

AVPacketPtr scriptedPacket(DecoderThread::DecodeResult result)
{
    AVPacketPtr packet(av_packet_alloc());
    packet->pts = static_cast<int64_t>(result);
    packet->duration = 0;
    return packet;
}

TEST(DecoderThread, StopEndsAThreadWaitingForAPacketOrPaused)
{
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        ScriptedDecoder decoder;
        decoder.setPaused(paused);
        decoder.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.isRunning(); }, 5000));
        QElapsedTimer timer;
        timer.start();
        decoder.stop();
        EXPECT_TRUE(decoder.wait(2000));
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(decoder.decoded, 0);
    }
}

TEST(DecoderThread, EndOfStreamPausesErrorsGoOnLaterPacketsWait)
{
    LogCapture log;
    ScriptedDecoder decoder;
    QSignalSpy paused(&decoder, &DecoderThread::pausedChanged);
    decoder.start();
    decoder.pushPacket(scriptedPacket(DecoderThread::DecodeResult::Error).get());
    decoder.pushPacket(scriptedPacket(DecoderThread::DecodeResult::Ok).get());
    decoder.pushPacket(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.paused(); }, 5000));
    EXPECT_EQ(decoder.decoded, 3);
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, "decoder thread DECODE ERROR"));
    EXPECT_EQ(decoder.endsOfStream(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paused.count() == 1; }, 2000));
    EXPECT_EQ(paused.at(0).at(0).toBool(), true);

    // Pushed after the end: they wait until the player resumes the thread.
    decoder.pushPacket(scriptedPacket(DecoderThread::DecodeResult::Ok).get());
    QTest::qWait(50); // a window: nothing is to happen in it
    EXPECT_EQ(decoder.decoded, 3);
    EXPECT_FALSE(decoder.isIdle()); // still queued, not taken
    decoder.setPaused(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.decoded == 4; }, 2000));
}

// A damaged last frame makes the end marker's decoding fail: the stream has ended all the
// same, or the player would wait for this thread's pause for ever.
TEST(DecoderThread, AnEndMarkerWhoseDecodingFailsStillEndsTheStream)
{
    for (const DecoderThread::DecodeResult result : {DecoderThread::DecodeResult::Error, DecoderThread::DecodeResult::Ok}) {
        SCOPED_TRACE(static_cast<int>(result));
        ScriptedDecoder decoder;
        decoder.endResult = result;
        decoder.start();
        decoder.pushPacket(scriptedPacket(DecoderThread::DecodeResult::Ok).get());
        decoder.pushPacket(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.paused(); }, 5000));
        EXPECT_EQ(decoder.decoded, 2);
        EXPECT_EQ(decoder.endsOfStream(), 1u);
    }
}

TEST(DecoderThread, FlushRunsOnTheDecoderThreadBeforeItReturnsAndKeepsPaused)
{
    ScriptedDecoder decoder;
    decoder.setPaused(true);
    decoder.start();
    for (int i = 0; i < 5; ++i)
        decoder.pushPacket(scriptedPacket(DecoderThread::DecodeResult::Ok).get());
    TestThread requester([&] { decoder.flush(); });
    ASSERT_TRUE(requester.join(5000));
    EXPECT_EQ(decoder.flushedOnThread, 1); // already done when flush() returned
    EXPECT_FALSE(decoder.flushedElsewhere);
    EXPECT_TRUE(decoder.paused());
    EXPECT_FALSE(decoder.isPacketQueueFull());
    EXPECT_TRUE(decoder.isIdle()); // the queued packets went with the flush: nothing to decode
    decoder.setPaused(false);
    EXPECT_EQ(decoder.decoded, 0);
}

TEST(DecoderThread, ASeekTargetMakesAPausedThreadDecode)
{
    ScriptedDecoder decoder;
    decoder.setPaused(true);
    decoder.start();
    decoder.pushPacket(scriptedPacket(DecoderThread::DecodeResult::Ok).get());
    QTest::qWait(30); // a window: nothing is to happen in it
    EXPECT_EQ(decoder.decoded, 0);
    EXPECT_FALSE(decoder.isIdle()); // still queued, not taken
    decoder.setSeekTarget(100, 0);
    EXPECT_TRUE(decoder.hasSeekTarget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.decoded == 1; }, 2000));
    decoder.setSeekTarget(-1, 0);
    EXPECT_FALSE(decoder.hasSeekTarget());
}

// ---------------------------------------------------------------------------------------
// Video decoder and display thread on real media. The test thread plays the demuxer: it reads
// the file and pushes the video packets; the GUI thread polls the published pictures.

class DisplayRig
{
public:
    explicit DisplayRig(const QString& path, bool displayPaused = false, bool hardware = false)
        : player(&index)
        , d(PlayerPrivate::get(&player))
        , frames(std::make_shared<AVFrameQueue>())
        , display(d->displayEnvironment(), frames)
        , decoder(frames, [this] { display.flush(); }, hardware)
    {
        index.parse(path, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return index.state() == AsyncModel::DONE; }, 20000));
        input = openInput(path);
        EXPECT_TRUE(input);
        if (!input)
            return;
        AVStream* stream = input->streams[0];
        opened = decoder.open(stream) && display.open(stream);
        display.setPaused(displayPaused);
        display.setClockSpeed(speed);
    }
    ~DisplayRig()
    {
        display.stop();
        decoder.stop();
        keepFeeding = false;
        feeder.reset();
        display.wait();
        decoder.wait();
    }

    void start(int64_t seekTarget = -1)
    {
        if (seekTarget != -1)
            decoder.setSeekTarget(seekTarget, 0);
        decoder.start();
        display.start();
        feeder = std::make_unique<TestThread>([this] { feed(); });
    }

    // Takes every publication until the predicate holds or the time is up.
    bool collectUntil(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                if (display.takeLatestPicture())
                    pictures.push_back(display.currentPicture());
                return done();
            },
            timeoutMs);
    }

    PacketIndex index;
    Player player;
    PlayerPrivate* d;
    std::shared_ptr<AVFrameQueue> frames;
    VideoDisplayThread display;
    VideoDecoderThread decoder;
    AVFormatInputPtr input;
    bool opened = false;
    float speed = 1000.0f; // pictures due at once
    std::vector<PictureDataPtr> pictures;

private:
    void feed()
    {
        AVPacketPtr packet(av_packet_alloc());
        while (keepFeeding && av_read_frame(input.get(), packet.get()) >= 0) {
            if (packet->stream_index == 0 && !decoder.pushPacket(packet.get()))
                return;
            av_packet_unref(packet.get());
        }
        decoder.pushPacket(nullptr);
    }

    std::atomic<bool> keepFeeding{true};
    std::unique_ptr<TestThread> feeder;
};

// Every picture shows the frame its number names (the clip carries its index in the pixels).
void expectNumberedAsShown(const std::vector<PictureDataPtr>& pictures)
{
    for (const PictureDataPtr& picture : pictures) {
        ASSERT_TRUE(picture->source);
        EXPECT_EQ(picture->frameNumber, fixtures::readFrameIndex(picture->source.get()));
    }
}

TEST(VideoDisplayThread, PlaysEveryFrameInOrderNumberedAsShownThenTheDecoderPauses)
{
    LogCapture log;
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264));
    ASSERT_TRUE(rig.opened);
    QSignalSpy formats(&rig.player, &Player::newPixelFormat);
    rig.start();
    ASSERT_TRUE(rig.collectUntil([&] { return !rig.pictures.empty() && rig.pictures.back()->frameNumber == 99; }));
    expectNumberedAsShown(rig.pictures);
    for (std::size_t i = 1; i < rig.pictures.size(); ++i)
        EXPECT_LT(rig.pictures[i - 1]->frameNumber, rig.pictures[i]->frameNumber);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.decoder.paused(); }, 5000));
    ASSERT_EQ(formats.count(), 1); // the first frame's format, before anything was published
    EXPECT_EQ(formats.at(0).at(0).toInt(), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(rig.decoder.avgFrameRate().num, 25);
    EXPECT_EQ(rig.decoder.videoSize(), QSize(320, 240));
    EXPECT_FALSE(rig.decoder.interlaced());
    // Every publication is a picture of its own.
    for (std::size_t i = 1; i < rig.pictures.size(); ++i)
        EXPECT_NE(rig.pictures[i - 1].get(), rig.pictures[i].get());
}

TEST(VideoDisplayThread, ASeekTargetIsShownWhilePausedWithTwoFramesOfHistory)
{
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264), true);
    ASSERT_TRUE(rig.opened);
    const std::optional<int64_t> target = rig.index.ptsForFrame(30);
    ASSERT_TRUE(target);
    rig.start(*target);
    ASSERT_TRUE(rig.collectUntil([&] { return !rig.pictures.empty(); }));
    // The target reached, nothing more is due to be shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.decoder.hasSeekTarget(); }, 5000));
    rig.collectUntil([] { return false; }, 150); // a window: nothing more is published
    ASSERT_EQ(rig.pictures.size(), 1u); // paused: nothing after the target, no republication
    EXPECT_EQ(rig.pictures[0]->frameNumber, 30);
    expectNumberedAsShown(rig.pictures);
    const QueueResult<QueuedFrame> before = rig.frames->previous(1);
    const QueueResult<QueuedFrame> twoBefore = rig.frames->previous(2);
    ASSERT_TRUE(before && twoBefore);
    EXPECT_EQ(fixtures::readFrameIndex(before->frame.get()), 29);
    EXPECT_EQ(fixtures::readFrameIndex(twoBefore->frame.get()), 28);
    EXPECT_FALSE(rig.decoder.hasSeekTarget());
}

TEST(VideoDecoderThread, RangeEndStopsDecodingThere)
{
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264));
    ASSERT_TRUE(rig.opened);
    rig.decoder.setRangeEnd(rig.index.ptsForFrame(10));
    rig.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.decoder.paused(); }, 10000));
    rig.collectUntil([&] { return !rig.pictures.empty() && rig.pictures.back()->frameNumber == 10; }, 3000);
    rig.collectUntil([] { return false; }, 100); // a window: nothing past the end is published
    ASSERT_FALSE(rig.pictures.empty());
    EXPECT_EQ(rig.pictures.back()->frameNumber, 10);
}

TEST(VideoDecoderThread, HardwareAllowedWithoutADeviceFallsBackToSoftwareInTheSameOpen)
{
    LogCapture log;
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264), false, true);
    ASSERT_TRUE(rig.opened);
    EXPECT_FALSE(rig.decoder.isHardwareDecoding());
    EXPECT_TRUE(log.containsSubstring(QtInfoMsg, "available decoder"));
    EXPECT_TRUE(log.containsSubstring(QtInfoMsg, "No suitable hardware decoder found")
                || log.containsSubstring(QtInfoMsg, "Using hardware video decoding with"));
    rig.start();
    ASSERT_TRUE(rig.collectUntil([&] { return !rig.pictures.empty() && rig.pictures.back()->frameNumber == 99; }));
    expectNumberedAsShown(rig.pictures);
}

// A 16x16 grey raw-video stream whose packets carry their fill value, so each decoded frame
// says which packet it came from.
struct RawStream {
    RawStream()
        : container(avformat_alloc_context())
    {
        stream = avformat_new_stream(container.get(), nullptr);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
        stream->codecpar->format = AV_PIX_FMT_GRAY8;
        stream->codecpar->width = 16;
        stream->codecpar->height = 16;
        stream->time_base = {1, 1000};
        stream->avg_frame_rate = {25, 1};
    }
    static AVPacketPtr packet(int64_t pts, uint8_t fill)
    {
        AVPacketPtr p(av_packet_alloc());
        EXPECT_EQ(av_new_packet(p.get(), 16 * 16), 0);
        std::memset(p->data, fill, 16 * 16);
        p->pts = pts;
        p->duration = 40;
        p->time_base = {1, 1000};
        return p;
    }
    AVFormatInputPtr container;
    AVStream* stream = nullptr;
};

uint8_t rawFill(const AVFrame* frame) { return frame->data[0][0]; }

// What the decoder reports of a stream when it opens it: the frame rate falls back to the
// decoder's own when the stream has none, and only a progressive field order counts as not
// interlaced (an unknown one does).
TEST(VideoDecoderThread, OpenReportsFrameRateSizeAndInterlacingOfTheStream)
{
    struct Case {
        AVRational streamRate;
        AVFieldOrder fieldOrder;
        AVRational reportedRate;
        bool interlaced;
    };
    const std::vector<Case> cases = {
        {{25, 1}, AV_FIELD_PROGRESSIVE, {25, 1}, false},
        {{30000, 1001}, AV_FIELD_TT, {30000, 1001}, true},
        {{0, 0}, AV_FIELD_UNKNOWN, {0, 1}, true}, // the decoder context's rate
        {{25, 0}, AV_FIELD_BB, {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.streamRate.num << "/" << c.streamRate.den << " field order " << c.fieldOrder);
        RawStream raw;
        AVStream* stream = raw.stream;
        stream->codecpar->width = 48;
        stream->codecpar->height = 32;
        stream->codecpar->field_order = c.fieldOrder;
        stream->avg_frame_rate = c.streamRate;
        VideoDecoderThread decoder(std::make_shared<AVFrameQueue>(), {}, false);
        QSignalSpy interlaced(&decoder, &VideoDecoderThread::interlacedChanged);
        QSignalSpy rates(&decoder, &VideoDecoderThread::avgFrameRateChanged);
        QSignalSpy sizes(&decoder, &VideoDecoderThread::videoSizeChanged);
        ASSERT_TRUE(decoder.open(stream));
        EXPECT_EQ(decoder.interlaced(), c.interlaced);
        EXPECT_EQ(decoder.avgFrameRate().num, c.reportedRate.num);
        EXPECT_EQ(decoder.avgFrameRate().den, c.reportedRate.den);
        EXPECT_EQ(decoder.videoSize(), QSize(48, 32));
        EXPECT_EQ(decoder.pixelFormat(), AV_PIX_FMT_GRAY8);
        // Reported once each on every open, changed or not.
        EXPECT_EQ(interlaced.count(), 1);
        EXPECT_EQ(rates.count(), 1);
        EXPECT_EQ(sizes.count(), 1);
    }
}

// Frames sharing a timestamp are told apart by their rank: a seek target that skips two of
// them is the third, and the two before it reach the display as history.
TEST(VideoDecoderThread, ASeekTargetAmongFramesOfOneTimestampIsReachedByItsRank)
{
    RawStream raw;
    auto frames = std::make_shared<AVFrameQueue>();
    VideoDecoderThread decoder(frames, {}, false);
    ASSERT_TRUE(decoder.open(raw.stream));
    decoder.setSeekTarget(40, 2);
    decoder.start();
    const std::vector<std::pair<int64_t, uint8_t>> packets = {{0, 10}, {40, 11}, {40, 12}, {40, 13}, {80, 14}};
    for (const auto& [pts, fill] : packets)
        ASSERT_TRUE(decoder.pushPacket(RawStream::packet(pts, fill).get()));
    decoder.pushPacket(nullptr);

    std::vector<QueuedFrame> shown;
    for (int i = 0; i < 2; ++i) {
        AVFrameQueue::Locker locker = frames->lock();
        QueueResult<QueuedFrame> taken = frames->pop(locker, 5000);
        ASSERT_TRUE(taken);
        shown.push_back(std::move(*taken));
        if (i == 0) {
            locker.unlock();
            const QueueResult<QueuedFrame> before = frames->previous(1);
            const QueueResult<QueuedFrame> twoBefore = frames->previous(2);
            ASSERT_TRUE(before && twoBefore);
            EXPECT_EQ(rawFill(before->frame.get()), 12);
            EXPECT_EQ(before->samePtsCount, 1);
            EXPECT_EQ(rawFill(twoBefore->frame.get()), 11);
            EXPECT_EQ(twoBefore->samePtsCount, 0);
        }
    }
    EXPECT_EQ(rawFill(shown[0].frame.get()), 13);
    EXPECT_EQ(shown[0].seekTarget, 1);
    EXPECT_EQ(shown[0].samePtsCount, 2);
    EXPECT_EQ(rawFill(shown[1].frame.get()), 14);
    EXPECT_EQ(shown[1].seekTarget, 0);
    EXPECT_EQ(shown[1].samePtsCount, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return decoder.paused(); }, 5000)); // the end of the stream
    EXPECT_FALSE(decoder.hasSeekTarget());
    decoder.stop();
    decoder.wait();
}

// A target the stream does not hold (its frame damaged or missing) is answered with the
// nearer of the pictures around it, the later one on a tie; a wild timestamp past the target
// is not taken for the next picture. The landing says what was shown.
TEST(VideoDecoderThread, ATargetThatCannotBeMetIsAnsweredWithTheNearestPicture)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int64_t, uint8_t>> packets;
        int64_t target;
        uint8_t shown;         // fill of the picture marked as the target's
        int64_t shownPts;
        bool exact;
        std::vector<uint8_t> after; // fills queued behind it
    };
    const std::vector<Case> cases = {
        {"met", {{0, 10}, {40, 11}, {80, 12}, {120, 13}}, 80, 12, 80, true, {13}},
        {"missing, a tie: the later", {{0, 10}, {40, 11}, {120, 13}, {160, 14}}, 80, 13, 120, false, {14}},
        {"missing, the later is nearer", {{0, 10}, {40, 11}, {120, 13}}, 90, 13, 120, false, {}},
        {"missing, the earlier is nearer", {{0, 10}, {40, 11}, {120, 13}}, 70, 11, 40, false, {13}},
        {"a wild timestamp past it", {{0, 10}, {40, 11}, {9'000'000, 12}, {120, 13}}, 80, 11, 40, false, {12, 13}},
        {"the stream ends before it", {{0, 10}, {40, 11}}, 80, 11, 40, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawStream raw;
        auto frames = std::make_shared<AVFrameQueue>(8);
        VideoDecoderThread decoder(frames, {}, false);
        ASSERT_TRUE(decoder.open(raw.stream));
        decoder.setSeekTarget(c.target, 0);
        decoder.start();
        for (const auto& [pts, fill] : c.packets)
            ASSERT_TRUE(decoder.pushPacket(RawStream::packet(pts, fill).get()));
        decoder.pushPacket(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.paused(); }, 5000));
        EXPECT_FALSE(decoder.hasSeekTarget());

        std::vector<QueuedFrame> queued;
        {
            AVFrameQueue::Locker locker = frames->lock();
            while (QueueResult<QueuedFrame> taken = frames->pop(locker, 0))
                queued.push_back(std::move(*taken));
        }
        ASSERT_FALSE(queued.empty());
        EXPECT_EQ(rawFill(queued[0].frame.get()), c.shown);
        EXPECT_EQ(queued[0].seekTarget, 1);
        std::vector<uint8_t> after;
        for (size_t i = 1; i < queued.size(); ++i) {
            EXPECT_EQ(queued[i].seekTarget, 0);
            after.push_back(rawFill(queued[i].frame.get()));
        }
        EXPECT_EQ(after, c.after);
        const VideoDecoderThread::SeekLanding landing = decoder.seekLanding();
        EXPECT_EQ(landing.targetTimestamp, c.target);
        EXPECT_TRUE(landing.shown);
        EXPECT_EQ(landing.timestamp, c.shownPts);
        EXPECT_EQ(landing.exact(), c.exact);
        decoder.stop();
        decoder.wait();
    }
}

TEST(VideoDecoderThread, FlushReturnsAfterTheDisplayEmptiedItsQueue)
{
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264));
    ASSERT_TRUE(rig.opened);
    rig.speed = 1.0f;
    rig.display.setClockSpeed(1.0f); // real time: the queues stay full
    rig.start();
    ASSERT_TRUE(rig.collectUntil([&] { return rig.pictures.size() >= 3; }));
    TestThread requester([&] { rig.decoder.flush(); });
    ASSERT_TRUE(requester.join(5000));
    EXPECT_EQ(rig.frames->size(), 0u);
}

TEST(VideoDecoderThread, DecodedFramesCarryMotionVectorsAndEncodingParameters)
{
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264));
    ASSERT_TRUE(rig.opened);
    rig.start();
    ASSERT_TRUE(rig.collectUntil([&] { return !rig.pictures.empty() && rig.pictures.back()->frameNumber == 99; }));
    int withVectors = 0;
    for (const PictureDataPtr& picture : rig.pictures) {
        const AVFrame* frame = picture->source.get();
        EXPECT_NE(av_frame_get_side_data(frame, AV_FRAME_DATA_VIDEO_ENC_PARAMS), nullptr) << picture->frameNumber;
        const AVFrameSideData* vectors = av_frame_get_side_data(frame, AV_FRAME_DATA_MOTION_VECTORS);
        if (!vectors)
            continue;
        ++withVectors;
        ASSERT_EQ(vectors->size % sizeof(AVMotionVector), 0u);
        const auto* mv = reinterpret_cast<const AVMotionVector*>(vectors->data);
        for (std::size_t i = 0; i < vectors->size / sizeof(AVMotionVector); ++i) {
            EXPECT_NE(mv[i].source, 0) << picture->frameNumber; // past (-1) or future (+1)
            EXPECT_GE(mv[i].dst_x, 0);
            EXPECT_LE(mv[i].dst_x, frame->width);
        }
    }
    // Every picture but the keyframes is predicted.
    EXPECT_GT(withVectors, static_cast<int>(rig.pictures.size()) / 2);
}

// ---------------------------------------------------------------------------------------
// The display thread on hand-made frames, with a pacing time that moves only when the thread
// sleeps or the test moves it.

class FakeTime
{
public:
    VideoDisplayThread::Timing timing()
    {
        return {[this] { return now.load(); },
                [this](int64_t us) {
                    {
                        QMutexLocker locker(&mutex);
                        sleeps.push_back(us);
                    }
                    now += us;
                }};
    }
    std::vector<int64_t> takeSleeps()
    {
        QMutexLocker locker(&mutex);
        return std::exchange(sleeps, {});
    }

    std::atomic<int64_t> now{5'000'000};

private:
    QMutex mutex; // guards sleeps
    std::vector<int64_t> sleeps;
};

// A 16x16 grey frame at pts milliseconds.
AVFramePtr greyFrame(int64_t pts)
{
    AVFramePtr frame;
    AVFrame* f = frame.allocate();
    f->format = AV_PIX_FMT_GRAY8;
    f->width = 16;
    f->height = 16;
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    std::memset(f->data[0], 128, static_cast<std::size_t>(f->linesize[0]) * 16);
    f->pts = pts;
    f->best_effort_timestamp = pts;
    f->pkt_duration = 40;
    return frame;
}

class SyntheticRig
{
public:
    SyntheticRig()
        : player(&index)
        , d(PlayerPrivate::get(&player))
        , frames(std::make_shared<AVFrameQueue>())
        , display(d->displayEnvironment(), frames, time.timing())
    {
        AVFormatContext* context = avformat_alloc_context();
        container.reset(context);
        AVStream* stream = avformat_new_stream(context, nullptr);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
        stream->time_base = {1, 1000};
        stream->avg_frame_rate = {25, 1};
        opened = display.open(stream);
    }
    ~SyntheticRig()
    {
        display.stop();
        display.wait();
    }

    // Hands a frame to the display thread and waits until it is published.
    bool show(AVFramePtr frame)
    {
        if (!frames->push(frame, 0, false, 0))
            return false;
        return nextPicture();
    }
    bool nextPicture()
    {
        const bool published = QTest::qWaitFor([&] { return display.takeLatestPicture(); }, 5000);
        if (published)
            pictures.push_back(display.currentPicture());
        return published;
    }

    FakeTime time;
    PacketIndex index;
    Player player;
    PlayerPrivate* d;
    std::shared_ptr<AVFrameQueue> frames;
    VideoDisplayThread display;
    AVFormatInputPtr container;
    bool opened = false;
    std::vector<PictureDataPtr> pictures;
};

// Passes pictures through; its parameter stands for a slider the user drags.
class PassFilter : public ImageFilter
{
public:
    PassFilter()
        : ImageFilter(u"pass", ImageFilter::LEVEL)
        , strength(u"strength", 0, 0, 100)
    {
    }
    QList<FilterParameter*> parameters() const override { return {const_cast<FilterParameterIntRange*>(&strength)}; }
    PictureData process(const PictureData& in) override { return in; }
    int inputPixelFormat() const override { return AV_PIX_FMT_GRAY8; }
    int outputPixelFormat() const override { return AV_PIX_FMT_GRAY8; }
    QJsonObject paramsToJson() const override { return {}; }
    bool paramsFromJson(const QJsonObject&) override { return true; }
    FilterParameterIntRange strength;
};

TEST(VideoDisplayThread, PacesByTimestampsOrByTheFrameRateAndAFilterChangeWhilePlayingDoesNotHoldUpPlayback)
{
    struct ModeCase {
        Player::PlaybackMode mode;
        float speed;
        std::vector<int64_t> firstTwo; // sleeps before the frames at 0 and 40 ms
        int64_t third;                 // sleep before the frame at 80 ms, 30 ms after the 40
    };
    const std::vector<ModeCase> cases = {
        {Player::PTS, 1.0f, {40'000}, 10'000}, // the first frame is shown at once
        {Player::PTS, 2.0f, {20'000}, 5'000},
        {Player::AVERAGE, 1.0f, {40'000, 40'000}, 40'000}, // whatever the timestamps
        {Player::AVERAGE, 2.0f, {20'000, 20'000}, 20'000},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " speed " << c.speed);
        SyntheticRig rig;
        ASSERT_TRUE(rig.opened);
        rig.display.setPlaybackMode(c.mode);
        rig.display.setClockSpeed(c.speed);
        auto filter = std::make_shared<PassFilter>();
        rig.player.setFilters({filter});
        rig.display.start();
        ASSERT_TRUE(rig.show(greyFrame(0)));
        ASSERT_TRUE(rig.show(greyFrame(40)));
        EXPECT_EQ(rig.time.takeSleeps(), c.firstTwo);

        // While the next frame is on its way, the user changes a filter parameter: the
        // picture is shown again at once, and the display clock keeps running from where
        // playback has got to instead of going back to that picture's time.
        rig.time.now += static_cast<int64_t>(30'000 / c.speed);
        const std::optional<int64_t> clockBefore = rig.display.clock().value();
        ASSERT_TRUE(clockBefore);
        EXPECT_EQ(*clockBefore, 70'000);
        filter->strength.setValue(5);
        ASSERT_TRUE(rig.nextPicture());
        EXPECT_EQ(rig.pictures.back()->pts, 40);
        EXPECT_EQ(rig.time.takeSleeps(), std::vector<int64_t>{});
        EXPECT_EQ(rig.display.clock().value(), clockBefore);

        ASSERT_TRUE(rig.show(greyFrame(80)));
        EXPECT_EQ(rig.time.takeSleeps(), std::vector<int64_t>{c.third});
        EXPECT_EQ(rig.pictures.back()->pts, 80);
    }
}

// A filter whose work takes 15 ms of the rig's time.
class SlowFilter : public PassFilter
{
public:
    explicit SlowFilter(FakeTime& time)
        : time(time)
    {
    }
    PictureData process(const PictureData& in) override
    {
        time.now += 15'000;
        return in;
    }
    FakeTime& time;
};

// In AVERAGE mode the frame duration counts from when the picture began its filters: the
// time they take is part of it, so playback keeps the clip's rate with expensive filters.
TEST(VideoDisplayThread, AverageModeCountsTheFiltersTimeAsPartOfTheFrameDuration)
{
    SyntheticRig rig;
    ASSERT_TRUE(rig.opened);
    rig.display.setPlaybackMode(Player::AVERAGE);
    rig.player.setFilters({std::make_shared<SlowFilter>(rig.time)});
    rig.display.start();
    ASSERT_TRUE(rig.show(greyFrame(0)));
    ASSERT_TRUE(rig.show(greyFrame(40)));
    EXPECT_EQ(rig.time.takeSleeps(), (std::vector<int64_t>{25'000, 25'000}));
}

// Base of the test pre-filters: a pre-filter of any format without parameters.
class TestPreFilter : public ImageFilter
{
public:
    explicit TestPreFilter(QStringView name)
        : ImageFilter(name, ImageFilter::DEINTERLACE)
    {
        setPixelFormat(-1);
    }
    QList<FilterParameter*> parameters() const override { return {}; }
    FilterStage stage() const override { return PRE_FILTERING; }
    QList<int> supportedPixelFormats() const override { return {-1}; }
    QJsonObject paramsToJson() const override { return {}; }
    bool paramsFromJson(const QJsonObject&) override { return true; }
};

// Pre-filters that want earlier pictures get copies of the picture itself when there is no
// history; a copy that cannot be made is a failure of that picture only.
class MarkingPreFilter : public TestPreFilter
{
public:
    MarkingPreFilter()
        : TestPreFilter(u"marking")
    {
    }
    PictureData process(const PictureData& in) override
    {
        PictureData out;
        out.copyFrameInfo(in);
        out.frame = in.frame; // a reference: the frames here cannot be copied
        out.duration = kMark;
        ++runs;
        return out;
    }
    int prerollCount() const override { return 2; }

    static constexpr int64_t kMark = 777;
    std::atomic<int> runs{0};
};

TEST(VideoDisplayThread, APrerollCopyThatFailsPublishesThePictureUnfilteredWithOneWarning)
{
    LogCapture log;
    SyntheticRig rig;
    ASSERT_TRUE(rig.opened);
    rig.display.setClockSpeed(1000.0f);
    auto pre = std::make_shared<MarkingPreFilter>();
    rig.player.setFilters({pre});
    rig.display.start();
    // A frame in a hardware format without its device: it can be referenced but not copied.
    const auto unclonable = [](int64_t pts) {
        AVFramePtr frame = greyFrame(pts);
        frame->format = AV_PIX_FMT_VAAPI;
        return frame;
    };
    const QString failure = QStringLiteral("preroll picture failed: av_frame_make_writable failed");

    ASSERT_TRUE(rig.show(unclonable(0))); // no history: the preroll would be copies
    EXPECT_NE(rig.pictures.back()->duration, MarkingPreFilter::kMark);
    EXPECT_EQ(pre->runs, 0);
    EXPECT_EQ(log.count(QtWarningMsg, failure), 1);

    ASSERT_TRUE(rig.show(unclonable(40))); // the preroll comes from the history now
    EXPECT_EQ(rig.pictures.back()->duration, MarkingPreFilter::kMark);
    EXPECT_EQ(pre->runs, 3);

    rig.display.flush(); // the history goes
    ASSERT_TRUE(rig.show(unclonable(80)));
    EXPECT_NE(rig.pictures.back()->duration, MarkingPreFilter::kMark);
    EXPECT_EQ(log.count(QtWarningMsg, failure), 1); // reported once per kind
    EXPECT_TRUE(rig.display.isRunning());
}

// A pre-filter that asks to be run again on the picture it has seen (its output went stale,
// as a deinterlacer's does when its mode changes) without any parameter change.
class StalePreFilter : public TestPreFilter
{
public:
    StalePreFilter()
        : TestPreFilter(u"stale")
    {
    }
    PictureData process(const PictureData& in) override
    {
        ++runs;
        return in;
    }
    bool needsPreroll() const override { return stale; }
    void prerollDone() override { stale = false; }

    std::atomic<int> runs{0};
    std::atomic<bool> stale{false};
};

TEST(VideoDisplayThread, PausedAPreFilterThatNeedsPrerollIsRunAgainAndThePictureRepublishedOnce)
{
    SyntheticRig rig;
    ASSERT_TRUE(rig.opened);
    auto pre = std::make_shared<StalePreFilter>();
    rig.player.setFilters({pre});
    rig.display.setPaused(true);
    rig.display.start();
    AVFramePtr frame = greyFrame(0);
    ASSERT_TRUE(rig.frames->push(frame, 1, false, 0)); // a seek target: taken while paused
    ASSERT_TRUE(rig.nextPicture());
    EXPECT_EQ(pre->runs, 1);

    QTest::qWait(50); // paused and nothing changed: no further run, no republication
    EXPECT_FALSE(rig.display.takeLatestPicture());
    EXPECT_EQ(pre->runs, 1);

    pre->stale = true;
    ASSERT_TRUE(rig.nextPicture());
    EXPECT_EQ(pre->runs, 2);
    EXPECT_EQ(rig.pictures.back()->pts, 0);
    QTest::qWait(50); // done once: prerollDone cleared the request
    EXPECT_FALSE(rig.display.takeLatestPicture());
    EXPECT_EQ(pre->runs, 2);
}

// ---------------------------------------------------------------------------------------
// Filters run by the display thread.

// A pre-filter that wants the two frames before each picture, and records what it saw.
class RecordingPreFilter : public TestPreFilter
{
public:
    RecordingPreFilter()
        : TestPreFilter(u"recording")
    {
    }
    PictureData process(const PictureData& in) override
    {
        QMutexLocker locker(&mutex);
        seen.push_back({in.frameNumber, fixtures::readFrameIndex(in.frame.get())});
        return in;
    }
    int inputPixelFormat() const override { return AV_PIX_FMT_YUV420P; }
    int outputPixelFormat() const override { return AV_PIX_FMT_YUV420P; }
    int prerollCount() const override { return 2; }
    void flush() override { ++flushes; }

    QMutex mutex;
    std::vector<std::pair<int64_t, int>> seen; // (number given, index in the pixels)
    std::atomic<int> flushes{0};
};

// Fails on every picture, as a filter whose image library refuses an input would.
class FailingFilter : public ImageFilter
{
public:
    FailingFilter()
        : ImageFilter(u"failing", ImageFilter::LEVEL)
        , strength(u"strength", 0, 0, 100)
    {
    }
    QList<FilterParameter*> parameters() const override { return {const_cast<FilterParameterIntRange*>(&strength)}; }
    PictureData process(const PictureData&) override { throw std::runtime_error("refused"); }
    int inputPixelFormat() const override { return AV_PIX_FMT_BGRA; }
    QJsonObject paramsToJson() const override { return {}; }
    bool paramsFromJson(const QJsonObject&) override { return true; }
    FilterParameterIntRange strength;
};

TEST(VideoDisplayThread, FiltersRunWithPrerollFromHistoryAndFailuresPublishUnfiltered)
{
    LogCapture log;
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264), true);
    ASSERT_TRUE(rig.opened);
    auto pre = std::make_shared<RecordingPreFilter>();
    auto convert = std::make_shared<ColorConvert>();
    convert->setPixelFormat(AV_PIX_FMT_YUV420P);
    convert->setOutputPixelFormat(AV_PIX_FMT_BGRA);
    auto failing = std::make_shared<FailingFilter>();
    rig.player.setFilters({pre, convert, failing});
    const std::optional<int64_t> target = rig.index.ptsForFrame(40);
    ASSERT_TRUE(target);
    rig.start(*target);
    ASSERT_TRUE(rig.collectUntil([&] { return !rig.pictures.empty(); }));
    const PictureDataPtr shown = rig.pictures.back();
    EXPECT_EQ(shown->frameNumber, 40);
    ASSERT_TRUE(shown->frame);
    EXPECT_EQ(shown->frame->format, AV_PIX_FMT_BGRA); // converted; the failing filter left it so
    {
        QMutexLocker locker(&pre->mutex);
        const std::vector<std::pair<int64_t, int>> expected = {{38, 38}, {39, 39}, {40, 40}};
        EXPECT_EQ(pre->seen, expected);
    }
    EXPECT_GE(pre->flushes, 1); // the seek target is a discontinuity

    // Paused: a parameter change republishes once (the failure is reported once only).
    rig.pictures.clear();
    failing->strength.setValue(5);
    ASSERT_TRUE(rig.collectUntil([&] { return !rig.pictures.empty(); }, 3000));
    QTest::qWait(100);
    rig.collectUntil([] { return false; }, 50);
    EXPECT_EQ(rig.pictures.size(), 1u);
    EXPECT_EQ(rig.pictures.back()->frameNumber, 40);
    EXPECT_EQ(log.count(QtWarningMsg, "filter failing failed: refused"), 1);
}

TEST(VideoDisplayThread, StoppingAbandonsAPendingCallIntoTheGuiThread)
{
    DisplayRig rig(fixtures::path(fixtures::Media::IndexedH264));
    ASSERT_TRUE(rig.opened);
    rig.start();
    // The GUI thread processes no events: the display thread waits in its format-change call.
    const QDeadlineTimer deadline(10000);
    while (!rig.d->pixelFormatHandover.pending() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(rig.d->pixelFormatHandover.pending());
    QElapsedTimer timer;
    timer.start();
    rig.display.stop();
    EXPECT_TRUE(rig.display.wait(2000));
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(VideoDisplayThread, AverageFrameDurationFromTheFrameRate)
{
    const std::vector<std::pair<AVRational, int64_t>> cases = {
        {{25, 1}, 40'000}, {{30000, 1001}, 33'366}, {{0, 1}, 0}, {{50, 0}, 0}};
    for (const auto& [rate, expected] : cases)
        EXPECT_EQ(VideoDisplayThread::frameDurationUs(rate), expected) << rate.num << "/" << rate.den;
}

} // namespace
