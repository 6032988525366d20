#pragma once

#include "utils/picturedata.h"

#include <QImage>

#include <cstdint>

// Pictures for the geometry filters' tests: BGRA frames whose every pixel tells where it came
// from, and byte-exact reads and digests of frames.
namespace geometrytest {

// A BGRA picture whose pixel (x, y) is patternPixel(x, y); pictures of one size share their
// pixels (read only).
PictureData patternPicture(int width, int height, int64_t number = 7);
// Blue x mod 251, green y mod 241, red (x + 2y) mod 239, alpha 255.
uint32_t patternPixel(int x, int y);
// The BGRA pixel at (x, y) as 0xAARRGGBB.
uint32_t pixelAt(const AVFrame* frame, int x, int y);
// A digest of the visible bytes of plane 0.
uint64_t frameDigest(const AVFrame* frame);
uint64_t imageDigest(const QImage& image);

} // namespace geometrytest
