// The frame path of the OpenGL video surface: a new 1080p or 4K BGRA frame handed over, its
// texture uploaded and the quad drawn and shown, on an X display (without one the program
// runs itself again under xvfb-run). Each iteration alternates between two frames, so every iteration uploads.
#include "view/glvideowidget.h"
#include "view/videosurfacefactory.h"

#include "rerununderxvfb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QTest>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Frame {
    std::vector<uint8_t> bytes;
    QImage image;
};

// A BGRA frame with FFmpeg-like padded lines (aligned to 64 bytes), filled with a gradient.
Frame makeFrame(int width, int height, uint8_t seed)
{
    Frame f;
    const int stride = (width * 4 + 63) / 64 * 64;
    f.bytes.resize(size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = f.bytes.data() + size_t(y) * stride + size_t(x) * 4;
            p[0] = uint8_t(x + seed);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        }
    f.image = QImage(f.bytes.data(), width, height, stride, QImage::Format_ARGB32);
    return f;
}

void BM_GLUploadAndDraw(benchmark::State& state)
{
    if (preferredVideoSurfaceKind() != VideoSurfaceKind::OpenGL) {
        state.SkipWithError("no OpenGL on this platform (run under Xvfb with QT_QPA_PLATFORM=xcb)");
        return;
    }
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const Frame frames[2] = {makeFrame(width, height, 0), makeFrame(width, height, 99)};
    GLVideoWidget widget;
    widget.resize(1280, 720);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 5000)) {
        state.SkipWithError("window not exposed");
        return;
    }
    int i = 0;
    const int uploadsBefore = widget.textureUploads();
    for (auto _ : state) {
        const int uploads = widget.textureUploads();
        widget.setFrameImage(frames[i++ & 1].image);
        // The repaint runs from the event loop: upload, draw, compose and flush to the window.
        for (int spins = 0; widget.textureUploads() == uploads && spins < 100000; ++spins)
            QCoreApplication::processEvents();
        widget.makeCurrent();
        widget.context()->functions()->glFinish(); // count the GPU's work, not just its queueing
        widget.doneCurrent();
    }
    state.counters["uploads/frame"] = double(widget.textureUploads() - uploadsBefore) / double(state.iterations());
}

BENCHMARK(BM_GLUploadAndDraw)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    rerunUnderXvfbWhenHeadless(argc, argv);
    // Measure the work, not the wait for the display's refresh.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
