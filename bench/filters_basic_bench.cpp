// Exposure, flip, aspect ratio and crop on 1080p BGRA pictures, one thread, each next to
// libavfilter's equivalent fed the same pictures in-process (buffer → filter → buffersink,
// one filter thread, as a command-line filter chain runs it).
// Goals: exposure and the 4:3 resample no slower than libavfilter's; flip and crop, where
// libavfilter can move pointers instead of pixels, at most 3 ms per picture (libavfilter's
// figures shown for reference).
#include "filters/aspectratiofilter.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "filters/exposurefilter.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparameterenumt.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/fliprotatefilter.h"
#include "utils/picturedata.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstdio>
#include <random>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace {

// The "buffer" source in AvChain is declared at this size, so every picture fed to a chain must be
// exactly kWidth by kHeight BGRA.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Each benchmark cycles through these pictures in turn, index modulo kPictures.
constexpr int kPictures = 4;

// A few different pictures (gradients with noise), so no run works on one cached picture.
const std::vector<PictureData>& benchPictures()
{
    // Built once on first call; main calls benchPictures() before running, so the generation is
    // never inside a timed loop.
    static const std::vector<PictureData> pictures = [] {
        std::vector<PictureData> out;
        // A fixed seed gives the same pictures on every run, so figures compare across runs.
        std::mt19937 random(12345);
        for (int i = 0; i < kPictures; ++i) {
            PictureData p(kWidth, kHeight, AVRational{1, 1}, AV_PIX_FMT_BGRA);
            p.frame->pts = i;
            // Matches the time_base=1/25 declared for the libavfilter source.
            p.frame->time_base = AVRational{1, 25};
            for (int y = 0; y < kHeight; ++y) {
                uint8_t* row = p.frame->data[0] + y * p.frame->linesize[0];
                for (int x = 0; x < kWidth; ++x) {
                    const int noise = int(random() % 32);
                    row[x * 4 + 0] = uint8_t((x / 8 + noise + i * 10) & 0xff);
                    row[x * 4 + 1] = uint8_t((y / 4 + noise) & 0xff);
                    // The cast wraps to 8 bits: at x 1919, y 1079 with noise 31 the sum is 249 +
                    // 31 = 280, stored as 24.
                    row[x * 4 + 2] = uint8_t((x + y) / 12 + noise);
                    row[x * 4 + 3] = 255;
                }
            }
            p.frameNumber = i;
            out.push_back(std::move(p));
        }
        return out;
    }();
    return pictures;
}

// The output is kept alive through DoNotOptimize on its pixels; items processed lets the report
// show pictures per second.
void runFilter(benchmark::State& state, ImageFilter& filter)
{
    const std::vector<PictureData>& pictures = benchPictures();
    size_t i = 0;
    for (auto _ : state) {
        PictureData out = filter.process(pictures[i++ % pictures.size()]);
        benchmark::DoNotOptimize(out.frame->data[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

// One libavfilter chain from BGRA to BGRA.
class AvChain
{
public:
    explicit AvChain(const char* description)
    {
        graph = avfilter_graph_alloc();
        // One filter thread, to compare with the single-threaded filters on our side.
        graph->nb_threads = 1;
        char args[256];
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", kWidth, kHeight,
                      int(AV_PIX_FMT_BGRA));
        // Each later step is chained with && on ok, so a failure skips the rest; the graph and out
        // frame are still freed by the destructor.
        ok = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args, nullptr, graph) >= 0
             && avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0;
        const AVPixelFormat formats[] = {AV_PIX_FMT_BGRA, AV_PIX_FMT_NONE};
        // The sink accepts only BGRA, so both sides end in the same format.
        ok = ok && av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) >= 0;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        // The source's open output and the sink's open input, handed to the parser so the
        // description is linked between them.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        ok = ok && avfilter_graph_parse_ptr(graph, description, &inputs, &outputs, nullptr) >= 0
             && avfilter_graph_config(graph, nullptr) >= 0;
        // The parser updates these lists; whatever is left in them is freed here.
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        // One output frame, reused and unreferenced after every run.
        out = av_frame_alloc();
    }
    ~AvChain()
    {
        av_frame_free(&out);
        avfilter_graph_free(&graph);
    }

    // KEEP_REF makes the source take its own reference, so the shared bench picture stays intact
    // for the next iteration; false means the chain failed or held the picture back without giving
    // one out.
    bool run(const AVFrame* in)
    {
        if (av_buffersrc_add_frame_flags(source, const_cast<AVFrame*>(in), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return false;
        if (av_buffersink_get_frame(sink, out) < 0)
            return false;
        av_frame_unref(out);
        return true;
    }

    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    AVFrame* out = nullptr;
    bool ok = false;
};

void runAvChain(benchmark::State& state, const char* description)
{
    AvChain chain(description);
    if (!chain.ok) {
        state.SkipWithError("libavfilter chain could not be set up");
        return;
    }
    const std::vector<PictureData>& pictures = benchPictures();
    size_t i = 0;
    // The shared pictures' pts are overwritten in place with a counter, so each frame fed carries
    // a later timestamp than the last, although only four pictures repeat.
    int64_t pts = 0;
    for (auto _ : state) {
        AVFrame* f = pictures[i++ % pictures.size()].frame.get();
        f->pts = pts++;
        if (!chain.run(f)) {
            state.SkipWithError("libavfilter gave no frame");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

static void BM_Exposure(benchmark::State& state)
{
    ExposureFilter filter;
    // Same setting as the "exposure=exposure=1:black=0" chain.
    filter.exposureParam()->setValue(1.0f);
    runFilter(state, filter);
}
BENCHMARK(BM_Exposure)->Unit(benchmark::kMillisecond);

static void BM_Exposure_libavfilter(benchmark::State& state)
{
    runAvChain(state, "exposure=exposure=1:black=0");
}
BENCHMARK(BM_Exposure_libavfilter)->Unit(benchmark::kMillisecond);

static void BM_AspectResample43(benchmark::State& state)
{
    AspectRatioFilter filter;
    // 4:3 keeping the height of 1080 gives a width of 1080 × 4 / 3 = 1440, the size the
    // "scale=1440:1080" chain produces.
    filter.methodParam()->setTypedValue(AspectRatioFilter::METHOD_RESAMPLE);
    filter.ratioParam()->setTypedValue(AspectRatioFilter::RATIO_4_3);
    filter.preserveParam()->setTypedValue(AspectRatioFilter::PRESERVE_HEIGHT);
    runFilter(state, filter);
}
BENCHMARK(BM_AspectResample43)->Unit(benchmark::kMillisecond);

static void BM_AspectResample43_libavfilter(benchmark::State& state)
{
    runAvChain(state, "scale=1440:1080:flags=bilinear");
}
BENCHMARK(BM_AspectResample43_libavfilter)->Unit(benchmark::kMillisecond);

static void BM_FlipBoth(benchmark::State& state)
{
    FlipRotateFilter filter;
    filter.flipHzParam()->setValue(true);
    filter.flipVtParam()->setValue(true);
    runFilter(state, filter);
}
BENCHMARK(BM_FlipBoth)->Unit(benchmark::kMillisecond);

// Timed on its own, with no libavfilter counterpart.
static void BM_FlipHorizontal(benchmark::State& state)
{
    FlipRotateFilter filter;
    filter.flipHzParam()->setValue(true);
    runFilter(state, filter);
}
BENCHMARK(BM_FlipHorizontal)->Unit(benchmark::kMillisecond);

static void BM_FlipBoth_libavfilter(benchmark::State& state)
{
    runAvChain(state, "hflip,vflip");
}
BENCHMARK(BM_FlipBoth_libavfilter)->Unit(benchmark::kMillisecond);

static void BM_Crop(benchmark::State& state)
{
    CropFilter filter;
    // Half-pixel edges: x 100.5 to 1700.5 touches pixels 100 to 1700, which is 1601 columns, and y
    // 60.5 to 960.5 touches 901 rows, hence "crop=1601:901:100:60".
    filter.cropRectParam()->setValue(QRectF(100.5, 60.5, 1600, 900));
    runFilter(state, filter);
}
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond);

static void BM_Crop_libavfilter(benchmark::State& state)
{
    runAvChain(state, "crop=1601:901:100:60");
}
BENCHMARK(BM_Crop_libavfilter)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Keeps OpenCV work on our side to one thread as well.
    cv::setNumThreads(1);
    // Only errors are printed, so libavfilter's warnings stay out of the report.
    av_log_set_level(AV_LOG_ERROR);
    benchPictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
