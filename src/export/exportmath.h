#pragma once

#include <QString>

#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/rational.h>
}

// Pure arithmetic and naming of the export jobs: file names of exported frames, progress
// scaling and frame durations.
namespace exportmath {

// The file name of one exported frame in a directory: prefix, frame number, extension
// ("img-120.jpg"). A frame the index has no number for is named "-1" followed by its
// timestamp ("img--1_pts3600.jpg"), so that two such frames never share a name.
QString imageFileName(const QString& prefix, std::optional<int64_t> frameNumber, int64_t pts, const QString& extension);

// Whether a file name in the output directory is one the export of frames first..last with
// this prefix and extension may write (numbered names in the range, or an unnumbered one).
bool isImageFileNameInRange(const QString& fileName, const QString& prefix, const QString& extension, int64_t first,
                            int64_t last);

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

} // namespace exportmath
