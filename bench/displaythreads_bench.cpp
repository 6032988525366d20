// The 1080p clip through the video decoder and display threads with the colour conversion
// to BGRA, unpaced (the display clock runs a thousand times fast): pictures per second
// against the clip's frame rate (goal: at least 2.5 times) and against the peer doing the
// same work in the same run, `ffmpeg -threads <the decoder's count> -i clip -pix_fmt bgra
// -f null -` (goal: at least 0.9 times its rate). Each iteration runs both back to back,
// alternating which goes first, so load from elsewhere on the machine falls on both alike;
// the ratio is the median of the per-pair ratios.
#include "fixtures.h"
#include "filters/colorconvert.h"
#include "player/avframequeue.h"
#include "player/ffprober.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "player/playerprivate.h"
#include "player/videodecoderthread.h"
#include "player/videodisplaythread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <optional>
#include <vector>

namespace {

void dropMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type >= QtCriticalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

struct Timing {
    double seconds = 0;    // wall clock
    double cpuSeconds = 0; // all threads, user and system
};

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What ffmpeg's own transcoding loop takes (its -benchmark "rtime", "utime" and "stime"),
// process start and opening left out as they are on our side.
std::optional<Timing> ffmpegTiming(const QString& file, int threads)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-nostats", "-benchmark", "-threads", QString::number(threads),
                            "-i", file, "-map", "0:v:0", "-pix_fmt", "bgra", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return std::nullopt;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s"))
            .match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    if (!match.hasMatch())
        return std::nullopt;
    return Timing{match.captured(3).toDouble(), match.captured(1).toDouble() + match.captured(2).toDouble()};
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

} // namespace

static void BM_DecodeFilterPublish1080p(benchmark::State& state)
{
    const QString file = fixtures::path(fixtures::Media::Benchmark1080p);
    PacketIndex index;
    index.parse(file, 0);
    while (index.state() != AsyncModel::DONE && index.state() != AsyncModel::FAILED)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QtMessageHandler previous = qInstallMessageHandler(dropMessages);
    double frameRate = 0;
    int64_t pictures = 0;
    double seconds = 0;
    double ffmpegTotal = 0;
    double cpu = 0;
    double ffmpegCpu = 0;
    std::vector<double> ratios;
    bool ffmpegFirst = false;
    for (auto _ : state) {
        std::optional<Timing> ffmpeg;
        if (ffmpegFirst)
            ffmpeg = ffmpegTiming(file, proberThreadCount(AV_CODEC_ID_H264, QThread::idealThreadCount()));
        Player player(&index);
        PlayerPrivate* d = PlayerPrivate::get(&player);
        auto convert = std::make_shared<ColorConvert>();
        convert->setPixelFormat(AV_PIX_FMT_YUV420P);
        convert->setOutputPixelFormat(AV_PIX_FMT_BGRA);
        player.setFilters({convert});
        auto frames = std::make_shared<AVFrameQueue>();
        VideoDisplayThread display(d->displayEnvironment(), frames);
        VideoDecoderThread decoder(frames, [&display] { display.flush(); }, false);
        // As the player opens it while no filter shows motion vectors.
        decoder.setExactMotionVectors(false);
        AVFormatInputPtr input = openInput(file);
        AVStream* stream = input->streams[0];
        frameRate = av_q2d(stream->avg_frame_rate);
        if (!decoder.open(stream) || !display.open(stream)) {
            state.SkipWithError("open failed");
            break;
        }
        display.setClockSpeed(1000.0f);
        std::atomic<bool> feeding{true};
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processCpuSeconds();
        decoder.start();
        display.start();
        std::unique_ptr<QThread> feeder(QThread::create([&] {
            AVPacketPtr packet(av_packet_alloc());
            while (feeding && av_read_frame(input.get(), packet.get()) >= 0) {
                if (packet->stream_index == 0 && !decoder.pushPacket(packet.get()))
                    return;
                av_packet_unref(packet.get());
            }
            decoder.pushPacket(nullptr);
        }));
        feeder->start();
        // The GUI thread sleeps until the display thread's publication event wakes it, as in
        // the program (the player here has no display thread of its own to take from, so the
        // loop takes); the timer only bounds each wait.
        QTimer tick;
        tick.start(50);
        int64_t last = -1;
        int64_t shown = 0;
        while (last < 249 && timer.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (display.takeLatestPicture()) {
                last = display.currentPicture()->frameNumber;
                ++shown;
            }
        }
        const double ourSeconds = timer.nsecsElapsed() / 1e9;
        cpu += processCpuSeconds() - cpuStart;
        seconds += ourSeconds;
        pictures += 250;
        const bool complete = last == 249;
        feeding = false;
        display.stop();
        decoder.stop();
        feeder->wait();
        display.wait();
        decoder.wait();
        state.counters["taken"] = static_cast<double>(shown);
        if (!complete) {
            // A rate over pictures that never came would flatter the threads.
            state.SkipWithError("the last picture was not published in time");
            break;
        }
        if (!ffmpegFirst)
            ffmpeg = ffmpegTiming(file, proberThreadCount(AV_CODEC_ID_H264, QThread::idealThreadCount()));
        ffmpegFirst = !ffmpegFirst;
        if (!ffmpeg || ffmpeg->seconds <= 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        ffmpegTotal += ffmpeg->seconds;
        ffmpegCpu += ffmpeg->cpuSeconds;
        ratios.push_back(ffmpeg->seconds / ourSeconds); // our rate over ffmpeg's, for the same 250 pictures
    }
    qInstallMessageHandler(previous);
    if (ratios.empty())
        return;
    const double fps = pictures / seconds;
    state.counters["fps"] = fps;
    state.counters["x_frame_rate"] = fps / frameRate;
    state.counters["ffmpeg_fps"] = pictures / ffmpegTotal;
    state.counters["ratio"] = median(ratios);
    // Processor time per picture, which load from elsewhere disturbs less than the rate.
    state.counters["cpu_ms_per_picture"] = cpu / pictures * 1000;
    state.counters["ffmpeg_cpu_ms_per_picture"] = ffmpegCpu / pictures * 1000;
}
BENCHMARK(BM_DecodeFilterPublish1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    // A headless machine has no display to open.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
