/*
 * Converts FFmpeg values into the texts and numbers the frame table shows, each function standing
 * alone with no shared state. Names go through nameOr, which falls back when FFmpeg gives null or
 * the value is an unspecified member. Time helpers guard zero time bases and AV_NOPTS_VALUE, and
 * the text builders format matrices, flags and timecodes.
 */
#include "analysis/framefields.h"

#include <limits>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/bprint.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/timecode.h>
}

namespace framefields {

namespace {

QString nameOr(const char* name, bool unspecified, const char* fallback)
{
    // A null name or an unspecified value gives the fallback; otherwise FFmpeg's name is decoded
    // as UTF-8.
    return name && !unspecified ? QString::fromUtf8(name) : QString::fromLatin1(fallback);
}

} // namespace

QString colorRangeText(AVColorRange value)
{
    return nameOr(av_color_range_name(value), value == AVCOL_RANGE_UNSPECIFIED, "unknown");
}

QString colorSpaceText(AVColorSpace value)
{
    return nameOr(av_color_space_name(value), value == AVCOL_SPC_UNSPECIFIED, "unknown");
}

QString colorPrimariesText(AVColorPrimaries value)
{
    return nameOr(av_color_primaries_name(value), value == AVCOL_PRI_UNSPECIFIED, "unknown");
}

QString colorTransferText(AVColorTransferCharacteristic value)
{
    return nameOr(av_color_transfer_name(value), value == AVCOL_TRC_UNSPECIFIED, "unknown");
}

QString chromaLocationText(AVChromaLocation value)
{
    return nameOr(av_chroma_location_name(value), value == AVCHROMA_LOC_UNSPECIFIED, "unspecified");
}

QString nameOrUnknown(const char* name)
{
    return nameOr(name, false, "unknown");
}

double toSeconds(int64_t value, AVRational timeBase)
{
    if (timeBase.den == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // With time base 1/90000, a value of 180000 gives 2.0 seconds.
    return double(timeBase.num) / double(timeBase.den) * double(value);
}

int64_t toMilliseconds(int64_t value, AVRational timeBase)
{
    // A zero or negative part returns 0 before any rescale. With time base 1/90000, 135000 gives
    // 1500 milliseconds.
    if (timeBase.num <= 0 || timeBase.den <= 0)
        return 0;
    // The same truncation as multiplying first and dividing last, without the overflow.
    return av_rescale_rnd(value, int64_t(timeBase.num) * 1000, timeBase.den, AV_ROUND_ZERO);
}

int64_t timestampDelta(int64_t a, int64_t b)
{
    if (a == AV_NOPTS_VALUE || b == AV_NOPTS_VALUE)
        return 0;
    int64_t delta = 0;
    // Saturates instead of wrapping: a = INT64_MAX and b = -1 give INT64_MAX.
    if (__builtin_sub_overflow(a, b, &delta))
        return a > b ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return delta;
}

QString rationalText(AVRational value, char separator)
{
    return QStringLiteral("%1%2%3").arg(value.num).arg(QLatin1Char(separator)).arg(value.den);
}

QString displayMatrixText(const int32_t matrix[9])
{
    AVBPrint print;
    // The buffer may grow without limit; av_bprint_is_complete below reports whether every write
    // fit, and finalize frees it.
    av_bprint_init(&print, 1, AV_BPRINT_SIZE_UNLIMITED);
    av_bprintf(&print, "\n");
    for (unsigned row = 0; row < 3; ++row) {
        av_bprintf(&print, "%08x: ", row);
        for (unsigned column = 0; column < 3; ++column)
            av_bprintf(&print, " %11d", matrix[row * 3 + column]);
        av_bprintf(&print, "\n");
    }
    // A text cut short by a failed allocation is shown as "unknown".
    const QString text = av_bprint_is_complete(&print) && print.len > 0 ? QString::fromLatin1(print.str, int(print.len))
                                                                         : QStringLiteral("unknown");
    av_bprint_finalize(&print, nullptr);
    return text;
}

QString packetFlagsText(int flags)
{
    // For example, a key-only packet gives "K__".
    return QStringLiteral("%1%2%3")
        .arg(QLatin1Char(flags & AV_PKT_FLAG_KEY ? 'K' : '_'))
        .arg(QLatin1Char(flags & AV_PKT_FLAG_DISCARD ? 'D' : '_'))
        .arg(QLatin1Char(flags & AV_PKT_FLAG_CORRUPT ? 'C' : '_'));
}

QString pictureTypeText(AVPictureType type)
{
    return QStringLiteral("%1").arg(QLatin1Char(av_get_picture_type_char(type)));
}

QString gopTimecodeText(uint64_t value)
{
    char text[AV_TIMECODE_STR_SIZE] = {};
    // The 64-bit value is cut to its low 32 bits before formatting.
    av_timecode_make_mpeg_tc_string(text, uint32_t(value));
    return QString::fromLatin1(text);
}

QString smpteTimecodesText(const uint32_t codes[4], AVRational frameRate)
{
    // Only three codes follow the count in the array, so a count of 5 prints three codes and a
    // count of 0 prints "[]".
    const uint32_t count = codes[0] < 3 ? codes[0] : 3;
    QString text = QStringLiteral("[");
    for (uint32_t i = 1; i <= count; ++i) {
        char code[AV_TIMECODE_STR_SIZE] = {};
        av_timecode_make_smpte_tc_string2(code, frameRate, codes[i], 0, 0);
        if (i > 1)
            text += QStringLiteral(", ");
        text += QString::fromLatin1(code);
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace framefields
