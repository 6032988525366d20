#include "filters/fliprotatefilter.h"

#include "filters/filterparameterbool.h"
#include "filters/framealloc.h"
#include "utils/opencvhelpers.h"

#include <opencv2/core.hpp>

#include <stdexcept>

extern "C" {
#include <libavutil/common.h>
}

class FlipRotateFilterPrivate
{
public:
    FilterParameterBool horizontal{FlipRotateFilter::tr("Horizontal"), false};
    FilterParameterBool vertical{FlipRotateFilter::tr("Vertical"), false};
};

namespace {

// The whole plane: a subsampled chroma plane of an odd-sized picture has a last column and
// row of its own (rounded up), which a mirror must move too, or it would land one sample
// off the luma it belongs to.
cv::Mat fliprotatePlane(const AVFrame* f, int plane)
{
    switch (f->format) {
    case AV_PIX_FMT_BGRA:
        return cv::Mat(f->height, f->width, CV_8UC4, f->data[0], size_t(f->linesize[0]));
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: {
        const int w = plane == 0 ? f->width : AV_CEIL_RSHIFT(f->width, 1);
        const int h = plane == 0 ? f->height : AV_CEIL_RSHIFT(f->height, 1);
        return cv::Mat(h, w, CV_8UC1, f->data[plane], size_t(f->linesize[plane]));
    }
    default:
        throw std::runtime_error("Unsupported AVPixelFormat");
    }
}

int fliprotatePlaneCount(int format)
{
    return format == AV_PIX_FMT_BGRA ? 1 : 3;
}

} // namespace

FlipRotateFilter::FlipRotateFilter(QObject* parent)
    : ImageFilter(u"Flip image", FLIP, parent)
    , d(std::make_unique<FlipRotateFilterPrivate>())
{
}

FlipRotateFilter::~FlipRotateFilter() = default;

FilterParameterBool* FlipRotateFilter::flipHzParam() const { return &d->horizontal; }
FilterParameterBool* FlipRotateFilter::flipVtParam() const { return &d->vertical; }

QList<FilterParameter*> FlipRotateFilter::parameters() const
{
    return {&d->vertical, &d->horizontal};
}

PictureData FlipRotateFilter::process(const PictureData& in)
{
    const bool horizontal = d->horizontal.value();
    const bool vertical = d->vertical.value();
    if (!horizontal && !vertical)
        return in;
    const int code = horizontal && vertical ? -1 : (vertical ? 0 : 1);

    // Every sample of the output is written by the mirror, so it starts from fresh buffers
    // rather than from a copy of the input.
    PictureData out;
    out.copyFrameInfo(in);
    const AVFrame* src = in.frame.get();
    out.frame = framealloc::newFrameLike(src, src->width, src->height);
    const int planes = fliprotatePlaneCount(src->format);
    for (int plane = 0; plane < planes; ++plane) {
        cv::Mat dst = fliprotatePlane(out.frame.get(), plane);
        cv::flip(fliprotatePlane(src, plane), dst, code);
    }
    if (in.hasOverlay()) {
        out.overlay = QImage(in.overlay.size(), QImage::Format_ARGB32_Premultiplied);
        cv::Mat dst = imageToCvMat(out.overlay);
        const QImage overlay = in.overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cv::flip(imageToCvMat(overlay), dst, code);
    }
    return out;
}

QList<int> FlipRotateFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P};
}

ImageFilter::KeyedParameters FlipRotateFilter::jsonParameters() const
{
    return {{"flipVt", &d->vertical}, {"flipHz", &d->horizontal}};
}
