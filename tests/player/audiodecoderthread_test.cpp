/*
 * Drives the audio decoder thread on synthetic stereo PCM and on real AAC packets, with a fake
 * device as output that records every sample written. The rig hands the decoder an environment of
 * callbacks that read atomics the test sets (audio active, picture time, output present). It also
 * passes a factory making fake devices that share one FakeOutput, so the test thread can both
 * steer the device and inspect what reached it. Each sample's value encodes its index, so
 * comparing the left channel with a ramp shows exactly which samples were cut, dropped or padded
 * with silence.
 */
#include "player/audiodecoderthread.h"

#include "fixtures.h"
#include "logcapture.h"

#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

// Rate of both the synthetic track and the fake output, so samples map one to one onto output
// frames.
constexpr int kRate = 48000;

// An output whose played time and fullness the test sets; it keeps every sample written.
struct FakeOutput {
    QMutex mutex;                 // guards written
    std::vector<int16_t> written; // interleaved stereo samples
    // Played time the device reports, in microseconds; the test sets it to see whether the
    // decoder's clock uses it.
    std::atomic<int64_t> processedUs{0};
    // While false, waitDrained reports sound still playing.
    std::atomic<bool> drained{true};
    std::atomic<int> drainWaits{0}; // calls of waitDrained that found sound still playing
    // When false, open fails like a device that cannot start.
    std::atomic<bool> opens{true};
    // Counts start() calls on every device made from this output.
    std::atomic<int> restarts{0};
    // -1 until setPaused is first called, then 1 or 0.
    std::atomic<int> paused{-1};
    // -1 until the decoder sets a volume; mute sets 0.
    std::atomic<float> volume{-1.0f};

    std::vector<int16_t> samples()
    {
        QMutexLocker locker(&mutex);
        return written;
    }
    size_t frames()
    {
        QMutexLocker locker(&mutex);
        return written.size() / 2;
    }
};

// Each instance made by the environment's factory forwards to the shared FakeOutput, so a
// recreated device keeps the same record.
class FakeDevice : public IAudioDevice
{
public:
    explicit FakeDevice(std::shared_ptr<FakeOutput> output)
        : m_out(std::move(output))
    {
    }
    // Reports 16-bit interleaved stereo at kRate with no resampling, matching the synthetic track
    // so samples pass through unchanged.
    std::optional<AudioOutputFormat> open(const AVCodecContext*) override
    {
        if (!m_out->opens)
            return std::nullopt;
        AudioOutputFormat format;
        format.needsResample = false;
        format.sampleRate = kRate;
        format.sampleFormat = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&format.layout, 2);
        return format;
    }
    bool start() override
    {
        ++m_out->restarts;
        return true;
    }
    // Sleeps at most 10 ms per look while not drained, so a waiting decoder polls repeatedly and
    // each look bumps drainWaits.
    bool waitDrained(int64_t ms) override
    {
        if (m_out->drained)
            return true;
        ++m_out->drainWaits;
        QThread::msleep(static_cast<unsigned long>(std::min<int64_t>(ms, 10)));
        return false;
    }
    void setPaused(bool paused) override { m_out->paused = paused ? 1 : 0; }
    void setVolume(float volume) override { m_out->volume = volume; }
    void mute() override { m_out->volume = 0.0f; }
    // Never full, so writes never back up.
    bool isFull() override { return false; }
    // Accepts every byte. Size is in bytes, so size / 2 int16 samples are appended: for example,
    // 4096 bytes for a 1024-frame stereo packet.
    int64_t write(const uint8_t* bytes, int64_t size) override
    {
        QMutexLocker locker(&m_out->mutex);
        const auto* samples = reinterpret_cast<const int16_t*>(bytes);
        m_out->written.insert(m_out->written.end(), samples, samples + size / 2);
        return size;
    }
    int64_t processedUSecs() override { return m_out->processedUs; }

private:
    std::shared_ptr<FakeOutput> m_out;
};

// A stereo 16-bit PCM track at 48 kHz in time base 1/48000 whose sample n carries the value
// 1000 + n on the left and its negation on the right, so what was cut shows in the output.
class PcmTrack
{
public:
    // The default codec interleaves left and right; the planar codec stores all left samples, then
    // all right ones, in each packet.
    explicit PcmTrack(AVCodecID codec = AV_CODEC_ID_PCM_S16LE)
        : m_codec(codec)
    {
        m_context.reset(avformat_alloc_context());
        stream = avformat_new_stream(m_context.get(), nullptr);
        stream->time_base = AVRational{1, kRate};
        AVCodecParameters* par = stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = codec;
        par->sample_rate = kRate;
        av_channel_layout_default(&par->ch_layout, 2);
        par->format = codec == AV_CODEC_ID_PCM_S16LE ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S16P;
        par->bits_per_coded_sample = 16;
        par->block_align = 4;
    }

    // Stays between 1000 and 20999 for non-negative indices and is never zero, so real sound is
    // told apart from written silence; sample 1500 holds 2500.
    static int16_t value(int64_t sample) { return static_cast<int16_t>(1000 + sample % 20000); }

    // Packet of count frames starting at sample first. Pts, dts and duration are in samples
    // because the time base is 1/48000. For example, packet(1024, 1024) covers samples 1024..2047
    // in 4096 bytes.
    AVPacketPtr packet(int64_t first, int count) const
    {
        AVPacketPtr packet(av_packet_alloc());
        EXPECT_EQ(av_new_packet(packet.get(), count * 4), 0);
        auto* out = reinterpret_cast<int16_t*>(packet->data);
        for (int i = 0; i < count; ++i) {
            const int16_t v = value(first + i);
            if (m_codec == AV_CODEC_ID_PCM_S16LE) {
                out[2 * i] = v;
                out[2 * i + 1] = static_cast<int16_t>(-v);
            } else {
                out[i] = v;
                out[count + i] = static_cast<int16_t>(-v);
            }
        }
        packet->pts = packet->dts = first;
        packet->duration = count;
        packet->time_base = AVRational{1, kRate};
        return packet;
    }

    AVStream* stream = nullptr;

private:
    struct ContextFree {
        void operator()(AVFormatContext* c) const { avformat_free_context(c); }
    };
    std::unique_ptr<AVFormatContext, ContextFree> m_context;
    AVCodecID m_codec;
};

// An audio decoder on a fake output, with sound active and the picture's time in the test's
// hands.
class AudioRig
{
public:
    // Members initialise in declaration order, so output and the atomics exist before decoder is
    // built from environment(), whose factory copies output.
    explicit AudioRig(AVCodecID codec = AV_CODEC_ID_PCM_S16LE)
        : track(codec)
        , decoder(environment())
    {
        opened = decoder.open(track.stream);
    }
    // Stops the thread and waits for it before members go, since its callbacks read this rig's
    // atomics.
    ~AudioRig()
    {
        decoder.stop();
        decoder.wait();
    }

    AudioDecoderThread::Environment environment()
    {
        AudioDecoderThread::Environment env;
        env.audioActive = [this] { return active.load(); };
        // kUnset stands for no picture time yet and is turned into nullopt.
        env.pictureTime = [this]() -> std::optional<int64_t> {
            const int64_t t = pictureUs;
            return t == kUnset ? std::nullopt : std::optional<int64_t>(t);
        };
        env.hasOutput = [this] { return outputExists.load(); };
        env.createDevice = [out = output] { return std::make_unique<FakeDevice>(out); };
        return env;
    }

    void push(int64_t first, int count, int packets = 1)
    {
        // Packet i starts at first + i * count. A failed push returns only from this helper.
        for (int i = 0; i < packets; ++i)
            ASSERT_TRUE(decoder.pushPacket(track.packet(first + int64_t(i) * count, count).get()));
    }
    bool waitForFrames(size_t frames) { return QTest::qWaitFor([&] { return output->frames() >= frames; }, 5000); }
    // Left-channel values of the output from frame `from` on.
    std::vector<int16_t> left(size_t from, size_t count)
    {
        const std::vector<int16_t> all = output->samples();
        std::vector<int16_t> out;
        // Stops at the end of what was written, so a short output gives a shorter vector instead
        // of reading past it.
        for (size_t i = from; i < from + count && 2 * i < all.size(); ++i)
            out.push_back(all[2 * i]);
        return out;
    }
    static std::vector<int16_t> ramp(int64_t first, size_t count)
    {
        std::vector<int16_t> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(PcmTrack::value(first + int64_t(i)));
        return out;
    }

    static constexpr int64_t kUnset = std::numeric_limits<int64_t>::min();
    std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
    std::atomic<bool> active{true};
    std::atomic<bool> outputExists{true};
    std::atomic<int64_t> pictureUs{kUnset};
    PcmTrack track;
    AudioDecoderThread decoder;
    bool opened = false;
};

// Packets cover samples 0..4095 in four frames of 1024. Frames ending at or before the target go
// whole and the one spanning it is cut, so 4096 - target frames are written: 2596 for target 1500,
// and the clock reads 1500 / 48000 s = 31250 us within 300 ms.
TEST(AudioDecoderThread, ASeekTargetCutsTheSamplesBeforeItAndDropsFramesEndingThere)
{
    const struct {
        int64_t target;
        int64_t firstWritten;
    } cases[] = {
        {1500, 1500}, // inside the second frame: its first 476 samples go
        {2048, 2048}, // the second frame ends exactly at the target: dropped whole
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        AudioRig rig;
        ASSERT_TRUE(rig.opened);
        rig.decoder.setSeekTarget(c.target, 0);
        rig.decoder.start();
        rig.push(0, 1024, 4);
        ASSERT_TRUE(rig.waitForFrames(size_t(4096 - c.firstWritten)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.decoder.isIdle(); }, 5000)); // nothing more to write
        EXPECT_EQ(rig.output->frames(), size_t(4096 - c.firstWritten));
        EXPECT_EQ(rig.left(0, 8), AudioRig::ramp(c.firstWritten, 8));
        EXPECT_FALSE(rig.decoder.hasSeekTarget());
        // The audio clock starts at the first sound written (played time stays 0 here).
        const std::optional<int64_t> clock = rig.decoder.clock().value();
        ASSERT_TRUE(clock);
        EXPECT_NEAR(double(*clock), double(c.firstWritten) * 1e6 / kRate, 300'000.0);
    }
}

// Picture time 100000 us is sample 4800. A first packet at 6240 is 1440 samples (30 ms) later, so
// 1440 zero frames come first. A first packet at 0 loses four whole packets and 704 samples of the
// fifth, leaving 1344 frames. A packet 11 s past a picture at 0 gets no silence.
TEST(AudioDecoderThread, ARestartLinesTheSoundUpWithThePicture)
{
    const struct {
        const char* name;
        int64_t pictureUs;
        int64_t firstPacket; // in samples
        size_t silenceFrames;
        int64_t firstSound; // sample written first after the silence
    } cases[] = {
        {"30 ms early: silence first", 100'000, 6240, 1440, 6240},
        {"late by several frames: those are dropped, the next is cut", 100'000, 0, 0, 4800},
        {"more than 10 s early: played at once", 0, 11 * kRate, 0, 11 * kRate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        ASSERT_TRUE(rig.opened);
        rig.pictureUs = c.pictureUs;
        rig.decoder.requestRestart();
        rig.decoder.start();
        rig.push(c.firstPacket, 1024, 6);
        // Sound frames after the silence: the six packets end at firstPacket + 6144, giving 6144
        // for the early case and 1344 for the late one.
        const int64_t sound = c.firstPacket + 6 * 1024 - c.firstSound;
        ASSERT_TRUE(rig.waitForFrames(c.silenceFrames + size_t(sound)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.decoder.isIdle(); }, 5000)); // nothing more to write
        EXPECT_EQ(rig.output->frames(), c.silenceFrames + size_t(sound));
        EXPECT_EQ(rig.left(0, c.silenceFrames), std::vector<int16_t>(c.silenceFrames, 0));
        EXPECT_EQ(rig.left(c.silenceFrames, 8), AudioRig::ramp(c.firstSound, 8));
        EXPECT_FALSE(rig.decoder.isRestarting());
        if (c.silenceFrames > 0) {
            // The clock starts at the picture's time, the silence being the gap.
            const std::optional<int64_t> clock = rig.decoder.clock().value();
            ASSERT_TRUE(clock);
            EXPECT_NEAR(double(*clock), double(c.pictureUs), 300'000.0);
        }
    }
}

// With audio inactive, packets are consumed but nothing is written, and the null packet that ends
// the stream pauses the decoder even though nothing drained.
TEST(AudioDecoderThread, SilencedSoundIsDiscardedAndItsEndPausesAtOnce)
{
    AudioRig rig;
    ASSERT_TRUE(rig.opened);
    rig.active = false;
    rig.decoder.start();
    rig.push(0, 1024, 30); // more than a queue holds: each is taken and discarded
    ASSERT_TRUE(rig.decoder.pushPacket(nullptr));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.decoder.paused(); }, 5000));
    EXPECT_EQ(rig.output->frames(), 0u);
}

// Three endings: with sound written, the decoder polls the output until it has drained and only
// then pauses; with nothing written, it pauses at once; a flush interrupts the wait.
TEST(AudioDecoderThread, TheEndWaitsUntilTheOutputHasPlayedEverything)
{
    {
        AudioRig rig;
        ASSERT_TRUE(rig.opened);
        rig.output->drained = false;
        rig.decoder.start();
        rig.push(0, 1024, 2);
        ASSERT_TRUE(rig.waitForFrames(2048));
        ASSERT_TRUE(rig.decoder.pushPacket(nullptr));
        // At the end, waiting for the output to play what it holds: several looks, no pause.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.output->drainWaits >= 3; }, 5000));
        EXPECT_FALSE(rig.decoder.paused());
        rig.output->drained = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.decoder.paused(); }, 5000));
    }
    {
        // The end before any sound: nothing to wait for.
        AudioRig rig;
        rig.output->drained = false;
        rig.decoder.start();
        ASSERT_TRUE(rig.decoder.pushPacket(nullptr));
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.decoder.paused(); }, 2000));
    }
    {
        // A flush while the output will never drain (it is paused) does not wait for it.
        AudioRig rig;
        rig.output->drained = false;
        rig.decoder.start();
        rig.push(0, 1024, 1);
        ASSERT_TRUE(rig.waitForFrames(1024));
        ASSERT_TRUE(rig.decoder.pushPacket(nullptr));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.output->drainWaits > 0; }, 5000)); // waiting at the end
        QElapsedTimer timer;
        timer.start();
        rig.decoder.flush();
        // The 2 s bound is well below the 5 s the other waits allow, showing the flush did not
        // wait for a drain that never comes.
        EXPECT_LT(timer.elapsed(), 2000);
    }
}

// First block: with no output device, open fails, logs a warning and reports lacksOutput. Second:
// the device exists but fails to open, so packets are still taken (40 would otherwise fill the
// queue), the end still pauses, and the clock stays unset.
TEST(AudioDecoderThread, WithoutAWorkingOutputTheTrackIsReadAndDroppedSilently)
{
    {
        AudioRig rig;
        rig.outputExists = false;
        LogCapture log;
        EXPECT_FALSE(rig.decoder.open(rig.track.stream));
        EXPECT_TRUE(rig.decoder.lacksOutput());
        EXPECT_TRUE(log.contains(QtWarningMsg, "No audio output device available"));
    }
    AudioRig rig;
    ASSERT_TRUE(rig.opened);
    rig.output->opens = false;
    LogCapture log;
    rig.decoder.start();
    rig.push(0, 1024, 40); // would block on a full queue if nobody took them
    EXPECT_TRUE(rig.decoder.hasNoOutput());
    ASSERT_TRUE(rig.decoder.pushPacket(nullptr));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.decoder.paused(); }, 5000));
    EXPECT_TRUE(log.contains(QtWarningMsg, "audio device failed to initialize"));
    EXPECT_FALSE(rig.decoder.clock().isSet());
}

TEST(AudioDecoderThread, PlanarSoundIsInterleavedAndAFlushRestartsTheOutputAndTheClock)
{
    // Planar packets must reach the output interleaved, left then right per frame, checked at the
    // edges of both packets.
    AudioRig rig(AV_CODEC_ID_PCM_S16LE_PLANAR);
    ASSERT_TRUE(rig.opened);
    rig.decoder.setVolume(0.25f);
    rig.decoder.start();
    rig.push(0, 1024, 2);
    ASSERT_TRUE(rig.waitForFrames(2048));
    const std::vector<int16_t> all = rig.output->samples();
    for (int i : {0, 1, 1023, 1024, 2047}) {
        EXPECT_EQ(all[size_t(2 * i)], PcmTrack::value(i)) << i;
        EXPECT_EQ(all[size_t(2 * i + 1)], -PcmTrack::value(i)) << i;
    }
    EXPECT_EQ(rig.output->volume, 0.25f); // held until the output existed
    EXPECT_TRUE(rig.decoder.clock().isSet());

    // After the flush, the device has been started once (restarts counts start calls) and the
    // clock is cleared.
    rig.decoder.flush();
    EXPECT_EQ(rig.output->restarts, 1);
    EXPECT_FALSE(rig.decoder.clock().isSet());
    rig.output->processedUs = 5'000'000; // the restarted output's own count does not leak in
    rig.push(96000, 1024, 1);
    ASSERT_TRUE(rig.waitForFrames(3072));
    EXPECT_EQ(rig.left(2048, 4), AudioRig::ramp(96000, 4));
    const std::optional<int64_t> clock = rig.decoder.clock().value();
    ASSERT_TRUE(clock);
    // Sample 96000 is 2 s, so the clock reads about 2 s even though the device claims 5 s played.
    EXPECT_NEAR(double(*clock), 2'000'000.0, 300'000.0);

    rig.decoder.setPaused(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.output->paused == 1; }, 1000));
}

// Packet 5 is overwritten with a fixed byte pattern. The decoder must skip it and keep decoding,
// leaving more than 1.5 s at 48 kHz by the end.
TEST(AudioDecoderThread, ACorruptPacketIsSkippedAndTheSoundGoesOn)
{
    // Real AAC packets, the fifth one overwritten with noise.
    AVFormatInputPtr input = openInput(fixtures::path(fixtures::Media::AudioOnly));
    ASSERT_TRUE(input);
    AVStream* stream = input->streams[0];
    std::vector<AVPacketPtr> packets;
    for (;;) {
        AVPacketPtr packet(av_packet_alloc());
        if (av_read_frame(input.get(), packet.get()) < 0)
            break;
        packet->time_base = stream->time_base;
        packets.push_back(std::move(packet));
    }
    ASSERT_GT(packets.size(), 20u);
    for (int i = 0; i < packets[4]->size; ++i)
        packets[4]->data[i] = static_cast<uint8_t>(i * 37 + 11);

    AudioRig rig;
    // A second decoder on the rig's environment, so it writes into the same FakeOutput;
    // rig.decoder was opened on the PCM track but is never started.
    AudioDecoderThread decoder(rig.environment());
    ASSERT_TRUE(decoder.open(stream));
    LogCapture log;
    decoder.start();
    for (const AVPacketPtr& packet : packets)
        ASSERT_TRUE(decoder.pushPacket(packet.get()));
    ASSERT_TRUE(decoder.pushPacket(nullptr));
    EXPECT_TRUE(QTest::qWaitFor([&] { return decoder.paused(); }, 10000));
    // Two seconds of sound (resampled to the output's 48 kHz) less about what was lost.
    EXPECT_GT(rig.output->frames(), size_t(kRate * 3 / 2));
    decoder.stop();
    decoder.wait();
}

// Samples 2048..4095 are missing, so 2048 zero frames fill the gap. The last packet starts 480
// samples (10 ms) after 5120, which counts as jitter: output frame 5120 carries sample 5600 with
// nothing inserted, 6144 frames in all.
TEST(AudioDecoderThread, AHoleInTheSoundIsFilledWithSilenceSoTheClockKeepsToTheMediaTime)
{
    AudioRig rig;
    ASSERT_TRUE(rig.opened);
    rig.decoder.start();
    rig.push(0, 1024, 2);
    rig.push(4096, 1024, 1); // the packet at 2048..4095 never came
    rig.push(5120 + 480, 1024, 1); // 10 ms late: jitter, written as it is
    ASSERT_TRUE(rig.waitForFrames(2048 + 2048 + 1024 + 1024));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.decoder.isIdle(); }, 5000)); // nothing more to write
    EXPECT_EQ(rig.output->frames(), size_t(2048 + 2048 + 1024 + 1024));
    EXPECT_EQ(rig.left(2047, 1), AudioRig::ramp(2047, 1));
    EXPECT_EQ(rig.left(2048, 2048), std::vector<int16_t>(2048, 0));
    EXPECT_EQ(rig.left(4096, 4), AudioRig::ramp(4096, 4));
    EXPECT_EQ(rig.left(5120, 4), AudioRig::ramp(5600, 4));
}

} // namespace

