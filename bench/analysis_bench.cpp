// The per-frame analysis against ffprobe listing the same frames, and the table's memory.
//  - Speed: the 1080p clip's video track analysed to Parsed against
//    `ffprobe -v error -select_streams v:0 -show_frames` (goal: ratio at most 0.5). Each
//    iteration times both back to back, alternating which goes first, so load from elsewhere
//    on the machine falls on both alike.
//  - Memory: a 100,000-frame 64x64 clip; the heap in use after the parse minus before, per
//    row (goal: at most 512 bytes).
#include "analysis/mediapacketmodel.h"
#include "fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <optional>

namespace {

// Waits in a blocking event loop, as the program does: a polling loop would take a core from
// the decoder.
bool parseToEnd(MediaPacketModel& model)
{
    QEventLoop loop;
    QObject::connect(&model, &MediaPacketModel::statusChanged, &loop, [&loop](MediaPacketModel::ParseStatus status) {
        if (status == MediaPacketModel::Parsed)
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    model.parse();
    if (model.status() != MediaPacketModel::Parsed)
        loop.exec();
    return model.status() == MediaPacketModel::Parsed && model.failedReason().isEmpty();
}

std::optional<double> analysisSeconds(const QString& file, int expectedRows)
{
    QElapsedTimer timer;
    timer.start();
    MediaPacketModel model;
    model.setUrl(file);
    if (!parseToEnd(model) || model.rowCount() != expectedRows)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e9;
}

std::optional<double> ffprobeSeconds(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffprobe;
    ffprobe.setStandardOutputFile(QProcess::nullDevice());
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_frames", file});
    if (!ffprobe.waitForFinished(600000) || ffprobe.exitStatus() != QProcess::NormalExit || ffprobe.exitCode() != 0)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e9;
}

// CPU time of this process (the analysis' threads; ffprobe is a child and not counted).
double processCpuSeconds()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

static void BM_AnalysisVsFfprobe1080p(benchmark::State& state)
{
    const QString file = fixtures::path(fixtures::Media::Benchmark1080p);
    double analysisTotal = 0;
    double analysisCpu = 0;
    double ffprobeTotal = 0;
    bool analysisFirst = true;
    for (auto _ : state) {
        std::optional<double> analysis;
        std::optional<double> ffprobe;
        const double cpuBefore = processCpuSeconds();
        if (analysisFirst) {
            analysis = analysisSeconds(file, 250);
            ffprobe = ffprobeSeconds(file);
        } else {
            ffprobe = ffprobeSeconds(file);
            analysis = analysisSeconds(file, 250);
        }
        analysisCpu += processCpuSeconds() - cpuBefore;
        analysisFirst = !analysisFirst;
        if (!analysis || !ffprobe) {
            state.SkipWithError(analysis ? "ffprobe failed" : "analysis failed");
            break;
        }
        analysisTotal += *analysis;
        ffprobeTotal += *ffprobe;
    }
    if (ffprobeTotal > 0) {
        const double n = double(state.iterations());
        state.counters["analysis_ms"] = analysisTotal / n * 1000;
        state.counters["ffprobe_ms"] = ffprobeTotal / n * 1000;
        state.counters["ratio"] = analysisTotal / ffprobeTotal;
        // With every core busy elsewhere, threads cannot help: this tells the work itself.
        state.counters["analysis_cpu_ms"] = analysisCpu / n * 1000;
    }
}
BENCHMARK(BM_AnalysisVsFfprobe1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true);

static void BM_AnalysisMemoryPerRow(benchmark::State& state)
{
    constexpr int kFrames = 100000;
    const QString file = fixtures::generate("analysis-64x64-100k.mp4",
                                            {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25", "-frames:v", QString::number(kFrames),
                                             "-c:v", "libx264", "-preset", "ultrafast", "-g", "250", "-pix_fmt", "yuv420p"});
    for (auto _ : state) {
        MediaPacketModel model;
        model.setUrl(file);
        malloc_trim(0);
        const size_t before = heapInUse();
        QElapsedTimer timer;
        timer.start();
        if (!parseToEnd(model) || model.rowCount() != kFrames) {
            state.SkipWithError("analysis failed");
            break;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const size_t after = heapInUse();
        state.counters["rows"] = model.rowCount();
        state.counters["bytes_per_row"] = double(after > before ? after - before : 0) / model.rowCount();
        state.counters["columns"] = model.columnCount();
        state.counters["parse_s"] = seconds;
    }
}
BENCHMARK(BM_AnalysisMemoryPerRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
