// The GOP analysis and the GOP page's share of the per-frame analysis: the rows read, the GOP
// lines appended to the page and the metrics pass over every GOP, for one block of rows.
//  - One block of 100,000 rows with 12-frame GOPs (8,334 GOP lines; goal: at most 50 ms).
//  - One block of one second's rows arriving when the table already holds 100,000 rows.
//  - The real analysis of the 100,000-frame clip, every block timed from the table's
//    notification to the end of the page's lines: the longest block and the sum.
// Each figure also gives the time the page then takes to lay out and paint (events processed
// after the block), which the user sees as a delay too.
#include "analysis/gopanalysis.h"
#include "analysis/mediapacketmodel.h"
#include "fixtures.h"
#include "goptestsupport.h"
#include "pages/gopanalysisview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kRows = 100000;

QStringList pictureTypes(int rows)
{
    static const QString pattern = QStringLiteral("IBBPBBPBBPBB");
    QStringList types;
    types.reserve(rows);
    for (int row = 0; row < rows; ++row)
        types << QString(pattern.at(row % pattern.size()));
    return types;
}

double eventsMs()
{
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A page shown on the offscreen platform, following an analysis of a table of the bench's own.
struct Rig {
    goptest::FakeTable table;
    goptest::TestGop gop;
    GopAnalysisView page;

    Rig()
    {
        gop.follow(table);
        page.setModel(&gop);
        page.resize(1200, 700);
        page.show();
        table.status = MediaPacketModel::Parsing;
        table.addColumns();
        QCoreApplication::processEvents();
    }
};

void BM_GopOneBlockOf100kRows(benchmark::State& state)
{
    const QStringList types = pictureTypes(kRows);
    double layout = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rig rig;
        state.ResumeTiming();
        rig.table.append(types);
        state.PauseTiming();
        if (rig.gop.rowCount() != kRows / 12 || rig.gop.gopMetricN() != 12) {
            state.SkipWithError("unexpected GOPs");
            break;
        }
        layout += eventsMs();
        state.ResumeTiming();
    }
    state.counters["gop_lines"] = kRows / 12;
    state.counters["layout_paint_ms"] = layout / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_GopOneBlockOf100kRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same block read by the analysis alone: the page's part is the difference.
void BM_GopModelAloneOneBlockOf100kRows(benchmark::State& state)
{
    const QStringList types = pictureTypes(kRows);
    for (auto _ : state) {
        state.PauseTiming();
        goptest::FakeTable table;
        goptest::TestGop gop;
        gop.follow(table);
        table.status = MediaPacketModel::Parsing;
        table.addColumns();
        state.ResumeTiming();
        table.append(types);
        benchmark::DoNotOptimize(gop.rowCount());
    }
}
BENCHMARK(BM_GopModelAloneOneBlockOf100kRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_GopBlockAfter100kRows(benchmark::State& state)
{
    constexpr int kBlock = 2500; // a second of a fast analysis of a small picture
    const QStringList types = pictureTypes(kRows + kBlock * 64);
    Rig rig;
    rig.table.append(types.mid(0, kRows));
    eventsMs();
    int from = kRows;
    double layout = 0;
    for (auto _ : state) {
        rig.table.append(types.mid(from, kBlock));
        from += kBlock;
        state.PauseTiming();
        layout += eventsMs();
        state.ResumeTiming();
    }
    state.counters["layout_paint_ms"] = layout / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_GopBlockAfter100kRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(64);

void BM_GopShareOfTheAnalysisOf100kFrames(benchmark::State& state)
{
    const QString file = fixtures::generate("analysis-64x64-100k.mp4",
                                            {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25", "-frames:v", QString::number(kRows),
                                             "-c:v", "libx264", "-preset", "ultrafast", "-g", "250", "-pix_fmt", "yuv420p"});
    for (auto _ : state) {
        MediaPacketModel model;
        model.setUrl(file);
        model.setTrack(0);
        // Connected around the analysis' own handler, so the span covers it and the page.
        QElapsedTimer block;
        double longest = 0;
        double total = 0;
        int blocks = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] { block.start(); });
        GopAnalysis gop;
        gop.setModel(&model);
        GopAnalysisView page;
        page.setModel(&gop);
        page.resize(1200, 700);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] {
            const double ms = double(block.nsecsElapsed()) / 1e6;
            longest = std::max(longest, ms);
            total += ms;
            ++blocks;
        });
        QEventLoop loop;
        QObject::connect(&model, &MediaPacketModel::statusChanged, &loop, [&loop](MediaPacketModel::ParseStatus status) {
            if (status == MediaPacketModel::Parsed)
                loop.quit();
        });
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        page.show(); // starts the analysis
        if (model.status() != MediaPacketModel::Parsed)
            loop.exec();
        if (model.rowCount() != kRows || gop.totalFrames() != quint32(kRows)) {
            state.SkipWithError("analysis failed");
            break;
        }
        state.counters["blocks"] = blocks;
        state.counters["longest_block_ms"] = longest;
        state.counters["all_blocks_ms"] = total;
        state.counters["gop_lines"] = gop.rowCount();
    }
}
BENCHMARK(BM_GopShareOfTheAnalysisOf100kFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
