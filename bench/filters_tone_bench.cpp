// Sharpen, threshold and tone on 1080p pictures against what they stand beside: libavfilter's
// "lutrgb" with the same formula, the bare "cas" graph and the bare image-library calls. One
// thread throughout (the image library's and libavfilter's), the same pictures for both sides.
// Goals, as ratios of time per picture: threshold <= 1.0, tone <= 1.5, unsharp mask <= 1.2,
// cas <= 1.1. The ratios are printed after the runs.
#include "fixtures.h"
#include "filters/filtergraph.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/sharpenfilter.h"
#include "filters/thresholdfilter.h"
#include "filters/tonefilter.h"
#include "utils/ffmpegholders.h"
#include "utils/opencvhelpers.h"

#include <QCoreApplication>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

namespace {

// Qt message handler installed around the runs. Debug and warning messages are dropped; any type
// whose enum value is at or above QtCriticalMsg, which includes QtInfoMsg, is printed to stderr.
void dropMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type >= QtCriticalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Two parallel lists: bgra[k] is yuv[k] converted, so both sides of a comparison run over the same
// four pictures.
struct Pictures {
    std::vector<PictureData> yuv;
    std::vector<PictureData> bgra;
};

// Four decoded pictures of the 1080p clip, a second apart, and their BGRA conversions.
Pictures& pictures()
{
    // A static local initialised by the lambda on the first call only. If decoding fails, the
    // empty result is kept and never retried.
    static Pictures p = [] {
        Pictures out;
        AVFormatInputPtr input = openInput(fixtures::path(fixtures::Media::Benchmark1080p)); // stream info read
        // An unopened clip leaves both lists empty, so havePictures then skips every benchmark.
        if (!input)
            return out;
        AVStream* stream = input->streams[0];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContextPtr decoder(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(decoder.get(), stream->codecpar);
        // One decoding thread, matching the single-thread rule for the timed code.
        decoder->thread_count = 1;
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
            return out;
        AVPacketPtr packet(av_packet_alloc());
        int decoded = 0;
        // Reads until four pictures are kept or av_read_frame reports end of file or an error.
        // Packets of other streams are only unreferenced.
        while (out.yuv.size() < 4 && av_read_frame(input.get(), packet.get()) >= 0) {
            if (packet->stream_index == 0 && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
                // Takes every frame the decoder has ready; a negative return (more input needed)
                // ends the inner loop.
                for (;;) {
                    AVFramePtr frame;
                    frame.allocate();
                    if (avcodec_receive_frame(decoder.get(), frame.get()) < 0)
                        break;
                    frame->time_base = stream->time_base;
                    // The count is tested before it is incremented, so frames 0, 25, 50 and 75 are
                    // kept.
                    if (decoded++ % 25 == 0) {
                        PictureData picture;
                        picture.frame = std::move(frame);
                        // decoded was already incremented, so the kept frame numbers are 0, 25, 50
                        // and 75.
                        picture.frameNumber = decoded - 1;
                        out.yuv.push_back(std::move(picture));
                    }
                }
            }
            // The packet must be released before av_read_frame fills it again.
            av_packet_unref(packet.get());
        }
        for (const PictureData& yuv : out.yuv) {
            const AVFrame* s = yuv.frame.get();
            PictureData bgra(s->width, s->height, s->sample_aspect_ratio, AV_PIX_FMT_BGRA);
            // Input and output have the same size, so the context only converts the pixel format.
            // A new context is made for each picture.
            SwsContextPtr scaler(sws_getContext(s->width, s->height, AVPixelFormat(s->format), s->width, s->height,
                                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            // One slice from row 0 to the full height converts the whole picture at once.
            sws_scale(scaler.get(), s->data, s->linesize, 0, s->height, bgra.frame->data, bgra.frame->linesize);
            bgra.frame->time_base = s->time_base;
            out.bgra.push_back(std::move(bgra));
        }
        return out;
    }();
    return p;
}

// Every benchmark needs all four pictures. A skipped run is marked as an error, so RatioReporter
// ignores it and its goal row is not printed.
bool havePictures(benchmark::State& state)
{
    if (pictures().yuv.size() == 4)
        return true;
    state.SkipWithError("the 1080p clip could not be decoded");
    return false;
}

// Runs a graph built once over the pictures, as the filters' own graphs run between rebuilds.
void runGraph(benchmark::State& state, const std::vector<PictureData>& in, FilterGraph& graph)
{
    // The graph is configured from the first picture only. This works because all pictures share
    // one size and format.
    graph.prepare(in.front().frame);
    if (!graph.build()) {
        state.SkipWithError("graph did not build");
        return;
    }
    size_t i = 0;
    // The index cycles 0, 1, 2, 3, 0, … so each iteration filters the next picture.
    for (auto _ : state) {
        AVFramePtr out = graph.filter(in[i++ % in.size()].frame);
        benchmark::DoNotOptimize(out.get());
    }
}

// Same cycling as runGraph, but each iteration goes through the filter's own process call.
void runFilter(benchmark::State& state, const std::vector<PictureData>& in, ImageFilter& filter)
{
    size_t i = 0;
    for (auto _ : state) {
        PictureData out = filter.process(in[i++ % in.size()]);
        benchmark::DoNotOptimize(out.frame.get());
    }
}

// The same expression for every channel, alpha included, as the filters treat alpha.
void setLut(FilterGraph& graph, const QString& expression)
{
    // With the same expression on all four channels, lutrgb does the same work as a filter that
    // also maps alpha.
    for (const char* channel : {"r", "g", "b", "a"})
        graph.setOption(QString::fromLatin1(channel), expression);
}

} // namespace

static void BM_ThresholdFilter(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    ThresholdFilter filter;
    // 128 matches the gt(val,128) cut in BM_ThresholdLutrgb.
    filter.thresholdParam()->setValue(128);
    runFilter(state, pictures().bgra, filter);
}

static void BM_ThresholdLutrgb(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    FilterGraph graph("lutrgb");
    setLut(graph, QStringLiteral("if(gt(val,128),255,0)"));
    runGraph(state, pictures().bgra, graph);
}

static void BM_ToneFilter(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    ToneFilter filter;
    filter.gammaParam()->setValue(0.5f);
    filter.contrastParam()->setValue(1.2f);
    filter.brightnessParam()->setValue(10.0f);
    runFilter(state, pictures().bgra, filter);
}

static void BM_ToneLutrgb(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    FilterGraph graph("lutrgb");
    // Mirrors the tone settings: contrast 1.2 and brightness 10, clipped to 0..255, then gamma 0.5
    // as an exponent. For val 100: 100*1.2+10 = 130, 130/255 ≈ 0.510, sqrt ≈ 0.714, times 255 ≈
    // 182.
    setLut(graph, QStringLiteral("255*pow(clip(round(val*1.2+10),0,255)/255,0.5)"));
    runGraph(state, pictures().bgra, graph);
}

static void BM_SharpenMaskFilter(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    SharpenFilter filter;
    filter.filterTypeParam()->setValue(SharpenFilter::Mask);
    filter.maskSizeParam()->setValue(5.0f);
    filter.maskStrengthParam()->setValue(0.5f);
    // Sharpening runs on the YUV pictures, unlike threshold and tone, which run on BGRA.
    runFilter(state, pictures().yuv, filter);
}

static void BM_SharpenMaskOpenCV(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    const std::vector<PictureData>& in = pictures().yuv;
    cv::Mat blurred;
    // Single-channel 8-bit output the size of the picture, allocated once outside the timed loop.
    cv::Mat out(in.front().frame->height, in.front().frame->width, CV_8UC1);
    size_t i = 0;
    for (auto _ : state) {
        // Uses data plane 0 of the YUV picture, which is luma. Only that plane is sharpened on
        // this side.
        const cv::Mat luma = toCvMat(in[i++ % in.size()].frame, 0);
        // Size(0,0) lets OpenCV derive the kernel size from the sigma of 5.0 in both directions.
        cv::GaussianBlur(luma, blurred, cv::Size(0, 0), 5.0, 5.0);
        // 1.5*luma - 0.5*blurred equals luma + 0.5*(luma - blurred), an unsharp mask of strength
        // 0.5. Luma 100 with blur 80 gives 150 - 40 = 110, saturated to 0..255.
        cv::addWeighted(luma, 1.5, blurred, -0.5, 0.0, out);
        benchmark::DoNotOptimize(out.data);
    }
}

static void BM_SharpenCasFilter(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    SharpenFilter filter;
    // Only the cas strength is set; the filter type is whatever SharpenFilter starts with.
    filter.casStrengthParam()->setValue(0.5f);
    runFilter(state, pictures().yuv, filter);
}

static void BM_SharpenCasGraph(benchmark::State& state)
{
    if (!havePictures(state))
        return;
    FilterGraph graph("cas");
    graph.setOption(QStringLiteral("strength"), 0.5);
    runGraph(state, pictures().yuv, graph);
}

// Results are reported in milliseconds, so cpuTime and the closing table are in ms. Each benchmark
// runs for at least two seconds.
BENCHMARK(BM_ThresholdFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ThresholdLutrgb)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ToneFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ToneLutrgb)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SharpenMaskFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SharpenMaskOpenCV)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SharpenCasFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SharpenCasGraph)->Unit(benchmark::kMillisecond)->MinTime(2.0);

namespace {

// Keeps each run's time per picture for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Keyed by the benchmark name up to its first '/'. If a name is reported more than once, the
    // later entry replaces the earlier one.
    std::map<std::string, double> cpuTime;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            // "BM_ToneFilter/min_time:2.000" is stored as "BM_ToneFilter", the key the goal table
            // looks up. The value is CPU time per iteration in the run's unit.
            cpuTime[name.substr(0, name.find('/'))] = run.GetAdjustedCPUTime(); // without "/min_time:…"
        }
        // Passes the runs on so the usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    cv::setNumThreads(1);
    av_cpu_force_count(1); // libavfilter sizes its slice threads by the processor count
    // The earlier handler is kept and restored once the runs are over.
    QtMessageHandler previous = qInstallMessageHandler(dropMessages);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qInstallMessageHandler(previous);

    struct Goal {
        const char* name;
        const char* ours;
        const char* theirs;
        double limit;
    };
    const Goal goals[] = {
        {"threshold vs lutrgb", "BM_ThresholdFilter", "BM_ThresholdLutrgb", 1.0},
        {"tone vs lutrgb", "BM_ToneFilter", "BM_ToneLutrgb", 1.5},
        {"unsharp mask vs OpenCV", "BM_SharpenMaskFilter", "BM_SharpenMaskOpenCV", 1.2},
        {"cas vs bare graph", "BM_SharpenCasFilter", "BM_SharpenCasGraph", 1.1},
    };
    printf("\n%-26s %10s %10s %8s %6s\n", "ratio (time per picture)", "ours ms", "ref ms", "ratio", "goal");
    bool met = true;
    for (const Goal& g : goals) {
        const auto ours = reporter.cpuTime.find(g.ours);
        const auto theirs = reporter.cpuTime.find(g.theirs);
        // A goal whose pair lacks a result is not printed and does not change met.
        if (ours == reporter.cpuTime.end() || theirs == reporter.cpuTime.end())
            continue;
        // For example, ours 3.0 ms against theirs 2.5 ms gives 1.2. That meets the tone goal of
        // 1.5 but misses the unsharp goal of 1.2 only if above it.
        const double ratio = ours->second / theirs->second;
        met = met && ratio <= g.limit;
        printf("%-26s %10.3f %10.3f %8.3f %6.2f %s\n", g.name, ours->second, theirs->second, ratio, g.limit,
               ratio <= g.limit ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    // Exits with 1 if any printed goal was missed, and 0 otherwise, including when no pair could
    // be compared.
    return met ? 0 : 1;
}
