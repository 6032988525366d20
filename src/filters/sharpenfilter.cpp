#include "filters/sharpenfilter.h"

#include "filters/filtergraph.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/outputframepool.h"
#include "utils/opencvhelpers.h"

#include <QDebug>
#include <QSize>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

class SharpenFilterPrivate
{
public:
    FilterParameterEnum filterType{SharpenFilter::tr("Method"),
                                   SharpenFilter::CAS,
                                   {{SharpenFilter::CAS, SharpenFilter::tr("CAS")},
                                    {SharpenFilter::Mask, SharpenFilter::tr("Unsharp Mask")}}};
    FilterParameterFloatRange maskSize{SharpenFilter::tr("Size"), 5.0f, 1.0f, 15.0f, 0.1f};
    FilterParameterFloatRange maskStrength{SharpenFilter::tr("Strength"), 0.5f, 0.0f, 2.0f, 0.1f};
    FilterParameterFloatRange casStrength{SharpenFilter::tr("Strength"), 0.0f, 0.0f, 1.0f, 0.01f};

    // Unsharp mask; processing thread only.
    OutputFramePool maskOutput;
    cv::Mat blurred;

    // Contrast-adaptive sharpening; processing thread only.
    FilterGraph cas{"cas"};
    QSize casSize; // the picture size the graph describes; invalid: describe the next picture
    int casFormat = AV_PIX_FMT_NONE;
    float lastCasStrength = std::numeric_limits<float>::quiet_NaN(); // last given to the graph
};

namespace {

bool isPlanar420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

} // namespace

SharpenFilter::SharpenFilter(QObject* parent)
    : ImageFilter(u"Sharpen", SHARPEN, parent)
    , d(std::make_unique<SharpenFilterPrivate>())
{
}

SharpenFilter::~SharpenFilter() = default;

FilterParameterEnum* SharpenFilter::filterTypeParam()
{
    return &d->filterType;
}

FilterParameterFloatRange* SharpenFilter::maskSizeParam()
{
    return &d->maskSize;
}

FilterParameterFloatRange* SharpenFilter::maskStrengthParam()
{
    return &d->maskStrength;
}

FilterParameterFloatRange* SharpenFilter::casStrengthParam()
{
    return &d->casStrength;
}

QList<FilterParameter*> SharpenFilter::parameters() const
{
    return {&d->filterType, &d->maskSize, &d->maskStrength, &d->casStrength};
}

QList<int> SharpenFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_YUV420P};
}

// The parameters by their JSON keys, in the order they are read.
ImageFilter::KeyedParameters SharpenFilter::jsonParameters() const
{
    return {{"filterType", &d->filterType},
            {"maskSize", &d->maskSize},
            {"maskStrength", &d->maskStrength},
            {"casStrength", &d->casStrength}};
}

float SharpenFilter::effectiveMaskSize(float size)
{
    // A huge sigma would build a kernel of millions of taps and stall the display thread.
    return std::isnan(size) ? 5.0f : std::clamp(size, 1.0f, 15.0f);
}

float SharpenFilter::effectiveMaskStrength(float strength)
{
    return std::isnan(strength) ? 0.5f : std::clamp(strength, -256.0f, 256.0f);
}

float SharpenFilter::effectiveCasStrength(float strength)
{
    // Kept in the graph's own range: an out-of-range strength would fail every build.
    return std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
}

PictureData SharpenFilter::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    if (!src)
        throw std::runtime_error("sharpen without a frame");
    if (!isPlanar420(src->format))
        throw std::runtime_error("Unsupported AVPixelFormat");
    PictureData out = d->filterType.value() == Mask ? processMask(in) : processCas(in);
    out.overlay = in.overlay;
    out.copyFrameInfo(in);
    return out;
}

PictureData SharpenFilter::processMask(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    PictureData out;
    bool renewed = false;
    out.frame = d->maskOutput.frameLike(src, &renewed);
    if (renewed)
        qWarning() << "allocated picture out" << src->width << "x" << src->height
                   << av_get_pix_fmt_name(AVPixelFormat(src->format));
    AVFrame* dst = out.frame.get();

    // Whole chroma planes: an odd width or height has a last half-covered column and row.
    const int chromaWidth = (src->width + 1) / 2;
    const int chromaHeight = (src->height + 1) / 2;
    for (int plane = 1; plane <= 2; ++plane)
        av_image_copy_plane(dst->data[plane], dst->linesize[plane], src->data[plane], src->linesize[plane], chromaWidth,
                            chromaHeight);

    const double sigma = effectiveMaskSize(d->maskSize.value());
    const double strength = effectiveMaskStrength(d->maskStrength.value());
    const cv::Mat luma = toCvMat(in.frame, 0);
    cv::GaussianBlur(luma, d->blurred, cv::Size(0, 0), sigma, sigma);
    cv::Mat target = toCvMat(out.frame, 0);
    cv::addWeighted(luma, 1.0 + strength, d->blurred, -strength, 0.0, target);
    return out;
}

PictureData SharpenFilter::processCas(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    const QSize size(src->width, src->height);
    if (size != d->casSize || src->format != d->casFormat) {
        d->cas.prepare(in.frame);
        d->casSize = size;
        d->casFormat = src->format;
    }
    const float strength = effectiveCasStrength(d->casStrength.value());
    if (strength != d->lastCasStrength) { // the first picture's NaN always differs
        d->cas.setOption(QStringLiteral("strength"), double(strength));
        d->lastCasStrength = strength;
    }

    AVFramePtr filtered;
    // Describing the picture and setting an option mark the graph for a rebuild; a graph that
    // failed to build stays marked, is never fed, and the next picture tries again.
    if (!d->cas.isDirty() || d->cas.build())
        filtered = d->cas.filter(in.frame);
    if (!filtered) {
        qWarning() << "failed to build sharpen filter";
        // Describe the next picture afresh.
        d->casSize = QSize();
        return PictureData(in);
    }
    PictureData out;
    out.frame = std::move(filtered);
    return out;
}
