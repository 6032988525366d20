// The geometry filters on one thread over 1080p BGRA pictures, each next to libavfilter's
// equivalent on the same pictures (a graph of one filter thread, bilinear on both sides).
// Goals, as the ratio of our time to libavfilter's: perspective (angle 5, shiftV 0.2) against
// "perspective" with the same corners at most 0.5; rotate 30° against "rotate" with the same
// output size at most 0.75; resize to 960 × 540 against "scale" at most 1.0. One full fit of
// the perspective at most 20 ms.
#include "filters/filterparameterfloatrange.h"
#include "filters/perspectivegeometry.h"
#include "filters/perspectiverotation.h"
#include "filters/perspectiverotationquadparameter.h"
#include "filters/resizefilter.h"
#include "filters/resizefiltersizeparam.h"
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "utils/ffmpegholders.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>

#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A 1080p BGRA picture with detail everywhere, so no side can skip work.
PictureData benchPicture()
{
    PictureData p(kWidth, kHeight, {1, 1}, AV_PIX_FMT_BGRA);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = p.frame->data[0] + y * p.frame->linesize[0];
        for (int x = 0; x < kWidth; ++x) {
            row[4 * x] = uint8_t(x * 3 + y);
            row[4 * x + 1] = uint8_t(y * 5 - x);
            row[4 * x + 2] = uint8_t((x ^ y) * 7);
            row[4 * x + 3] = 255;
        }
    }
    p.source = p.frame;
    return p;
}

// The same picture in another pixel format, for libavfilter filters that take no BGRA (the
// conversion is made once, outside the timing).
AVFramePtr convertedPicture(const PictureData& picture, AVPixelFormat format)
{
    AVFramePtr out;
    AVFrame* f = out.allocate();
    f->width = kWidth;
    f->height = kHeight;
    f->format = format;
    f->sample_aspect_ratio = {1, 1};
    if (av_frame_get_buffer(f, 0) < 0)
        return {};
    SwsContextPtr sws(sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, format, SWS_POINT, nullptr,
                                     nullptr, nullptr));
    if (!sws)
        return {};
    sws_scale(sws.get(), picture.frame->data, picture.frame->linesize, 0, kHeight, f->data, f->linesize);
    return out;
}

// "buffer" -> the described filter -> "buffersink", one filter thread.
class LavfiChain
{
public:
    bool build(const AVFrame* like, const std::string& description)
    {
        m_graph.reset(avfilter_graph_alloc());
        if (!m_graph)
            return false;
        m_graph->nb_threads = 1;
        char args[256];
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", like->width,
                      like->height, like->format);
        if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                         m_graph.get())
                < 0
            || avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                            m_graph.get())
                   < 0)
            return false;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        const int parsed = avfilter_graph_parse_ptr(m_graph.get(), description.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return parsed >= 0 && avfilter_graph_config(m_graph.get(), nullptr) >= 0;
    }

    // One picture through; the result is dropped at once, as our side drops its own.
    bool run(const AVFrame* input, int64_t pts)
    {
        AVFramePtr in;
        in.allocate();
        if (av_frame_ref(in.get(), input) < 0)
            return false;
        in->pts = pts;
        if (av_buffersrc_add_frame(m_source, in.get()) < 0)
            return false;
        AVFramePtr out;
        out.allocate();
        const int got = av_buffersink_get_frame(m_sink, out.get());
        if (got >= 0) {
            m_lastWidth = out->width;
            m_lastHeight = out->height;
        }
        return got >= 0;
    }

    int lastWidth() const { return m_lastWidth; }
    int lastHeight() const { return m_lastHeight; }

private:
    AVFilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr; // belongs to m_graph
    AVFilterContext* m_sink = nullptr;   // belongs to m_graph
    int m_lastWidth = 0;
    int m_lastHeight = 0;
};

void runLavfi(benchmark::State& state, const AVFrame* input, const std::string& description)
{
    LavfiChain chain;
    if (!input || !chain.build(input, description)) {
        state.SkipWithError("libavfilter graph failed");
        return;
    }
    int64_t pts = 0;
    for (auto _ : state) {
        if (!chain.run(input, pts++)) {
            state.SkipWithError("libavfilter gave no picture");
            return;
        }
    }
    state.counters["out_w"] = chain.lastWidth();
    state.counters["out_h"] = chain.lastHeight();
}

void runOurs(benchmark::State& state, ImageFilter& filter)
{
    const PictureData in = benchPicture();
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        const PictureData out = filter.process(in);
        width = out.frame->width;
        height = out.frame->height;
        benchmark::DoNotOptimize(out.frame->data[0]);
    }
    state.counters["out_w"] = width;
    state.counters["out_h"] = height;
}

constexpr float kPerspectiveAngle = 5.0f;
constexpr float kPerspectiveShiftV = 0.2f;

void BM_Perspective_Ours(benchmark::State& state)
{
    PerspectiveRotation filter;
    filter.angleParam()->setValue(kPerspectiveAngle);
    filter.shiftVParam()->setValue(kPerspectiveShiftV);
    runOurs(state, filter);
}

void BM_Perspective_Lavfi(benchmark::State& state)
{
    // Where our homography sends the corners: the same warp, told as "send the source's
    // corners there".
    const cv::Matx33d h = perspectivegeometry::buildHomography(kWidth, kHeight, kPerspectiveAngle, kPerspectiveShiftV, 0);
    const QPointF tl = perspectivegeometry::mapPoint(h, {0, 0});
    const QPointF tr = perspectivegeometry::mapPoint(h, {kWidth, 0});
    const QPointF bl = perspectivegeometry::mapPoint(h, {0, kHeight});
    const QPointF br = perspectivegeometry::mapPoint(h, {kWidth, kHeight});
    const QString description =
        QStringLiteral("perspective=x0=%1:y0=%2:x1=%3:y1=%4:x2=%5:y2=%6:x3=%7:y3=%8:interpolation=linear:sense=destination")
            .arg(tl.x()).arg(tl.y()).arg(tr.x()).arg(tr.y()).arg(bl.x()).arg(bl.y()).arg(br.x()).arg(br.y());
    // "perspective" takes planar formats only: its own four-channel one, made once.
    const AVFramePtr planar = convertedPicture(benchPicture(), AV_PIX_FMT_GBRAP);
    runLavfi(state, planar.get(), description.toStdString());
}

void BM_Rotate30_Ours(benchmark::State& state)
{
    RotateFilter filter;
    filter.angleParam()->setValue(30);
    runOurs(state, filter);
}

void BM_Rotate30_Lavfi(benchmark::State& state)
{
    const QSize size = RotateFilter::outputSize({kWidth, kHeight}, 30);
    const PictureData in = benchPicture();
    runLavfi(state, in.frame.get(),
             QStringLiteral("rotate=a=30*PI/180:ow=%1:oh=%2:c=black@0:bilinear=1").arg(size.width()).arg(size.height()).toStdString());
}

void BM_Resize960_Ours(benchmark::State& state)
{
    ResizeFilter filter;
    filter.sizeParam()->setWidth(960);
    filter.sizeParam()->setHeight(540);
    runOurs(state, filter);
}

void BM_Resize960_Lavfi(benchmark::State& state)
{
    const PictureData in = benchPicture();
    runLavfi(state, in.frame.get(), "scale=w=960:h=540:flags=bilinear");
}

void BM_PerspectiveFit(benchmark::State& state)
{
    PerspectiveRotation filter;
    filter.process(benchPicture());
    // An 800 × 500 rectangle turned 10° clockwise and narrowed at the top.
    const double a = 10 * 3.141592653589793 / 180.0;
    QPolygonF guide;
    for (QPointF c : {QPointF(-350, -250), QPointF(350, -250), QPointF(400, 250), QPointF(-400, 250)})
        guide << QPointF(960 + c.x() * std::cos(a) - c.y() * std::sin(a), 540 + c.x() * std::sin(a) + c.y() * std::cos(a));
    filter.perspectiveEditParam()->setValue(guide);
    for (auto _ : state)
        filter.solvePerspective(PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_V
                                | PerspectiveRotation::FIT_SHIFT_H);
    state.counters["angle"] = filter.angleParam()->value();
    state.counters["shiftV"] = filter.shiftVParam()->value();
}

} // namespace

BENCHMARK(BM_Perspective_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Perspective_Lavfi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Rotate30_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Rotate30_Lavfi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Resize960_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Resize960_Lavfi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PerspectiveFit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The fit logs its solution at debug level on every run.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // One thread on our side too: OpenCV would spread its warps over its own pool.
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
