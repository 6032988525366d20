#pragma once

#include "hex/hexoptions.h"
#include "hex/hexwidget.h"

#include <QList>
#include <QPoint>
#include <QRectF>

// The geometry of a hex view as pure arithmetic: where its columns and rows lie for one font
// and one set of options, what a point falls on, and how 64-bit line numbers map onto a 32-bit
// scroll bar. The view feeds it its font's sizes and its options; nothing here reads a widget.
namespace hexlayout {

// Every 64-bit address fits in this many hexadecimal digits.
inline constexpr unsigned kMaxAddressWidth = 16;

// What the columns and rows depend on. x is in content coordinates, before horizontal scrolling.
struct Grid
{
    qreal cellWidth = 0;       // one character of the fixed font
    qreal lineHeight = 0;
    unsigned addressWidth = 8; // digits
    unsigned lineLength = 16;  // bytes on a line
    unsigned groupLength = 1;  // bytes between two spaces of the hex column; 0 counts as 1
    bool header = true;        // the first row is the header line
};

// The hexadecimal digits of a value, at least 1.
unsigned hexDigits(quint64 value);
// The address width a document needs: 8 while its end fits 32 bits, else the digits of its end.
unsigned computedAddressWidth(quint64 baseAddress, qint64 length);
// The group length the view draws: at most the line length, a power of two, at least 1.
unsigned normalizedGroupLength(unsigned groupLength, unsigned lineLength);
// The lines that hold `length` bytes; 0 for none.
qint64 lineCount(qint64 length, unsigned lineLength);

// Column edges.
qreal hexColumnX(const Grid& g);
qreal hexColumnWidth(const Grid& g);
qreal asciiColumnX(const Grid& g);
qreal endColumnX(const Grid& g);
// Each byte's cell in the hex column (height 0), cut to whole pixels.
QList<QRectF> hexColumns(const Grid& g);

// Rows drawn below the header in a viewport of this height: a partly shown last row counts.
qint64 visibleLines(const Grid& g, qreal viewportHeight);
// Rows shown whole below the header, at least 1: the caret is kept among these.
qint64 wholeVisibleLines(const Grid& g, qreal viewportHeight);
// The first line of the last page.
qint64 maxFirstLine(qint64 lineCount, qint64 visibleLines);

// The vertical scroll bar counts in steps of this many lines, so that any line count fits
// its int range.
qint64 linesPerScrollStep(qint64 maxFirstLine);
int scrollMaximum(qint64 maxFirstLine, qint64 linesPerStep);
// The first line a scroll bar value shows: the bar's end always reaches the last page,
// whatever the mapping's rounding.
qint64 lineAtScrollValue(int value, int maximum, qint64 linesPerStep, qint64 maxFirstLine);
// The scroll bar value that shows `firstLine` on top; the last page sits at the bar's end.
int scrollValueOfLine(qint64 firstLine, qint64 maxFirstLine, qint64 linesPerStep, int maximum);

// The area under a content point.
HexWidget::Area areaAt(const Grid& g, QPoint content);
// The line and column under a content point, {-1, -1} on the header; a column of -1 is outside
// the columns. The caller cuts the column to the bytes the line holds.
HexPosition positionAt(const Grid& g, const QList<QRectF>& hexColumns, QPoint content, qint64 firstLine,
                       qint64 lineCount);

} // namespace hexlayout
