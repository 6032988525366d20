// One full paint of the hex view as the Hex page shows a file: a 1920x1080 viewport of
// 16-byte lines, every byte value coloured white on transparent.
//   build/bench/bench_hexpaint
#include "hex/hexdocument.h"
#include "hex/hexwidget.h"
#include "hex/memorybuffer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

static void BM_HexPaintFullPage(benchmark::State& state)
{
    QByteArray bytes(1 << 20, 0);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 37 + (i >> 8));
    HexWidget view;
    view.setDocument(HexDocument::fromMemory<MemoryBuffer>(bytes, &view));
    view.setReadOnly(true);
    HexOptions options = view.options();
    options.headerColor = QColor(0xCE, 0xF5, 0x3A);
    for (int b = 0; b < 256; ++b)
        options.byteColors[uchar(b)] = HexColor{Qt::white, Qt::transparent};
    view.setOptions(options);
    view.resize(1920, 1080);
    view.show(); // lays out the viewport (offscreen by default)
    QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int lines = 0;
    for (auto _ : state) {
        QPainter painter(&target);
        view.paint(&painter);
        lines = int(view.visibleLines(false));
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_HexPaintFullPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
