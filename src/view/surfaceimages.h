#pragma once

#include <QImage>

// Image handling shared by the video surfaces.
namespace videosurface_detail {
// The image as a 32-bit image with blue, green, red, alpha bytes; shared, not copied, when it
// already is one.
QImage asBgra32(const QImage& image, QImage::Format wanted);
// Whether setting `next` over `current` needs an upload: a different image (a new frame view
// has a new cache key) or a null one that became valid.
bool imageChanged(const QImage& current, const QImage& next);
} // namespace videosurface_detail
