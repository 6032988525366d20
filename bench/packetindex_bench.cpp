// Indexing the 1080p clip against ffmpeg decoding the same track with the same number of
// threads: the index decodes the track once, so it should take no longer than ffmpeg
// (goal: ratio index/ffmpeg at most 1.1). Each iteration times both back to back, alternating
// which goes first, so load from elsewhere on the machine falls on both alike.
#include "fixtures.h"
#include "player/ffprober.h"
#include "player/packetindex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

std::optional<double> indexSeconds(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    PacketIndex index;
    index.parse(file, 0);
    while (index.state() != AsyncModel::DONE && index.state() != AsyncModel::FAILED)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (index.state() != AsyncModel::DONE || index.framesCount() != 250)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e9;
}

std::optional<double> ffmpegSeconds(const QString& file, const QString& threads)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-threads", threads, "-i", file, "-map", "0:v:0", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

static void BM_PacketIndexVsFfmpeg1080p(benchmark::State& state)
{
    const QString file = fixtures::path(fixtures::Media::Benchmark1080p);
    const QString threads = QString::number(proberThreadCount(AV_CODEC_ID_H264, QThread::idealThreadCount()));
    double indexTotal = 0;
    double ffmpegTotal = 0;
    bool indexFirst = true;
    for (auto _ : state) {
        std::optional<double> index;
        std::optional<double> ffmpeg;
        if (indexFirst) {
            index = indexSeconds(file);
            ffmpeg = ffmpegSeconds(file, threads);
        } else {
            ffmpeg = ffmpegSeconds(file, threads);
            index = indexSeconds(file);
        }
        indexFirst = !indexFirst;
        if (!index || !ffmpeg) {
            state.SkipWithError(index ? "ffmpeg failed" : "indexing failed");
            break;
        }
        indexTotal += *index;
        ffmpegTotal += *ffmpeg;
    }
    if (ffmpegTotal > 0) {
        const double n = double(state.iterations());
        state.counters["index_ms"] = indexTotal / n * 1000;
        state.counters["ffmpeg_ms"] = ffmpegTotal / n * 1000;
        state.counters["ratio"] = indexTotal / ffmpegTotal;
    }
}
BENCHMARK(BM_PacketIndexVsFfmpeg1080p)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
