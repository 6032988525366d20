#include "filters/cropfilter.h"

#include "filters/basicfiltermath.h"
#include "filters/croprectfilterparameter.h"
#include "filters/framealloc.h"
#include "utils/opencvhelpers.h"

#include <opencv2/core.hpp>

class CropFilterPrivate
{
public:
    CropRectFilterParameter cropRect{CropFilter::tr("Rectangle")};
};

CropFilter::CropFilter(QObject* parent)
    : ImageFilter(u"Crop", CROP, parent)
    , d(std::make_unique<CropFilterPrivate>())
{
    // While editing, the filter lets the whole picture through: leaving or entering edit mode
    // changes the output as a new rectangle does.
    connect(&d->cropRect, &CropRectFilterParameter::editChanged, this, &ImageFilter::outputChanged,
            Qt::DirectConnection);
}

CropFilter::~CropFilter() = default;

CropRectFilterParameter* CropFilter::cropRectParam() const { return &d->cropRect; }

QList<FilterParameter*> CropFilter::parameters() const
{
    return {&d->cropRect};
}

PictureData CropFilter::process(const PictureData& in)
{
    if (d->cropRect.edit())
        return in;
    const std::optional<QRect> region = basicfiltermath::cropRegion(d->cropRect.value(), in.frame->width, in.frame->height);
    if (!region)
        return in;

    // The region goes straight into a picture of its own: nothing of the output is shared
    // with the filter or with the input, so a picture handed on never changes afterwards.
    PictureData out(region->width(), region->height(), in.frame->sample_aspect_ratio, AVPixelFormat(in.frame->format));
    out.copyFrameInfo(in);
    framealloc::copyPictureProps(out.frame.get(), in.frame.get());
    cv::Mat dst = toCvMat(out.frame, 0);
    toCvMat(in.frame, 0)(toCvRect(*region)).copyTo(dst);
    if (in.hasOverlay())
        out.overlay = in.overlay.copy(*region).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

ImageFilter::KeyedParameters CropFilter::jsonParameters() const
{
    return {{"cropRect", &d->cropRect}};
}
