/*
 * Turns times into seconds-and-milliseconds text and places the info block in a corner of the
 * overlay. Every time becomes signed 128-bit milliseconds first, so the timestamp product cannot
 * overflow. It is then split into a decimal whole part and three zero-padded millisecond digits.
 */
#include "filters/frameinfotext.h"

#include <algorithm>

namespace frameinfotext {

namespace {

// Writes an unsigned 128-bit value in decimal digit by digit, least significant first, then
// reverses them. The 48 slots hold the 39 digits of the largest value, and zero gives "0" because
// the loop body runs once.
QString frameinfotextDecimal(unsigned __int128 value)
{
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(value % 10));
        value /= 10;
    } while (value != 0);
    QString text;
    text.reserve(n);
    while (n > 0)
        text.append(QLatin1Char(digits[--n]));
    return text;
}

} // namespace

SecondsText fromMilliseconds(__int128 milliseconds)
{
    const bool negative = milliseconds < 0;
    // Negating as -(m + 1) + 1 keeps the smallest 128-bit value from overflowing. For -33 the
    // magnitude is 33, giving "-0" and "033".
    const unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(-(milliseconds + 1)) + 1 : static_cast<unsigned __int128>(milliseconds);
    QString whole = frameinfotextDecimal(magnitude / 1000);
    if (negative)
        whole.prepend(QLatin1Char('-'));
    return {whole, QStringLiteral("%1").arg(int(magnitude % 1000), 3, 10, QLatin1Char('0'))};
}

SecondsText durationText(int64_t microseconds)
{
    // Integer division truncates toward zero, so -1500 µs gives -1 ms: "-0" and "001".
    return fromMilliseconds(microseconds / 1000);
}

SecondsText ptsText(int64_t pts, AVRational timeBase)
{
    if (timeBase.num == 0 || timeBase.den == 0)
        return fromMilliseconds(0);
    // For pts 90000 in a 1/90000 time base: 90000 * 1 * 1000 / 90000 = 1000 ms, giving "1" and
    // "000".
    const __int128 scaled = static_cast<__int128>(pts) * timeBase.num * 1000;
    return fromMilliseconds(scaled / timeBase.den);
}

int margin(int pixelSize)
{
    return std::max(8, pixelSize / 2);
}

bool isRightCorner(int position)
{
    return position == 2 || position == 3;
}

QPoint blockOrigin(int position, QSize overlay, int blockWidth, int lineHeight, int lines, int margin)
{
    const int x = isRightCorner(position) ? overlay.width() - blockWidth - margin : margin;
    const bool bottom = position == 1 || position == 2;
    // A bottom corner puts the block's top one margin plus all its lines above the overlay's lower
    // edge.
    const int y = bottom ? overlay.height() - lineHeight * lines - margin : margin;
    return {x, y};
}

} // namespace frameinfotext
