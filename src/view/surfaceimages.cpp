/*
 * Frame helpers for the video surfaces: a conversion that passes matching and RGB32 images through
 * unchanged, and a change test by cache key.
 */
#include "view/surfaceimages.h"

namespace videosurface_detail {

QImage asBgra32(const QImage& image, QImage::Format wanted)
{
    if (image.isNull() || image.format() == wanted || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(wanted);
}

bool imageChanged(const QImage& current, const QImage& next)
{
    return next.isNull() != current.isNull() || next.cacheKey() != current.cacheKey();
}

} // namespace videosurface_detail
