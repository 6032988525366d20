/*
 * Turns bytes into lower-case hex text and converts between byte offsets and line/column positions
 * using the options' line length, where missing options count as length 0.
 */
#include "hex/hextools.h"

namespace HexTools {

namespace {
// A constant table: initialised before first use on any thread.
constexpr char kDigits[] = "0123456789abcdef";
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QByteArray toHexDigits(const QByteArray& data, char separator)
{
    if (data.isEmpty())
        return {};
    const qsizetype n = data.size();
    QByteArray out;
    // Exact size: two digits a byte plus one separator between bytes, so 2 bytes with ':' give
    // "ab:cd", 3*2-1 = 5 characters.
    out.reserve(separator ? 3 * n - 1 : 2 * n);
    for (qsizetype i = 0; i < n; ++i) {
        if (separator && i > 0)
            out.append(separator);
        const auto b = static_cast<uchar>(data.at(i));
        out.append(kDigits[b >> 4]);
        out.append(kDigits[b & 0x0f]);
    }
    return out;
}

HexPosition positionOf(const HexOptions* options, qint64 offset)
{
    const qint64 length = options ? options->lineLength : 0;
    if (length <= 0)
        return {-1, -1};
    return {offset / length, offset % length};
}

qint64 offsetOf(const HexOptions* options, HexPosition position)
{
    const qint64 length = options ? options->lineLength : 0;
    if (length <= 0)
        return -1;
    return length * position.line + position.column;
}

} // namespace HexTools
