/*
 * Scales each BGRA picture and its overlay to the target size that the size parameter completes,
 * using the interpolation the enum parameter picks. process first asks the size parameter for the
 * target, which may fill in and announce missing sides on this thread. It then resizes into a
 * pooled frame and into an overlay image that is reused while no earlier result shares it.
 */
#include "filters/resizefilter.h"

#include "filters/filterparameterenum.h"
#include "filters/outputframepool.h"
#include "filters/resizefiltersizeparam.h"
#include "utils/opencvhelpers.h"

#include <QImage>
#include <QSize>

#include <opencv2/imgproc.hpp>

#include <stdexcept>
#include <utility>

class ResizeFilterPrivate
{
public:
    // The keys are OpenCV's interpolation codes (INTER_NEAREST 0, INTER_LINEAR 1, INTER_CUBIC 2,
    // INTER_LANCZOS4 4), so interpolationFor passes them straight through; the default 1 is
    // bilinear.
    ResizeFilterPrivate()
        : algo(ResizeFilter::tr("Interpolation"), 1,
               {{2, ResizeFilter::tr("Bicubic")},
                {1, ResizeFilter::tr("Bilinear")},
                {4, ResizeFilter::tr("Lanczos")},
                {0, ResizeFilter::tr("Nearest Neighbor")}})
        , size(ResizeFilter::tr("Dimensions"))
    {
    }

    OutputFramePool pool;      // processing thread only
    QImage outputOverlay; // processing thread only; replaced while a result still shares it
    FilterParameterEnum algo;
    ResizeFilterSizeParam size;
};

ResizeFilter::ResizeFilter(QObject* parent)
    : ImageFilter(u"Resize", RESIZE, parent)
    , d(std::make_unique<ResizeFilterPrivate>())
{
}

ResizeFilter::~ResizeFilter() = default;

FilterParameterEnum* ResizeFilter::algoParam() const
{
    return &d->algo;
}

ResizeFilterSizeParam* ResizeFilter::sizeParam() const
{
    return &d->size;
}

int ResizeFilter::interpolationFor(int algo)
{
    switch (algo) {
    case cv::INTER_NEAREST:
    case cv::INTER_LINEAR:
    case cv::INTER_CUBIC:
    case cv::INTER_LANCZOS4:
        return algo;
    // Any other code, such as 3 (area) or a value outside the enum, falls back to bilinear.
    default:
        return cv::INTER_LINEAR;
    }
}

QList<FilterParameter*> ResizeFilter::parameters() const
{
    return {&d->algo, &d->size};
}

PictureData ResizeFilter::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    if (!src)
        throw std::runtime_error("resize without a frame");
    if (src->format != AV_PIX_FMT_BGRA)
        throw std::runtime_error("Unsupported AVPixelFormat");

    // Sides still at 0 or less take this picture's size here, and the result is capped at kMaxSide
    // per side before anything is allocated.
    const QSize target = d->size.completeFrom(QSize(src->width, src->height));
    const int interpolation = interpolationFor(d->algo.value());
    const cv::Size cvTarget(target.width(), target.height());

    PictureData out;
    out.copyFrameInfo(in);
    // The format stays BGRA, and the sample aspect is set to 1:1 whatever the input's was.
    AVFramePtr frame = d->pool.frame(target.width(), target.height(), AVPixelFormat(src->format), {1, 1});
    cv::Mat scaled = toCvMat(frame, 0);
    cv::resize(toCvMat(in.frame, 0), scaled, cvTarget, 0, 0, interpolation);
    out.frame = std::move(frame);

    if (in.hasOverlay()) {
        // A fresh image is made when the size differs or an earlier result still shares the
        // buffer, so writing into it never alters an output already handed on.
        if (d->outputOverlay.size() != target || !d->outputOverlay.isDetached())
            d->outputOverlay = QImage(target, QImage::Format_ARGB32_Premultiplied);
        cv::Mat overlayTarget = imageToCvMat(d->outputOverlay);
        cv::resize(imageToCvMat(std::as_const(in.overlay)), overlayTarget, cvTarget, 0, 0, interpolation);
        out.overlay = d->outputOverlay;
    }
    return out;
}

ImageFilter::KeyedParameters ResizeFilter::jsonParameters() const
{
    return {{"algo", &d->algo}, {"size", &d->size}};
}
