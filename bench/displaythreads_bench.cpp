// The 1080p clip through the video decoder and display threads with the colour conversion
// to BGRA, unpaced (the display clock runs a thousand times fast): pictures per second
// against the clip's frame rate. Goal: at least 2.5 times the frame rate.
#include "fixtures.h"
#include "filters/colorconvert.h"
#include "player/avframequeue.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "player/playerprivate.h"
#include "player/videodecoderthread.h"
#include "player/videodisplaythread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

void dropMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type >= QtCriticalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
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
    for (auto _ : state) {
        Player player(&index);
        PlayerPrivate* d = PlayerPrivate::get(&player);
        auto convert = std::make_shared<ColorConvert>();
        convert->setPixelFormat(AV_PIX_FMT_YUV420P);
        convert->setOutputPixelFormat(AV_PIX_FMT_BGRA);
        player.setFilters({convert});
        auto frames = std::make_shared<AVFrameQueue>();
        VideoDisplayThread display(d, frames);
        VideoDecoderThread decoder(d, frames, &display, false);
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
        seconds += timer.nsecsElapsed() / 1e9;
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
    }
    qInstallMessageHandler(previous);
    const double fps = pictures / seconds;
    state.counters["fps"] = fps;
    state.counters["x_frame_rate"] = fps / frameRate;
}
BENCHMARK(BM_DecodeFilterPublish1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
