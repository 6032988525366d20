#pragma once

// The rules by which the track list is made, as pure functions so they can be checked as
// tables: which audio track goes with a video track, what a track is called, where its
// thumbnail is taken and which decoded frames may become it.

// FFmpeg's headers need the fixed-width integer macros defined before them.
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

#include <QImage>
#include <QString>

#include <span>
#include <vector>

struct AVFrame;

namespace trackthumbnails {

constexpr int kThumbnailWidth = 320;
constexpr int kThumbnailHeight = 180;
// Above this container duration (microseconds) a frame stamped exactly 0 is passed over
// while packets are read: long recordings often open on a black or blank picture.
constexpr int64_t kSkipFirstFrameAboveDuration = 30'000'000;

// The audio stream to play with video stream `videoStream`. With programs, the first
// program that lists the video stream and an audio stream gives its first audio stream (in
// the program's own order); otherwise the lowest audio stream index, or -1 without audio.
int pairedAudioStream(std::span<const AVMediaType> streamTypes, std::span<const std::vector<int>> programs,
                      int videoStream);

// The stream's "title" when present and not empty, else "Track <count>" where count is the
// 1-based number of the video row (not the stream index).
QString trackTitle(const char* titleMetadata, int videoRowCount);

// The timestamp (in the stream's time base) at which the thumbnail search starts: a tenth of
// the container duration, or AV_NOPTS_VALUE when the duration is unknown or not positive
// (the search then starts at the beginning, without a seek).
int64_t thumbnailSeekTimestamp(int64_t containerDurationUs, AVRational streamTimeBase);

// Whether a frame read from packets is passed over as a thumbnail. Frames returned while the
// decoder is drained are never passed over.
bool skipsThumbnailFrame(int64_t framePts, int64_t containerDurationUs);

// The frame stretched to width x height as 24-bit RGB with bilinear scaling; a null image
// when the frame cannot be scaled.
QImage scaleFrameToThumbnail(const AVFrame* frame, int width, int height);

} // namespace trackthumbnails
