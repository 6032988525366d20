// The Frame Analysis page on a 100,000-frame clip, parsed once.
//  - Shown: a new page given the parsed model and shown until its table has painted
//    (goal: 100 ms).
//  - Block: the table's share of one block of rows inserted at about 100,000 rows, width
//    fitting included: from the model's announcement to the last handler (goal: 50 ms).
//  - CSV: the export of every column in rows per second against
//    `ffprobe -v error -select_streams v:0 -show_frames -of csv` on the same clip, timed in the
//    same run (goal: at least twice ffprobe's rows per second). Timed twice: from the model on
//    the calling thread (as the Speed page writes), and as the page writes it, from a snapshot
//    on the exporter's worker until its finished signal.
#include "analysis/csvexporter.h"
#include "analysis/mediapacketmodel.h"
#include "analysis/mediapacketmodelsnapshot.h"
#include "fixtures.h"
#include "pages/packetanalysisview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int kFrames = 100000;

// The same clip as the analysis benchmark's memory figure.
QString clip()
{
    return fixtures::generate("analysis-64x64-100k.mp4",
                              {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25", "-frames:v", QString::number(kFrames),
                               "-c:v", "libx264", "-preset", "ultrafast", "-g", "250", "-pix_fmt", "yuv420p"});
}

// Times every block the table takes while the page drives the parse.
struct BlockTimes {
    QElapsedTimer timer;
    double lastMs = 0;
    double maxMs = 0;
    int lastRows = 0;
};

// The model parsed once by a shown page, with the cost of its last block.
struct Parsed {
    std::unique_ptr<MediaPacketModel> model = std::make_unique<MediaPacketModel>();
    BlockTimes blocks;
    bool ok = false;
};

Parsed& parsed()
{
    static Parsed p = [] {
        Parsed result;
        MediaPacketModel& model = *result.model;
        model.setUrl(clip());
        PacketAnalysisView page;
        page.resize(1200, 700);
        page.setVideoModel(&model);
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, [&result] { result.blocks.timer.start(); });
        // Connected after the page's table: runs when the table and its fitting are done.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&result, &model] {
            const double ms = double(result.blocks.timer.nsecsElapsed()) / 1e6;
            result.blocks.lastMs = ms;
            result.blocks.maxMs = std::max(result.blocks.maxMs, ms);
            result.blocks.lastRows = model.rowCount();
        });
        QEventLoop loop;
        QObject::connect(&model, &MediaPacketModel::statusChanged, &loop, [&loop](MediaPacketModel::ParseStatus status) {
            if (status == MediaPacketModel::Parsed)
                loop.quit();
        });
        QTimer::singleShot(900000, &loop, &QEventLoop::quit);
        page.show();
        if (model.status() != MediaPacketModel::Parsed)
            loop.exec();
        page.hide();
        QObject::disconnect(&model, &QAbstractItemModel::rowsAboutToBeInserted, nullptr, nullptr);
        QObject::disconnect(&model, &QAbstractItemModel::rowsInserted, nullptr, nullptr);
        result.ok = model.status() == MediaPacketModel::Parsed && model.rowCount() == kFrames;
        return result;
    }();
    return p;
}

// Paints of a widget seen by an event filter.
class PaintSpy : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

std::optional<double> ffprobeCsvSeconds(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffprobe;
    ffprobe.setStandardOutputFile(QProcess::nullDevice());
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_frames", "-of", "csv", file});
    if (!ffprobe.waitForFinished(900000) || ffprobe.exitStatus() != QProcess::NormalExit || ffprobe.exitCode() != 0)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

static void BM_FrameAnalysisShownUntilPainted(benchmark::State& state)
{
    Parsed& p = parsed();
    if (!p.ok) {
        state.SkipWithError("analysis failed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PacketAnalysisView page;
        page.resize(1200, 700);
        page.setVideoModel(p.model.get());
        PaintSpy spy;
        page.table()->viewport()->installEventFilter(&spy);
        page.show();
        while (!spy.painted && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        page.table()->viewport()->removeEventFilter(&spy);
        if (!spy.painted) {
            state.SkipWithError("never painted");
            break;
        }
    }
    state.counters["rows"] = p.model->rowCount();
    state.counters["last_block_ms"] = p.blocks.lastMs;
    state.counters["last_block_at_rows"] = p.blocks.lastRows;
    state.counters["max_block_ms"] = p.blocks.maxMs;
}
BENCHMARK(BM_FrameAnalysisShownUntilPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

static void BM_FrameAnalysisCsvVsFfprobe(benchmark::State& state)
{
    Parsed& p = parsed();
    if (!p.ok) {
        state.SkipWithError("analysis failed");
        return;
    }
    QTemporaryDir dir;
    QList<int> columns;
    for (int c = 0; c < p.model->columnCount(); ++c)
        columns << c;
    double csvTotal = 0;
    double workerTotal = 0;
    double ffprobeTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CSVExporter exporter;
        if (!exporter.exportModel(p.model.get(), dir.filePath("frames.csv"), columns)) {
            state.SkipWithError("export failed");
            break;
        }
        csvTotal += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        QEventLoop loop;
        CSVExporter::Outcome outcome = CSVExporter::Failed;
        QObject::connect(&exporter, &CSVExporter::finished, &loop, [&](CSVExporter::Outcome o) {
            outcome = o;
            loop.quit();
        });
        if (exporter.start(p.model->snapshot(), dir.filePath("frames-worker.csv"), columns))
            loop.exec();
        if (outcome != CSVExporter::Written) {
            state.SkipWithError("export on the worker failed");
            break;
        }
        workerTotal += double(timer.nsecsElapsed()) / 1e9;
        const std::optional<double> ffprobe = ffprobeCsvSeconds(clip());
        if (!ffprobe) {
            state.SkipWithError("ffprobe failed");
            break;
        }
        ffprobeTotal += *ffprobe;
    }
    if (csvTotal > 0 && ffprobeTotal > 0) {
        const double n = double(state.iterations());
        state.counters["csv_rows_per_s"] = p.model->rowCount() * n / csvTotal;
        state.counters["ffprobe_rows_per_s"] = p.model->rowCount() * n / ffprobeTotal;
        state.counters["ratio"] = ffprobeTotal / csvTotal;
        state.counters["worker_rows_per_s"] = p.model->rowCount() * n / workerTotal;
        state.counters["worker_ratio"] = ffprobeTotal / workerTotal;
        state.counters["columns"] = p.model->columnCount();
    }
}
BENCHMARK(BM_FrameAnalysisCsvVsFfprobe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
