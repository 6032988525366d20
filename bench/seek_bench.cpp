// Precise seeking: the time from the seek request to the published picture, for seeks to
// random frames and for backward steps, on a 1080p clip with 250-frame groups and on a 4K
// clip with 25-frame groups, against the floor of this design: FFmpeg decoding the same track from the governing
// keyframe up to the target, with the player's threading and a decoder kept open across
// samples as the player keeps its own.
//
// Each target is sought by the player and by the floor back to back, alternating which goes
// first, so load from elsewhere on the machine falls on both alike; the figure is the median
// of the per-pair ratios (goal: at most 1.3), with its quartiles as the spread. Every sample
// checks the picture's content (the frame index the clip carries in its pixels), not only
// the frame number it is labelled with.
#include "fixtures.h"
#include "player/avframequeue.h"
#include "player/ffprober.h"
#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "player/playerprivate.h"
#include "player/seekfeeder.h"
#include "player/videodecoderthread.h"
#include "player/videodisplaythread.h"
#include "utils/ffmpegholders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPairs = 50;

void dropMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type >= QtCriticalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// testsrc2 for the picture the decoder works on, with the fixtures' frame-index bars across
// the middle rows, where fixtures::readFrameIndex reads them.
QString indexedClip(const QString& name, const QString& size, int seconds, int gop)
{
    const int frames = seconds * 25;
    return fixtures::generate(
        name, QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds)}
                  + fixtures::indexedVideoSource(frames)
                  + QStringList{"-filter_complex", "[0:v][1:v]overlay=x=0:y=(H-h)/2:shortest=1,format=yuv420p", "-c:v",
                                "libx264", "-preset", "veryfast", "-g", QString::number(gop), "-keyint_min",
                                QString::number(gop), "-sc_threshold", "0", "-bf", "2", "-pix_fmt", "yuv420p"});
}

QString clip1080pGop250()
{
    return indexedClip("bench-1080p-gop250-indexed.mp4", "1920x1080", 20, 250);
}

// Groups of a second, as cameras write them.
QString clip4kGop25()
{
    return indexedClip("bench-2160p-gop25-indexed.mp4", "3840x2160", 4, 25);
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

struct Sample {
    double ms = -1; // -1: failed
    int shownIndex = -1;
};

// FFmpeg alone: one input and one decoder for all samples, with the threading the player's
// decoder uses while no filter shows motion vectors.
class FloorDecoder
{
public:
    explicit FloorDecoder(const QString& file)
        : input(openInput(file))
    {
        if (!input)
            return;
        AVStream* stream = input->streams[0];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        context.reset(avcodec_alloc_context3(codec));
        if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
            return;
        context->pkt_timebase = stream->time_base;
        context->thread_count = proberThreadCount(codec->id, QThread::idealThreadCount());
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        opened = avcodec_open2(context.get(), codec, nullptr) >= 0;
    }

    // Decodes from the keyframe at keyframePts up to the first picture at or past targetPts.
    Sample seek(int64_t keyframePts, int64_t targetPts)
    {
        Sample sample;
        AVPacketPtr packet(av_packet_alloc());
        AVFramePtr frame;
        frame.allocate();
        QElapsedTimer timer;
        timer.start();
        if (av_seek_frame(input.get(), 0, keyframePts, AVSEEK_FLAG_BACKWARD) < 0)
            return sample;
        avcodec_flush_buffers(context.get());
        bool reached = false;
        bool draining = false;
        while (!reached) {
            if (!draining) {
                if (av_read_frame(input.get(), packet.get()) < 0) {
                    draining = true;
                    avcodec_send_packet(context.get(), nullptr);
                } else {
                    if (packet->stream_index == 0)
                        avcodec_send_packet(context.get(), packet.get());
                    av_packet_unref(packet.get());
                }
            }
            while (!reached && avcodec_receive_frame(context.get(), frame.get()) >= 0) {
                const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                     : frame->pkt_dts;
                if (pts >= targetPts)
                    reached = true;
                else
                    av_frame_unref(frame.get());
            }
            if (draining && !reached)
                return sample;
        }
        sample.ms = timer.nsecsElapsed() / 1e6;
        sample.shownIndex = fixtures::readFrameIndex(frame.get());
        return sample;
    }

    AVFormatInputPtr input;
    AVCodecContextPtr context;
    bool opened = false;
};

class SeekBenchRig
{
public:
    explicit SeekBenchRig(const QString& path)
        : player(&index)
        , frames(std::make_shared<AVFrameQueue>())
        , display(PlayerPrivate::get(&player)->displayEnvironment(), frames)
        , decoder(frames, [this] { display.flush(); }, false)
    {
        index.parse(path, 0);
        while (index.state() != AsyncModel::DONE && index.state() != AsyncModel::FAILED)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        input = openInput(path);
        // As the player opens it while no filter shows motion vectors.
        decoder.setExactMotionVectors(false);
        opened = index.state() == AsyncModel::DONE && input && decoder.open(input->streams[0]) &&
                 display.open(input->streams[0]);
        if (!opened)
            return;
        decoder.setPaused(true);
        display.setPaused(true);
        decoder.start();
        display.start();
    }
    ~SeekBenchRig()
    {
        display.stop();
        decoder.stop();
        display.wait();
        decoder.wait();
    }

    // From the request to the published picture of the frame.
    Sample seek(int64_t frame)
    {
        Sample sample;
        const int64_t pts = *index.ptsForFrame(frame);
        QElapsedTimer timer;
        timer.start();
        SeekFeeder feeder({input.get(), 0, -1, &decoder, nullptr},
                          [this](int64_t p) { return index.keyframePtsForPts(p); }, [] { return true; });
        if (feeder.seekPrecise(pts, false, index.samePtsCountForFrame(frame), false, [this] { decoder.flush(); }) !=
            SeekFeeder::Result::Done)
            return sample;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (display.takeLatestPicture()) {
                const PictureDataPtr picture = display.currentPicture();
                if (picture && picture->frameNumber == frame) {
                    sample.ms = timer.nsecsElapsed() / 1e6;
                    sample.shownIndex = fixtures::readFrameIndex(picture->source.get());
                    return sample;
                }
            }
            if (timer.elapsed() > 30000)
                return sample;
            QThread::usleep(200);
        }
    }

    PacketIndex index;
    Player player;
    std::shared_ptr<AVFrameQueue> frames;
    VideoDisplayThread display;
    VideoDecoderThread decoder;
    AVFormatInputPtr input;
    bool opened = false;
};

enum class Kind { RandomFrames, BackwardSteps };

void runSeeks(benchmark::State& state, QString (*clip)(), Kind kind)
{
    const QString file = clip();
    if (file.isEmpty()) {
        state.SkipWithError("could not make the clip");
        return;
    }
    SeekBenchRig rig(file);
    FloorDecoder floor(file);
    if (!rig.opened || !floor.opened) {
        state.SkipWithError("could not open the clip");
        return;
    }
    const int64_t count = static_cast<int64_t>(rig.index.framesCount());
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> pick(2, count - 1);
    std::vector<double> playerMs;
    std::vector<double> floorMs;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            const int64_t picked = pick(random);
            const int64_t target = kind == Kind::BackwardSteps ? picked - 1 : picked;
            const int64_t pts = *rig.index.ptsForFrame(target);
            const int64_t keyframe = *rig.index.keyframePtsForPts(pts);
            const auto playerSeek = [&] {
                // A step back starts from the frame after the target, shown first (not timed).
                if (kind == Kind::BackwardSteps && rig.seek(picked).shownIndex != picked)
                    return Sample{};
                return rig.seek(target);
            };
            Sample player;
            Sample ffmpeg;
            if (i % 2 == 0) {
                player = playerSeek();
                ffmpeg = floor.seek(keyframe, pts);
            } else {
                ffmpeg = floor.seek(keyframe, pts);
                player = playerSeek();
            }
            if (player.ms < 0 || ffmpeg.ms < 0) {
                state.SkipWithError(player.ms < 0 ? "player seek failed" : "floor seek failed");
                return;
            }
            if (player.shownIndex != target || ffmpeg.shownIndex != target) {
                const std::string message = "frame " + std::to_string(target) + " asked for, the player showed "
                                            + std::to_string(player.shownIndex) + " and the floor "
                                            + std::to_string(ffmpeg.shownIndex);
                state.SkipWithError(message.c_str());
                return;
            }
            playerMs.push_back(player.ms);
            floorMs.push_back(ffmpeg.ms);
            ratios.push_back(player.ms / ffmpeg.ms);
        }
    }
    state.counters["player_ms"] = quantile(playerMs, 0.5);
    state.counters["floor_ms"] = quantile(floorMs, 0.5);
    state.counters["ratio"] = quantile(ratios, 0.5);
    state.counters["ratio_p25"] = quantile(ratios, 0.25);
    state.counters["ratio_p75"] = quantile(ratios, 0.75);
    state.counters["pairs"] = double(ratios.size());
}

void BM_PreciseSeekRandomFrames1080pGop250(benchmark::State& state)
{
    runSeeks(state, clip1080pGop250, Kind::RandomFrames);
}
void BM_BackwardStep1080pGop250(benchmark::State& state)
{
    runSeeks(state, clip1080pGop250, Kind::BackwardSteps);
}
void BM_PreciseSeekRandomFrames2160pGop25(benchmark::State& state)
{
    runSeeks(state, clip4kGop25, Kind::RandomFrames);
}
void BM_BackwardStep2160pGop25(benchmark::State& state)
{
    runSeeks(state, clip4kGop25, Kind::BackwardSteps);
}

} // namespace

BENCHMARK(BM_PreciseSeekRandomFrames1080pGop250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BackwardStep1080pGop250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PreciseSeekRandomFrames2160pGop25)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BackwardStep2160pGop25)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
