#include "filters/levelfilter.h"

#include "filters/filterparameterenumt.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/levelsmath.h"

#include <QMutex>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
}

class LevelFilterPrivate
{
public:
    explicit LevelFilterPrivate(LevelFilter* owner)
        : q(owner)
        , mode(u"Channel", LevelFilter::LUMINANCE,
               {{LevelFilter::LUMINANCE, QStringLiteral("RGB")},
                {LevelFilter::RED, QStringLiteral("R")},
                {LevelFilter::GREEN, QStringLiteral("G")},
                {LevelFilter::BLUE, QStringLiteral("B")}})
        , black(u"black", 0, 0, 255)
        , gamma(u"gamma", 1.0f, 0.1f, 10.0f, 0.1f)
        , white(u"white", 255, 0, 255)
    {
        gamma.logScale = 1;
        lut = levelsmath::levelsTable(0, 255, 1.0);
        histogram.fill(0);
    }

    // Applies the table to src into dst (both BGRA, same size) and counts the source's levels
    // of the same channel; the caller holds mutex.
    void applyLocked(const AVFrame* src, AVFrame* dst, LevelFilter::HistMode mode);

    mutable QMutex mutex; // guards lut, scale, histogram and histogramMax
    LevelFilter* const q;
    FilterParameterEnumT<LevelFilter::HistMode> mode;
    FilterParameterIntRange black;
    FilterParameterFloatRange gamma;
    FilterParameterIntRange white;
    std::array<int32_t, 256> histogram{};
    int32_t histogramMax = 1;
    levelsmath::Table lut{};
    // The luminance form of the table, rebuilt with it when first needed.
    std::unique_ptr<levelsmath::ScaleTable> scale;
    bool scaleStale = true;
};

namespace {

// Constant-initialised, so it exists before any thread could take it.
std::mutex levelsHandOver;

// One stripe of rows: the table applied and the source's levels counted. Each stripe counts
// on its own and adds its counts once: the same totals as counting every pixel into shared
// counters, without the contention.
//
// The image library hands stripes to its workers through atomics inside its own code, which
// no thread checker sees; every stripe therefore takes the hand-over mutex first (released by the
// caller once all was set up) and `countsMutex` last (taken by the caller before it reads the
// counts and the picture), so the order of reads and writes is in plain sight.
class LevelsStripes : public cv::ParallelLoopBody
{
public:
    LevelsStripes(const AVFrame* src, AVFrame* dst, int channel, const levelsmath::Table& table,
                  const levelsmath::ScaleTable* scale)
        : m_src(src)
        , m_dst(dst)
        , m_channel(channel)
        , m_table(table)
        , m_scale(scale)
    {
    }

    void operator()(const cv::Range& rows) const override
    {
        { std::lock_guard handOver(levelsHandOver); }
        std::array<int64_t, 256> local{};
        const int width = m_src->width;
        for (int y = rows.start; y < rows.end; ++y) {
            const uint8_t* s = m_src->data[0] + ptrdiff_t(y) * m_src->linesize[0];
            uint8_t* o = m_dst->data[0] + ptrdiff_t(y) * m_dst->linesize[0];
            if (m_channel >= 0) {
                std::memcpy(o, s, size_t(width) * 4);
                for (int x = 0; x < width; ++x) {
                    const uint8_t v = s[4 * x + m_channel];
                    ++local[v];
                    o[4 * x + m_channel] = m_table[v];
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    const uint8_t b = s[4 * x];
                    const uint8_t g = s[4 * x + 1];
                    const uint8_t r = s[4 * x + 2];
                    const int level = levelsmath::luminance(r, g, b);
                    ++local[size_t(level)];
                    const std::array<uint8_t, 256>& row = (*m_scale)[size_t(level)];
                    o[4 * x] = row[b];
                    o[4 * x + 1] = row[g];
                    o[4 * x + 2] = row[r];
                    o[4 * x + 3] = s[4 * x + 3];
                }
            }
        }
        std::lock_guard lock(m_countsMutex);
        for (size_t i = 0; i < local.size(); ++i)
            m_counts[i] += local[i];
    }

    // Caller's thread, after the loop.
    std::array<int64_t, 256> counts() const
    {
        std::lock_guard lock(m_countsMutex);
        return m_counts;
    }
    void release() const { std::lock_guard handOver(levelsHandOver); }

private:
    const AVFrame* const m_src;
    AVFrame* const m_dst;
    const int m_channel; // B, G, R, A byte index; -1: brightness
    const levelsmath::Table& m_table;
    const levelsmath::ScaleTable* const m_scale;
    mutable std::mutex m_countsMutex;          // guards m_counts
    mutable std::array<int64_t, 256> m_counts{};
};

} // namespace

void LevelFilterPrivate::applyLocked(const AVFrame* src, AVFrame* dst, LevelFilter::HistMode mode)
{
    const int channel = mode == LevelFilter::RED ? 2 : mode == LevelFilter::GREEN ? 1 : mode == LevelFilter::BLUE ? 0 : -1;
    if (channel < 0 && scaleStale) {
        if (!scale)
            scale = std::make_unique<levelsmath::ScaleTable>();
        levelsmath::luminanceScaleTable(lut, *scale);
        scaleStale = false;
    }
    // On the heap: a fresh allocation carries no trace of earlier stripes run on this stack.
    const auto stripes = std::make_unique<const LevelsStripes>(src, dst, channel, lut, scale.get());
    stripes->release();
    cv::parallel_for_(cv::Range(0, src->height), *stripes);
    const std::array<int64_t, 256> counts = stripes->counts();
    int32_t largest = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        histogram[i] = int32_t(std::min<int64_t>(counts[i], INT32_MAX));
        largest = std::max(largest, histogram[i]);
    }
    histogramMax = std::max(largest, 1); // an empty picture divides by 1, not 0
}

LevelFilter::LevelFilter(QObject* parent)
    : ImageFilter(u"Levels", LEVEL, parent)
    , d(std::make_unique<LevelFilterPrivate>(this))
{
    connect(&d->gamma, &FilterParameterFloatRange::valueChanged, this, &LevelFilter::onParamChanged);
    // The two bounds never cross: the one pushed past the other drags it along.
    connect(&d->black, &FilterParameterIntRange::valueChanged, this, [this](int b) {
        if (b >= d->white.value())
            d->white.setValue(b);
        onParamChanged();
    });
    connect(&d->white, &FilterParameterIntRange::valueChanged, this, [this](int w) {
        if (d->black.value() >= w)
            d->black.setValue(w);
        onParamChanged();
    });
    onParamChanged();
}

LevelFilter::~LevelFilter() = default;

FilterParameterEnum* LevelFilter::mode() const
{
    return &d->mode;
}

FilterParameterIntRange* LevelFilter::black() const
{
    return &d->black;
}

FilterParameterFloatRange* LevelFilter::gamma() const
{
    return &d->gamma;
}

FilterParameterIntRange* LevelFilter::white() const
{
    return &d->white;
}

float LevelFilter::histogramAt(int bin) const
{
    if (bin < 0 || bin > 255)
        return 0.0f;
    QMutexLocker lock(&d->mutex);
    return float(d->histogram[size_t(bin)]) / float(d->histogramMax);
}

uint8_t LevelFilter::lutAt(int level) const
{
    if (level < 0 || level > 255)
        return 0;
    QMutexLocker lock(&d->mutex);
    return d->lut[size_t(level)];
}

void LevelFilter::onParamChanged()
{
    const double gamma = d->gamma.value();
    const int black = d->black.value();
    const int white = d->white.value();
    const levelsmath::Table table = levelsmath::levelsTable(black, white, gamma);
    QMutexLocker lock(&d->mutex);
    d->lut = table;
    d->scaleStale = true;
}

QList<FilterParameter*> LevelFilter::parameters() const
{
    return {&d->mode, &d->black, &d->gamma, &d->white};
}

PictureData LevelFilter::process(const PictureData& in)
{
    if (!in.frame)
        throw std::invalid_argument("levels: picture without a frame");
    const AVFrame* src = in.frame.get();
    if (src->format != AV_PIX_FMT_BGRA)
        throw std::invalid_argument("levels: picture is not BGRA");
    // Every pixel is written, so the output starts as a new picture rather than a copy.
    PictureData out(src->width, src->height, src->sample_aspect_ratio, AV_PIX_FMT_BGRA);
    if (av_frame_copy_props(out.frame.get(), src) < 0)
        throw std::bad_alloc();
    out.copyFrameInfo(in);
    out.overlay = in.overlay;

    LevelFilter::HistMode mode = d->mode.typedValue();
    if (mode != RED && mode != GREEN && mode != BLUE)
        mode = LUMINANCE; // a value no option names, from a session file
    {
        QMutexLocker lock(&d->mutex);
        d->applyLocked(src, out.frame.get(), mode);
    }
    // Emitted after the lock: a receiver on this thread may read the histogram at once.
    emit histogramUpdated();
    return out;
}

ImageFilter::KeyedParameters LevelFilter::jsonParameters() const
{
    return {{"mode", &d->mode}, {"black", &d->black}, {"gamma", &d->gamma}, {"white", &d->white}};
}
