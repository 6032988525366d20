#pragma once

#include "utils/avframeptr.h"

#include <QImage>

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

// One picture as the display thread, the filters, the renderer and the exporters see it.
// Always created through std::make_shared and passed as a shared pointer. No locks: one
// thread builds and filters it; once handed on it is only read.
struct PictureData {
    int64_t frameNumber = 0; // -1 only where no number is known for the timestamp
    int64_t pts = 0;         // in the time base of its stream
    int64_t duration = 0;    // microseconds
    AVFramePtr source;       // as the decoder delivered it; never changed by filters
    QImage overlay;          // ARGB32 premultiplied drawing layer; null until needed
    AVFramePtr frame;        // the current picture, owned exclusively

    PictureData() = default;
    PictureData(int width, int height, AVRational sampleAspectRatio, AVPixelFormat format);
    PictureData(const PictureData& other);
    PictureData& operator=(const PictureData& other);
    PictureData(PictureData&& other) noexcept = default;
    PictureData& operator=(PictureData&& other) noexcept;
    ~PictureData() = default;

    void copyFrameInfo(const PictureData& other);
    static std::shared_ptr<PictureData> makeBlankLike(const PictureData& other);
    void ensureOverlay();
    bool hasOverlay() const { return !overlay.isNull(); }
    int pixelFormat() const { return frame ? frame->format : AV_PIX_FMT_NONE; }
};

using PictureDataPtr = std::shared_ptr<PictureData>;
