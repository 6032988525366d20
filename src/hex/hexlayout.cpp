/*
 * Turns a font's cell width and line height, plus the view's options, into column edges, row
 * counts and hit tests, and maps 64-bit line numbers onto an int scroll bar. The column x values
 * build on each other: the hex column starts two cells after the address, the text column one cell
 * after the hex column, and the end after the text column. The scroll functions share one
 * linesPerStep, which the caller gets from linesPerScrollStep and passes to the rest. positionAt
 * relies on areaAt and on the cells hexColumns built for the same grid.
 */
#include "hex/hexlayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace hexlayout {

namespace {

// The largest power of two at or below `value` (at least 1).
unsigned floorPowerOfTwo(unsigned value)
{
    // Comparing against value / 2 keeps p * 2 from overflowing; for value 12, p goes 1, 2, 4, 8
    // and stops there, and value 0 gives 1.
    unsigned p = 1;
    while (p <= value / 2)
        p *= 2;
    return p;
}

// A group length of 0 counts as 1, so the divisions and modulo below never divide by zero.
unsigned group(const Grid& g) { return std::max(g.groupLength, 1u); }

} // namespace

unsigned hexDigits(quint64 value)
{
    unsigned digits = 1;
    // 0x1234 shifts three times before reaching zero, giving 4 digits; 0 gives 1.
    while (value >>= 4)
        ++digits;
    return digits;
}

unsigned computedAddressWidth(quint64 baseAddress, qint64 length)
{
    // end is one past the last byte; base 0xFFFFFFF0 with length 0x20 gives end 0x100000010, so 9
    // digits.
    const quint64 end = baseAddress + quint64(length);
    return end <= 0xFFFFFFFFull ? 8 : hexDigits(end);
}

unsigned normalizedGroupLength(unsigned groupLength, unsigned lineLength)
{
    // Group 6 on a 16-byte line gives 4; group 0 gives 1.
    return floorPowerOfTwo(std::max(std::min(groupLength, lineLength), 1u));
}

qint64 lineCount(qint64 length, unsigned lineLength)
{
    const qint64 l = lineLength;
    // Rounds up: 33 bytes at 16 per line take 3 lines.
    return length <= 0 || l == 0 ? 0 : (length + l - 1) / l;
}

qreal hexColumnX(const Grid& g) { return g.cellWidth * (g.addressWidth + 2); }

qreal hexColumnWidth(const Grid& g)
{
    const unsigned groups = (g.lineLength + group(g) - 1) / group(g);
    return g.cellWidth * (2 * group(g) + 1) * groups;
}

qreal asciiColumnX(const Grid& g) { return hexColumnX(g) + hexColumnWidth(g) + g.cellWidth; }

// The text column has one leading space cell and one cell per byte, and is followed by one more
// margin cell.
qreal endColumnX(const Grid& g) { return asciiColumnX(g) + g.cellWidth * (g.lineLength + 1) + g.cellWidth; }

QList<QRectF> hexColumns(const Grid& g)
{
    QList<QRectF> columns;
    const qreal cw = g.cellWidth;
    qreal x = hexColumnX(g);
    for (unsigned j = 0; j < g.lineLength; ++j) {
        // Only x matters, so the height is 0; a gap cell follows the last byte of each group.
        columns.append(QRectF(std::trunc(x), 0, std::trunc(2 * cw), 0));
        x += 2 * cw;
        if ((j + 1) % group(g) == 0)
            x += cw;
    }
    return columns;
}

qint64 visibleLines(const Grid& g, qreal viewportHeight)
{
    const qreal h = g.lineHeight;
    // ceil counts a partly shown row, and the header row is then subtracted.
    qint64 v = h > 0 ? static_cast<qint64>(std::ceil(viewportHeight / h)) : 0;
    if (g.header)
        --v;
    return std::max<qint64>(v, 0);
}

qint64 wholeVisibleLines(const Grid& g, qreal viewportHeight)
{
    const qreal h = g.lineHeight;
    // With no line height, 1 is still returned, so keeping the caret in view always has one row.
    if (h <= 0)
        return 1;
    qreal room = viewportHeight;
    if (g.header)
        room -= h;
    return std::max<qint64>(static_cast<qint64>(std::floor(room / h)), 1);
}

qint64 maxFirstLine(qint64 lineCount, qint64 visibleLines)
{
    // 100 lines with 20 visible gives 81; fewer lines than visible gives 0.
    return lineCount >= visibleLines ? lineCount - visibleLines + 1 : 0;
}

// The ceiling of maxFirstLine / INT_MAX: 5,000,000,000 gives 3 lines per step.
qint64 linesPerScrollStep(qint64 maxFirstLine) { return std::max<qint64>(1, (maxFirstLine + INT_MAX - 1) / INT_MAX); }

int scrollMaximum(qint64 maxFirstLine, qint64 linesPerStep)
{
    // Rounds up so the top step reaches the last page: 5,000,000,000 / 3 gives 1,666,666,667.
    return static_cast<int>((maxFirstLine + linesPerStep - 1) / linesPerStep);
}

qint64 lineAtScrollValue(int value, int maximum, qint64 linesPerStep, qint64 maxFirstLine)
{
    // At the maximum, value × step (here 5,000,000,001) can pass the last page, so the last page
    // is taken directly, and the clamp bounds every other value.
    const qint64 line = value >= maximum ? maxFirstLine : qint64(value) * linesPerStep;
    return std::clamp<qint64>(line, 0, maxFirstLine);
}

int scrollValueOfLine(qint64 firstLine, qint64 maxFirstLine, qint64 linesPerStep, int maximum)
{
    return firstLine >= maxFirstLine && firstLine > 0 ? maximum : static_cast<int>(firstLine / linesPerStep);
}

HexWidget::Area areaAt(const Grid& g, QPoint content)
{
    if (g.header && std::floor(content.y() / g.lineHeight) == 0)
        return HexWidget::Header;
    if (content.x() < hexColumnX(g))
        return HexWidget::Address;
    if (content.x() < asciiColumnX(g))
        return HexWidget::Hex;
    if (content.x() < endColumnX(g))
        return HexWidget::Ascii;
    return HexWidget::Outside;
}

HexPosition positionAt(const Grid& g, const QList<QRectF>& hexColumns, QPoint content, qint64 firstLine,
                       qint64 lineCount)
{
    const HexWidget::Area area = areaAt(g, content);
    if (area == HexWidget::Header)
        return {-1, -1};
    qint64 column = -1;
    switch (area) {
    case HexWidget::Address:
        column = 0;
        break;
    case HexWidget::Hex:
        for (qsizetype i = 0; i < hexColumns.size(); ++i) {
            if (hexColumns[i].left() <= content.x())
                column = i;
        }
        break;
    case HexWidget::Ascii: {
        // The text column starts with a space.
        const qint64 cell = static_cast<qint64>(std::floor((content.x() - asciiColumnX(g)) / g.cellWidth));
        column = std::max<qint64>(cell - 1, 0);
        break;
    }
    default:
        break;
    }
    // With a header, the cap at lineCount followed by the minus one makes lineCount − 1 the
    // highest result; without a header, a point below the data can return lineCount itself.
    qint64 line = static_cast<qint64>(content.y() / g.lineHeight) + firstLine;
    line = std::min(line, lineCount);
    if (g.header)
        line = std::max<qint64>(line - 1, 0);
    return {line, column};
}

} // namespace hexlayout
