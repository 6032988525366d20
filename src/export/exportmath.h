#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

// Pure arithmetic and naming of the export jobs: file names of exported frames, progress
// scaling, frame durations, and the timing and rates of exported video.
namespace exportmath {

// The file name of one exported frame in a directory: prefix, frame number, extension
// ("img-120.jpg"). A frame the index has no number for is named "-1" followed by its
// timestamp ("img--1_pts3600.jpg"), so that two such frames never share a name.
QString imageFileName(const QString& prefix, std::optional<int64_t> frameNumber, int64_t pts, const QString& extension);

// Whether a file name in the output directory is one the export of frames first..last with
// this prefix and extension may write (numbered names in the range, or an unnumbered one).
bool isImageFileNameInRange(const QString& fileName, const QString& prefix, const QString& extension, int64_t first,
                            int64_t last);

// Ascending frame numbers as the runs they form ("1–33, 35"); numbers below 0 (frames
// without a number) are left out.
QString frameRuns(const std::vector<int64_t>& ascending);

// Progress of a run over the timestamps first..last as an int range 0..maximum(): the offset
// from the first timestamp, divided by a unit large enough to fit an int.
class ProgressScale
{
public:
    ProgressScale(int64_t firstPts, int64_t lastPts);
    int maximum() const;
    // Clamped to 0..maximum().
    int valueAt(int64_t pts) const;

private:
    int64_t m_first;
    int64_t m_span; // >= 0
    int64_t m_unit; // >= 1
};

// A duration in stream ticks as microseconds, truncated toward zero; 0 when the duration is
// unknown (AV_NOPTS_VALUE) or the time base is degenerate.
int64_t durationMicroseconds(int64_t duration, AVRational timeBase);

// The factor from stream ticks to encoder ticks of an exported video: 1000, divided by ten
// until the stream's time-base denominator times it fits 2^30 - 1 (never below 1). Encoder
// timestamps are the stream's offsets times this factor, so none is rounded.
int64_t ptsScale(AVRational streamTimeBase);
// ptsScale, divided by ten (never below 1) while twice the largest step between consecutive
// timestamps of the range, in the file's ticks (1/denominator) and scaled, would pass 2^28 - 1: with one B-frame a sample's
// composition offset spans up to two steps, MP4 readers drop every offset when one passes
// 2^28, and the muxer refuses those past 2^31. Otherwise a recording that paused for a second
// or two would be written unreadable, or not at all.
int64_t ptsScaleForSteps(AVRational streamTimeBase, int64_t largestStep);
// The stream's time base, or 1/25 when it is not valid.
AVRational validTimeBase(AVRational streamTimeBase);
// The encoder's time base: the valid stream time base with its denominator times ptsScale
// (or the given scale).
AVRational encoderTimeBase(AVRational streamTimeBase);
AVRational encoderTimeBase(AVRational streamTimeBase, int64_t scale);
// The stream's average frame rate, or 25/1 when it is not valid.
AVRational validFrameRate(AVRational averageFrameRate);
// One frame at that rate in encoder ticks (at least 1).
int64_t frameDurationTicks(AVRational frameRate, AVRational encoderTimeBase);

// Bit rates of the three quality profiles (0 Low, 1 Medium, anything else High): 0.04, 0.08
// or 0.15 times frame rate times width times height, truncated.
int64_t qualityBitRate(int quality, AVRational frameRate, int width, int height);

// Encoder timestamps strictly increasing: the stream offset times the scale, or one past the
// previous encoded timestamp when decoding gave a repeated or earlier one.
class EncoderTimestamps
{
public:
    EncoderTimestamps(int64_t firstPts, int64_t scale);
    int64_t next(int64_t pts);

private:
    int64_t m_first;
    int64_t m_scale;
    int64_t m_last = 0;
    bool m_any = false;
};

// The next even size (libx264 codes 4:2:0 pictures in whole chroma samples); an odd picture
// is padded by one black column or row, so no pixel is lost.
int evenSize(int size);

} // namespace exportmath
