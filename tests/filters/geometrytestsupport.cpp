/*
 * Builds the shared BGRA test pattern, then reads and hashes frames byte by byte. patternPicture
 * keeps one frame per size behind a mutex and hands out PictureData that share it. frameDigest and
 * imageDigest hash only width * 4 bytes of each row, so stride padding never changes a digest.
 */
#include "geometrytestsupport.h"

#include "framesupport.h"

#include <QMutex>

#include <cstring>
#include <map>
#include <utility>

namespace geometrytest {

uint32_t patternPixel(int x, int y)
{
    // For example, (300, 10) gives blue 49, green 10 and red 81, so the pixel is 0xff510a31.
    const uint32_t b = uint32_t(x % 251);
    const uint32_t g = uint32_t(y % 241);
    const uint32_t r = uint32_t((x + 2 * y) % 239);
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

PictureData patternPicture(int width, int height, int64_t number)
{
    // Filling a full-size picture byte by byte is slow in the sanitizer builds: each size is
    // made once, and pictures share it (filters never write their input).
    static QMutex mutex;
    // Keyed by (width, height); each entry is made on first request and kept for the rest of the
    // process.
    static std::map<std::pair<int, int>, AVFramePtr> made;
    PictureData p;
    {
        QMutexLocker lock(&mutex);
        AVFramePtr& frame = made[{width, height}];
        if (!frame)
            frame = filtertest::makeFrame(width, height, AV_PIX_FMT_BGRA, 0, [](int byte, int y) {
                return uint8_t(patternPixel(byte / 4, y) >> (8 * (byte % 4)));
            });
        p.frame = frame;
    }
    p.frame->pts = number * 40;
    p.source = p.frame;
    p.frameNumber = number;
    p.pts = number * 40;
    p.duration = 40000;
    return p;
}

uint32_t pixelAt(const AVFrame* frame, int x, int y)
{
    uint32_t v;
    // memcpy reads the four bytes with no alignment or aliasing concern; on a little-endian host
    // B, G, R, A come out as 0xAARRGGBB.
    std::memcpy(&v, frame->data[0] + y * frame->linesize[0] + 4 * x, 4);
    return v;
}

namespace {

uint64_t geometryDigestRows(const uint8_t* data, int stride, int rowBytes, int rows)
{
    // FNV-1a over the visible bytes.
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = data + ptrdiff_t(y) * stride;
        for (int x = 0; x < rowBytes; ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

} // namespace

uint64_t frameDigest(const AVFrame* frame)
{
    return geometryDigestRows(frame->data[0], frame->linesize[0], frame->width * 4, frame->height);
}

uint64_t imageDigest(const QImage& image)
{
    return geometryDigestRows(image.constBits(), int(image.bytesPerLine()), image.width() * 4, image.height());
}

} // namespace geometrytest
