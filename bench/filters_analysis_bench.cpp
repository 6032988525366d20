// The analysis filters on 1080p pictures, one picture per iteration, called from one thread
// (the filters' own parallel loops and graph threads as in the program). Goals per picture:
// levels RED <= 10 ms and LUMINANCE <= 15 ms with the histogram; frame info <= 3 ms; the
// macroblock overlay of a P picture in Prediction mode with every switch on <= 33 ms; the
// deinterlacer <= 15 ms and at most twice a bare "bwdif" graph on the same frames.
#include "decodesupport.h"
#include "filters/deinterlacefilter.h"
#include "filters/filtergraph.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/frameinfofilter.h"
#include "filters/levelfilter.h"
#include "filters/motionvectorfilter.h"
#include "fixtures.h"
#include "widgets/installembeddedfonts.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type >= QtCriticalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// The first frames of the 1080p clip, decoded once with their side data.
const std::vector<AVFramePtr>& clip()
{
    static const std::vector<AVFramePtr> frames =
        filtertest::decodeWithSideData(fixtures::path(fixtures::Media::Benchmark1080p), 24);
    return frames;
}

PictureData pictureOf(const AVFramePtr& frame)
{
    PictureData picture;
    picture.frame = frame;
    picture.source = frame;
    picture.frameNumber = 1;
    picture.pts = frame->pts;
    picture.duration = 40'000;
    return picture;
}

PictureData bgraPicture()
{
    PictureData picture(1920, 1080, {1, 1}, AV_PIX_FMT_BGRA);
    for (int y = 0; y < 1080; ++y) {
        uint8_t* row = picture.frame->data[0] + y * picture.frame->linesize[0];
        for (int x = 0; x < 1920; ++x) {
            row[4 * x] = uint8_t(x * 7 + y);
            row[4 * x + 1] = uint8_t(x ^ y);
            row[4 * x + 2] = uint8_t(y * 3 - x);
            row[4 * x + 3] = 255;
        }
    }
    picture.source = picture.frame;
    return picture;
}

void levels(benchmark::State& state, LevelFilter::HistMode mode)
{
    const PictureData in = bgraPicture();
    LevelFilter filter;
    filter.mode()->setValue(mode);
    filter.gamma()->setValue(1.7f);
    filter.white()->setValue(220);
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.process(in));
}

} // namespace

static void BM_LevelsRed1080p(benchmark::State& state)
{
    levels(state, LevelFilter::RED);
}
BENCHMARK(BM_LevelsRed1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_LevelsLuminance1080p(benchmark::State& state)
{
    levels(state, LevelFilter::LUMINANCE);
}
BENCHMARK(BM_LevelsLuminance1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FrameInfo1080p(benchmark::State& state)
{
    if (clip().empty()) {
        state.SkipWithError("no frames");
        return;
    }
    FrameInfoFilter filter(QStringLiteral("bench-1080p.mp4"));
    const PictureData in = pictureOf(clip().front());
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.process(in));
}
BENCHMARK(BM_FrameInfo1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_MacroblockPredictionPPicture1080p(benchmark::State& state)
{
    const AVFramePtr* p = nullptr;
    for (const AVFramePtr& frame : clip())
        if (frame->pict_type == AV_PICTURE_TYPE_P && av_frame_get_side_data(frame.get(), AV_FRAME_DATA_MOTION_VECTORS))
            p = &frame;
    if (!p) {
        state.SkipWithError("no P picture with vectors");
        return;
    }
    MotionVectorFilter filter;
    const PictureData in = pictureOf(*p);
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.process(in));
}
BENCHMARK(BM_MacroblockPredictionPPicture1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Deinterlace1080p(benchmark::State& state)
{
    if (clip().empty()) {
        state.SkipWithError("no frames");
        return;
    }
    DeinterlaceFilter filter;
    size_t i = 0;
    for (auto _ : state) {
        PictureData in = pictureOf(clip()[i++ % clip().size()]);
        benchmark::DoNotOptimize(filter.process(in));
    }
}
BENCHMARK(BM_Deinterlace1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames through a bare graph: the yardstick of the deinterlacer.
static void BM_BareBwdifGraph1080p(benchmark::State& state)
{
    if (clip().empty()) {
        state.SkipWithError("no frames");
        return;
    }
    FilterGraph graph("bwdif");
    graph.prepare(clip().front());
    if (!graph.build()) {
        state.SkipWithError("bwdif did not build");
        return;
    }
    size_t i = 0;
    int64_t pts = 0;
    for (auto _ : state) {
        AVFramePtr frame = clip()[i++ % clip().size()];
        frame->pts = pts++;
        benchmark::DoNotOptimize(graph.filter(frame));
    }
}
BENCHMARK(BM_BareBwdifGraph1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    if (!installEmbeddedFonts())
        fprintf(stderr, "embedded fonts not loaded\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
