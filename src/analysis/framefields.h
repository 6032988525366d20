#pragma once

#include <QString>

#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

// How the per-frame table turns FFmpeg's values into what it shows: names with their
// fallbacks, time conversions, and the texts of rationals, matrices, flags and timecodes.
// Pure functions, safe on any input (timestamps near the 64-bit limits, a 0/0 time base).
namespace framefields {

// FFmpeg's name of the value, or the fallback when it has none or the value is the
// enumeration's unspecified member.
QString colorRangeText(AVColorRange value);           // fallback "unknown"
QString colorSpaceText(AVColorSpace value);           // fallback "unknown"
QString colorPrimariesText(AVColorPrimaries value);   // fallback "unknown"
QString colorTransferText(AVColorTransferCharacteristic value); // fallback "unknown"
QString chromaLocationText(AVChromaLocation value);   // fallback "unspecified"
// A name FFmpeg may not know (media type, formats, side data, projections): "unknown" then.
QString nameOrUnknown(const char* name);

// The value in seconds: num / den times the value, in double precision (NaN for den 0).
double toSeconds(int64_t value, AVRational timeBase);
// The value in milliseconds, truncated toward zero; 0 when the time base has a zero (or
// negative) part. Never overflows: a result beyond 64 bits comes back as INT64_MIN.
int64_t toMilliseconds(int64_t value, AVRational timeBase);
// a - b, or 0 when either is AV_NOPTS_VALUE; a difference beyond 64 bits saturates.
int64_t timestampDelta(int64_t a, int64_t b);

// "<num><separator><den>", such as 16:9 or 13250/50000.
QString rationalText(AVRational value, char separator);
// A line break, then three rows "%08x: " with three " %11d" values each and a line break.
QString displayMatrixText(const int32_t matrix[9]);
// Three characters: K, D and C for the key, discard and corrupt flags, _ for a clear one.
QString packetFlagsText(int flags);
// The one-character picture type ("I", "P", "B", "?" ...).
QString pictureTypeText(AVPictureType type);
// A GOP timecode: the low 32 bits of the stored value as an MPEG timecode.
QString gopTimecodeText(uint64_t value);
// SMPTE 12M side data: a count (clamped to 3) and up to three codes, as "[a, b, c]".
QString smpteTimecodesText(const uint32_t codes[4], AVRational frameRate);

} // namespace framefields
