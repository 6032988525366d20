#pragma once

#include "base/expected.h"

#include <QImage>

struct PictureData;

// The picture's filtered frame with its overlay blended in by the Overlay composition, on a
// private writable clone: the shown picture is never written. A failed clone throws
// std::bad_alloc, a failed make-writable std::runtime_error, and a pixel format the image
// cannot wrap std::runtime_error("Unsupported AVPixelFormat").
QImage frameWithOverlay(const PictureData& picture);

// The same for a key handler, where nothing may escape: the failure comes back as its message.
Expected<QImage> tryFrameWithOverlay(const PictureData& picture);
