// Precise seeking on a 1080p H.264 clip with 250-frame groups: the median time from the seek
// request to the published picture, for seeks to random frames and for backward steps,
// against the floor of this design measured in the same run: FFmpeg decoding the same track
// (same thread count) from the governing keyframe up to the target, with FFmpeg's default
// threading and with the slice threading the player's decoder uses.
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
#include <random>
#include <vector>

namespace {

QString longGopClip()
{
    return fixtures::generate("bench-1080p-gop250.mp4",
                              {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=20", "-c:v", "libx264",
                               "-preset", "veryfast", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", "-bf",
                               "2", "-pix_fmt", "yuv420p"});
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// Milliseconds FFmpeg needs to decode from the keyframe at keyframePts up to the frame at
// targetPts (opening the decoder excluded), with frame or slice threads.
double floorMs(const QString& file, int64_t keyframePts, int64_t targetPts, int threadType)
{
    AVFormatInputPtr input = openInput(file);
    AVStream* stream = input->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), stream->codecpar);
    context->thread_count = proberThreadCount(codec->id, QThread::idealThreadCount());
    context->thread_type = threadType;
    avcodec_open2(context.get(), codec, nullptr);
    AVPacketPtr packet(av_packet_alloc());
    AVFrame* frame = av_frame_alloc();
    QElapsedTimer timer;
    timer.start();
    av_seek_frame(input.get(), 0, keyframePts, AVSEEK_FLAG_BACKWARD);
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
        while (avcodec_receive_frame(context.get(), frame) >= 0) {
            const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pkt_dts;
            av_frame_unref(frame);
            if (pts >= targetPts) {
                reached = true;
                break;
            }
        }
        if (draining && !reached)
            break;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    av_frame_free(&frame);
    return ms;
}

class SeekBenchRig
{
public:
    explicit SeekBenchRig(const QString& path)
        : player(&index)
        , frames(std::make_shared<AVFrameQueue>())
        , display(PlayerPrivate::get(&player), frames)
        , decoder(PlayerPrivate::get(&player), frames, &display, false)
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

    // Milliseconds from the request to the published picture of the frame; -1 on failure.
    double seekMs(int64_t frame)
    {
        const int64_t pts = *index.ptsForFrame(frame);
        QElapsedTimer timer;
        timer.start();
        SeekFeeder feeder({input.get(), 0, -1, &decoder, nullptr},
                          [this](int64_t p) { return index.keyframePtsForPts(p); }, [] { return true; });
        if (feeder.seekPrecise(pts, false, index.samePtsCountForFrame(frame), false, [this] { decoder.flush(); }) !=
            SeekFeeder::Result::Done)
            return -1;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (display.takeLatestPicture()) {
                const PictureDataPtr picture = display.currentPicture();
                if (picture && picture->frameNumber == frame)
                    return timer.nsecsElapsed() / 1e6;
            }
            if (timer.elapsed() > 30000)
                return -1;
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

void runSeeks(benchmark::State& state, bool backwardSteps)
{
    const QString file = longGopClip();
    SeekBenchRig rig(file);
    if (!rig.opened) {
        state.SkipWithError("could not open the clip");
        return;
    }
    const int64_t count = static_cast<int64_t>(rig.index.framesCount());
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> pick(2, count - 1);
    std::vector<double> player;
    std::vector<double> floor;
    std::vector<double> sliceFloor;
    for (auto _ : state) {
        for (int i = 0; i < 15; ++i) {
            int64_t target = pick(random);
            if (backwardSteps) {
                // Stand on the frame first, then step back.
                if (rig.seekMs(target) < 0) {
                    state.SkipWithError("seek failed");
                    return;
                }
                --target;
            }
            const double ms = rig.seekMs(target);
            if (ms < 0) {
                state.SkipWithError("seek failed");
                return;
            }
            const int64_t pts = *rig.index.ptsForFrame(target);
            player.push_back(ms);
            const int64_t keyframe = *rig.index.keyframePtsForPts(pts);
            floor.push_back(floorMs(file, keyframe, pts, FF_THREAD_FRAME | FF_THREAD_SLICE));
            sliceFloor.push_back(floorMs(file, keyframe, pts, FF_THREAD_SLICE));
        }
    }
    const double playerMedian = median(player);
    const double floorMedian = median(floor);
    state.counters["player_ms"] = playerMedian;
    state.counters["ffmpeg_floor_ms"] = floorMedian;
    state.counters["ratio"] = floorMedian > 0 ? playerMedian / floorMedian : 0;
    // The player's decoder uses slice threads only (exported motion vectors stay exact), which
    // cannot split a one-slice picture: the same decoder set-up is the floor of the seek alone.
    const double sliceMedian = median(sliceFloor);
    state.counters["slice_floor_ms"] = sliceMedian;
    state.counters["ratio_same_threads"] = sliceMedian > 0 ? playerMedian / sliceMedian : 0;
}

} // namespace

static void BM_PreciseSeekRandomFrames1080pGop250(benchmark::State& state) { runSeeks(state, false); }
BENCHMARK(BM_PreciseSeekRandomFrames1080pGop250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

static void BM_BackwardStep1080pGop250(benchmark::State& state) { runSeeks(state, true); }
BENCHMARK(BM_BackwardStep1080pGop250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
