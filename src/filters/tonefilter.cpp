#include "filters/tonefilter.h"

#include "filters/filterparameterfloatrange.h"
#include "filters/outputframepool.h"
#include "utils/opencvhelpers.h"

#include <QMutex>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

class ToneFilterPrivate
{
public:
    FilterParameterFloatRange brightness{ToneFilter::tr("Brightness"), 0.0f, -100.0f, 100.0f, 0.1f};
    FilterParameterFloatRange contrast{ToneFilter::tr("Contrast"), 1.0f, 0.0f, 3.0f, 0.1f};
    FilterParameterFloatRange gamma{ToneFilter::tr("Gamma"), 1.0f, 0.1f, 3.0f, 0.01f};

    QMutex mutex;             // guards waiting and pending
    bool waiting = true;      // pending holds a curve that processing has not taken yet
    ToneFilter::Table pending{}; // the latest curve
    ToneFilter::Table active{};  // the curve in use; processing thread only
    OutputFramePool output;      // processing thread only
};

namespace {

// Past these the float arithmetic of the scaling no longer resolves whole units; every byte
// is saturated long before.
constexpr float kContrastLimit = 65536.0f;
constexpr float kBrightnessLimit = 16777216.0f;

float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

ToneFilter::ToneFilter(QObject* parent)
    : ImageFilter(u"Tone", TONE, parent)
    , d(std::make_unique<ToneFilterPrivate>())
{
    d->gamma.logScale = 1;
    d->pending = gammaCurve(d->gamma.value());
    // The filter as receiver: a change made on another thread is computed on the filter's own.
    connect(&d->gamma, &FilterParameterFloatRange::valueChanged, this, &ToneFilter::updateCurve);
}

ToneFilter::~ToneFilter() = default;

FilterParameterFloatRange* ToneFilter::brightnessParam()
{
    return &d->brightness;
}

FilterParameterFloatRange* ToneFilter::contrastParam()
{
    return &d->contrast;
}

FilterParameterFloatRange* ToneFilter::gammaParam()
{
    return &d->gamma;
}

QList<FilterParameter*> ToneFilter::parameters() const
{
    return {&d->brightness, &d->contrast, &d->gamma};
}

ImageFilter::KeyedParameters ToneFilter::jsonParameters() const
{
    return {{"brightness", &d->brightness}, {"contrast", &d->contrast}, {"gamma", &d->gamma}};
}

ToneFilter::Table ToneFilter::gammaCurve(float gamma)
{
    const double g = finiteOr(gamma, 1.0f);
    Table table{};
    for (int i = 0; i < 256; ++i) {
        // Kept to 0..255 before it becomes an integer: a gamma of 0 or below sends 0 to 1 or
        // infinity.
        const double v = std::pow(i / 255.0, g) * 255.0;
        table[size_t(i)] = uint8_t(std::nearbyint(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 255.0)));
    }
    return table;
}

ToneFilter::Table ToneFilter::composedTable(const Table& curve, float brightness, float contrast)
{
    const float b = std::clamp(finiteOr(brightness, 0.0f), -kBrightnessLimit, kBrightnessLimit);
    const float c = std::clamp(finiteOr(contrast, 1.0f), -kContrastLimit, kContrastLimit);
    Table ramp{};
    std::iota(ramp.begin(), ramp.end(), uint8_t(0));
    Table scaled{};
    cv::Mat scaledView(1, 256, CV_8UC1, scaled.data());
    // The very conversion a whole picture would go through, so each byte scales alike.
    cv::Mat(1, 256, CV_8UC1, ramp.data()).convertTo(scaledView, CV_8U, c, b);
    Table composed{};
    for (size_t i = 0; i < 256; ++i)
        composed[i] = curve[scaled[i]];
    return composed;
}

void ToneFilter::updateCurve()
{
    const Table curve = gammaCurve(d->gamma.value());
    QMutexLocker lock(&d->mutex);
    d->pending = curve;
    d->waiting = true;
}

PictureData ToneFilter::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    if (!src)
        throw std::runtime_error("tone without a frame");
    if (src->format != AV_PIX_FMT_BGRA)
        throw std::runtime_error("Unsupported AVPixelFormat");

    PictureData out;
    out.frame = d->output.frameLike(src);
    {
        QMutexLocker lock(&d->mutex);
        if (d->waiting) {
            d->active = d->pending;
            d->waiting = false;
        }
    }
    // Scaling and curve in one lookup pass: the same bytes as scaling the picture first.
    Table composed = composedTable(d->active, d->brightness.value(), d->contrast.value());
    cv::Mat target = toCvMat(out.frame, 0);
    cv::LUT(toCvMat(in.frame, 0), cv::Mat(1, 256, CV_8UC1, composed.data()), target);
    out.overlay = in.overlay;
    out.copyFrameInfo(in);
    return out;
}
