// Indexing the 1080p clip against ffmpeg decoding the same track with the same number of
// threads: the index decodes the track once, so it should take no longer than ffmpeg.
#include "fixtures.h"
#include "player/ffprober.h"
#include "player/packetindex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

static void BM_PacketIndex1080p(benchmark::State& state)
{
    const QString file = fixtures::path(fixtures::Media::Benchmark1080p);
    for (auto _ : state) {
        PacketIndex index;
        index.parse(file, 0);
        while (index.state() != AsyncModel::DONE && index.state() != AsyncModel::FAILED)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (index.state() != AsyncModel::DONE || index.framesCount() != 250) {
            state.SkipWithError("indexing failed");
            break;
        }
    }
}
BENCHMARK(BM_PacketIndex1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_FfmpegDecode1080p(benchmark::State& state)
{
    const QString file = fixtures::path(fixtures::Media::Benchmark1080p);
    const QString threads = QString::number(proberThreadCount(AV_CODEC_ID_H264, QThread::idealThreadCount()));
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-threads", threads, "-i", file, "-map", "0:v:0", "-f", "null", "-"});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
}
BENCHMARK(BM_FfmpegDecode1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
