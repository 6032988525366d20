#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

// Pure part of the frame-info overlay: times as seconds with three decimals, and where the
// block of lines goes.
namespace frameinfotext {

// Seconds and milliseconds of a time, truncated toward zero; a negative time carries one
// leading sign ("-0" and "033" for -33 ms).
struct SecondsText {
    QString whole;
    QString millis; // three digits
    bool operator==(const SecondsText&) const = default;
};

SecondsText fromMilliseconds(__int128 milliseconds);
// A duration in microseconds.
SecondsText durationText(int64_t microseconds);
// A timestamp in a time base, computed without overflow; a time base with a zero part gives 0.
SecondsText ptsText(int64_t pts, AVRational timeBase);

// The margin around the block: half the pixel size, at least 8.
int margin(int pixelSize);

// The top left of the block of `lines` lines, `blockWidth` wide, in a corner of the overlay
// (0 top left, 1 bottom left, 2 bottom right, 3 top right; anything else top left).
QPoint blockOrigin(int position, QSize overlay, int blockWidth, int lineHeight, int lines, int margin);
// Whether a corner is on the right (its lines are right-aligned).
bool isRightCorner(int position);

} // namespace frameinfotext
