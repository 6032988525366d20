/*
 * Checks the geometry functions of hexlayout on a Grid of cell width, row height, address digits,
 * bytes per line, group length and header flag. It covers where each column starts and ends, and
 * how byte cells are placed and cut to whole pixels. It also covers how many rows fit a viewport,
 * line counts, address widths and group lengths. Finally it tests the mapping between 64-bit line
 * numbers and a 32-bit scroll bar, and which area and byte lie under a point. Expected numbers
 * come from the round grid built by grid(), so each can be traced by hand.
 */
#include "hex/hexlayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

using hexlayout::Grid;

// Round numbers: cells 10 px wide, rows 20 px high, 8 address digits, 16 bytes a line.
Grid grid(unsigned lineLength = 16, unsigned groupLength = 1, unsigned addressWidth = 8, bool header = true)
{
    return Grid{10, 20, addressWidth, lineLength, groupLength, header};
}

// Left edges only, so cell positions compare as one list.
QList<qreal> lefts(const QList<QRectF>& rects)
{
    QList<qreal> xs;
    for (const QRectF& r : rects)
        xs << r.left();
    return xs;
}

} // namespace

TEST(HexLayout, ColumnEdges)
{
    struct Case {
        const char* what;
        Grid grid;
        qreal hexX, hexWidth, asciiX, endX;
    };
    // With groups, the hex width is two cells a byte plus one cell a group. Groups of four give 32
    // + 4 = 36 cells, 360 px. Ten bytes in groups of four take three whole groups, 24 + 3 = 27
    // cells. Sixteen address digits move every edge right by 8 cells, 80 px.
    const std::vector<Case> cases = {
        // Address " 00000000 " and a space; three cells a byte; a space; 16 characters and a space.
        {"defaults", grid(), 100, 480, 590, 770},
        {"a group length of 0 counts as 1", grid(16, 0), 100, 480, 590, 770},
        {"groups of four: one space per group", grid(16, 4), 100, 360, 470, 650},
        {"a short last group takes a whole group's room", grid(10, 4), 100, 270, 380, 500},
        {"one group of the whole line", grid(16, 16), 100, 330, 440, 620},
        {"sixteen address digits", grid(16, 1, 16), 180, 480, 670, 850},
        {"one byte a line", grid(1), 100, 30, 140, 170},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(hexlayout::hexColumnX(c.grid), c.hexX) << c.what;
        EXPECT_DOUBLE_EQ(hexlayout::hexColumnWidth(c.grid), c.hexWidth) << c.what;
        EXPECT_DOUBLE_EQ(hexlayout::asciiColumnX(c.grid), c.asciiX) << c.what;
        EXPECT_DOUBLE_EQ(hexlayout::endColumnX(c.grid), c.endX) << c.what;
        // Every byte's cell lies inside the hex column, left to right.
        const QList<QRectF> cells = hexlayout::hexColumns(c.grid);
        // hexColumns gives one rectangle per byte of a line, so their count must equal lineLength.
        ASSERT_EQ(cells.size(), qsizetype(c.grid.lineLength)) << c.what;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            EXPECT_GE(cells[i].left(), c.hexX) << c.what << " cell " << i;
            EXPECT_LE(cells[i].right(), c.asciiX) << c.what << " cell " << i;
            if (i > 0) {
                // Cells may touch but never overlap.
                EXPECT_GE(cells[i].left(), cells[i - 1].right()) << c.what << " cell " << i;
            }
        }
    }
}

TEST(HexLayout, HexCellsAreCutToWholePixels)
{
    struct Case {
        const char* what;
        Grid grid;
        QList<qreal> lefts;
        qreal width;
    };
    // Bytes in a group sit side by side and the gap comes after the group: groups of two give 100,
    // 120, then 150 after a 10 px gap. With 7.5 px cells the column starts at 75 and each byte
    // steps 22.5 px, so the second edge, 97.5, is cut down to 97 while the width stays 15.
    const std::vector<Case> cases = {
        {"groups of two", grid(4, 2), {100, 120, 150, 170}, 20},
        {"no groups", grid(4, 1), {100, 130, 160, 190}, 20},
        {"a fractional cell width", Grid{7.5, 15, 8, 3, 1, true}, {75, 97, 120}, 15},
        {"a line of no bytes has no cells", grid(0), {}, 0},
    };
    for (const Case& c : cases) {
        const QList<QRectF> cells = hexlayout::hexColumns(c.grid);
        EXPECT_EQ(lefts(cells), c.lefts) << c.what;
        for (const QRectF& r : cells) {
            EXPECT_EQ(r.width(), c.width) << c.what;
            // Cells carry only horizontal extents, with height 0.
            EXPECT_EQ(r.height(), 0) << c.what;
        }
    }
}

TEST(HexLayout, RowsInAViewport)
{
    struct Case {
        const char* what;
        qreal lineHeight;
        bool header;
        qreal viewportHeight;
        qint64 visible, whole;
    };
    // The header takes the first row, so 400 px is 20 rows with 19 for data. visibleLines counts a
    // partly shown row, so 410 px gives 20, while wholeVisibleLines stays at 19. When nothing
    // fits, visibleLines is 0 but wholeVisibleLines is 1.
    const std::vector<Case> cases = {
        {"whole rows below the header", 20, true, 400, 19, 19},
        {"a partly shown last row is drawn but not whole", 20, true, 410, 20, 19},
        {"without a header", 20, false, 410, 21, 20},
        {"just room for the header", 20, true, 20, 0, 1},
        {"less than the header", 20, true, 10, 0, 1},
        {"no viewport", 20, true, 0, 0, 1},
        {"no font height", 0, true, 400, 0, 1},
    };
    for (const Case& c : cases) {
        const Grid g{10, c.lineHeight, 8, 16, 1, c.header};
        EXPECT_EQ(hexlayout::visibleLines(g, c.viewportHeight), c.visible) << c.what;
        EXPECT_EQ(hexlayout::wholeVisibleLines(g, c.viewportHeight), c.whole) << c.what;
    }
}

TEST(HexLayout, LinesAddressesAndGroups)
{
    const qint64 fortyGiB = qint64(40) << 30;
    struct LineCase {
        qint64 length;
        unsigned lineLength;
        qint64 lines;
    };
    // lineCount rounds up, so 17 bytes need 2 lines; a negative length or a line length of 0 gives
    // 0.
    const std::vector<LineCase> lineCases = {
        {0, 16, 0}, {-1, 16, 0}, {1, 16, 1}, {16, 16, 1}, {17, 16, 2}, {fortyGiB, 16, fortyGiB / 16},
        {fortyGiB + 1, 16, fortyGiB / 16 + 1},
        {5, 0, 0}, // a line of no bytes holds nothing
    };
    for (const LineCase& c : lineCases)
        EXPECT_EQ(hexlayout::lineCount(c.length, c.lineLength), c.lines) << c.length << " bytes by " << c.lineLength;

    struct AddressCase {
        quint64 base;
        qint64 length;
        unsigned width;
    };
    // The width is the digit count of base + length, at least 8: 0 + 2^32 is 100000000 and needs
    // 9, and 0xFFFF0000 + 0x10000 reaches the same value. ~0 - 8 + 8 is the largest 64-bit value,
    // 16 digits, without overflowing.
    const std::vector<AddressCase> addressCases = {
        {0, 0, 8}, {0, 0xFFFFFFFF, 8}, {0, qint64(1) << 32, 9}, {0xFFFF0000, 0x10000, 9},
        {0x1000, fortyGiB, 9}, {quint64(1) << 60, 16, 16}, {~quint64(0) - 8, 8, 16},
    };
    for (const AddressCase& c : addressCases)
        EXPECT_EQ(hexlayout::computedAddressWidth(c.base, c.length), c.width) << c.base << " + " << c.length;
    // Zero still takes one digit.
    const std::vector<std::pair<quint64, unsigned>> digitCases = {
        {0, 1}, {0xF, 1}, {0x10, 2}, {0xFFFFFFFF, 8}, {~quint64(0), 16},
    };
    for (auto [value, digits] : digitCases)
        EXPECT_EQ(hexlayout::hexDigits(value), digits) << value;

    struct GroupCase {
        unsigned group, lineLength, normalised;
    };
    // The group length becomes the largest power of two that is not above it or the line length,
    // and at least 1: 3 gives 2, 12 gives 8, 100 in lines of 16 gives 16, and 8 in lines of 6
    // gives 4.
    const std::vector<GroupCase> groupCases = {
        {1, 16, 1}, {2, 16, 2}, {3, 16, 2}, {4, 16, 4}, {12, 16, 8}, {100, 16, 16}, {0, 16, 1}, {8, 6, 4}, {4, 1, 1},
    };
    for (const GroupCase& c : groupCases)
        EXPECT_EQ(hexlayout::normalizedGroupLength(c.group, c.lineLength), c.normalised)
            << c.group << " in lines of " << c.lineLength;
}

// Line numbers are 64-bit and the scroll bar's range 32-bit: beyond INT_MAX lines one bar unit
// stands for several lines, and both ends of the bar still reach both ends of the document.
TEST(HexLayout, ScrollBarMapping)
{
    // maxFirstLine is lines - whole rows + 1, not below 0: 100 and 19 give 82, 19 and 19 give 1, 5
    // and 19 give 0.
    EXPECT_EQ(hexlayout::maxFirstLine(100, 19), 82);
    EXPECT_EQ(hexlayout::maxFirstLine(19, 19), 1);
    EXPECT_EQ(hexlayout::maxFirstLine(5, 19), 0);

    struct Case {
        const char* what;
        qint64 maxFirst;
        qint64 linesPerStep;
        int maximum;
    };
    const qint64 fortyGiBLines = (qint64(40) << 30) / 16;
    // linesPerScrollStep is maxFirst divided by INT_MAX, rounded up and at least 1. The maximum is
    // maxFirst divided by that step, rounded up. So INT_MAX + 1 needs 2 lines a step and a maximum
    // of 2^30, and 2^59 needs 268435457 lines a step.
    const std::vector<Case> cases = {
        {"one page", 0, 1, 0},
        {"a few lines", 82, 1, 82},
        {"just what the bar counts", INT_MAX, 1, INT_MAX},
        {"one line more", qint64(INT_MAX) + 1, 2, 1073741824},
        {"forty gibibytes", fortyGiBLines - 30, 2, int((fortyGiBLines - 30 + 1) / 2)},
        {"the lines of 2^63 bytes", qint64(1) << 59, 268435457, 2147483641},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexlayout::linesPerScrollStep(c.maxFirst), c.linesPerStep) << c.what;
        const int maximum = hexlayout::scrollMaximum(c.maxFirst, c.linesPerStep);
        EXPECT_EQ(maximum, c.maximum) << c.what;

        // The ends of the bar are the ends of the document.
        EXPECT_EQ(hexlayout::lineAtScrollValue(0, maximum, c.linesPerStep, c.maxFirst), 0) << c.what;
        // The last bar value must map to maxFirst itself rather than to maximum times step, which
        // can go past it when the division rounded up.
        EXPECT_EQ(hexlayout::lineAtScrollValue(maximum, maximum, c.linesPerStep, c.maxFirst), c.maxFirst) << c.what;
        EXPECT_EQ(hexlayout::scrollValueOfLine(0, c.maxFirst, c.linesPerStep, maximum), 0) << c.what;
        EXPECT_EQ(hexlayout::scrollValueOfLine(c.maxFirst, c.maxFirst, c.linesPerStep, maximum), maximum) << c.what;
        // Any bar position shows a line whose position is that bar position again.
        for (int value : {0, 1, maximum / 3, maximum / 2, maximum - 1, maximum}) {
            // When maximum is 0, maximum - 1 is negative and 1 lies past it, so such values are
            // skipped.
            if (value < 0 || value > maximum)
                continue;
            const qint64 line = hexlayout::lineAtScrollValue(value, maximum, c.linesPerStep, c.maxFirst);
            EXPECT_GE(line, 0) << c.what << " at " << value;
            EXPECT_LE(line, c.maxFirst) << c.what << " at " << value;
            // Converting from bar to line and back must land on the same value.
            EXPECT_EQ(hexlayout::scrollValueOfLine(line, c.maxFirst, c.linesPerStep, maximum), value)
                << c.what << " at " << value;
        }
    }
}

TEST(HexLayout, AreasAndPositionsUnderAPoint)
{
    // Defaults: hex column from x = 100, text column from 590, end at 770; the header is row 0.
    struct Case {
        const char* what;
        QPoint content;
        bool header;
        qint64 firstLine, lineCount;
        HexWidget::Area area;
        HexPosition position;
    };
    // Rows are 20 px with the header as row 0, so y = 65 is data row 2, which adds to firstLine. A
    // cell owns the 10 px gap after it, so x = 125 is still byte 0, and x = 255 lies in byte 5's
    // cell, which starts at 250. The text column's leading space counts as character 0, and its
    // trailing space gives column 16. Points below the last line clamp to lineCount - 1, or to 0
    // in an empty document.
    const std::vector<Case> cases = {
        {"the header row", {150, 5}, true, 0, 100, HexWidget::Header, {-1, -1}},
        {"the header row, scrolled", {150, 19}, true, 50, 100, HexWidget::Header, {-1, -1}},
        {"the address of the first line", {5, 25}, true, 0, 100, HexWidget::Address, {0, 0}},
        {"the address column's last pixel", {99, 65}, true, 0, 100, HexWidget::Address, {2, 0}},
        {"the first hex cell", {100, 25}, true, 0, 100, HexWidget::Hex, {0, 0}},
        {"the gap after a hex cell belongs to it", {125, 25}, true, 0, 100, HexWidget::Hex, {0, 0}},
        {"byte 5 on the third line", {255, 65}, true, 0, 100, HexWidget::Hex, {2, 5}},
        {"the hex column's last pixel", {589, 25}, true, 0, 100, HexWidget::Hex, {0, 15}},
        {"the space before the text column", {595, 25}, true, 0, 100, HexWidget::Ascii, {0, 0}},
        {"the first character", {605, 25}, true, 0, 100, HexWidget::Ascii, {0, 0}},
        {"the last character", {755, 25}, true, 0, 100, HexWidget::Ascii, {0, 15}},
        {"the space after it: past the line's bytes", {765, 25}, true, 0, 100, HexWidget::Ascii, {0, 16}},
        {"right of the columns", {770, 25}, true, 0, 100, HexWidget::Outside, {0, -1}},
        {"scrolled down", {255, 65}, true, 1000, 5000, HexWidget::Hex, {1002, 5}},
        {"below the last line", {255, 400}, true, 0, 2, HexWidget::Hex, {1, 5}},
        {"an empty document", {255, 400}, true, 0, 0, HexWidget::Hex, {0, 5}},
        {"without a header the top row is line 0", {255, 5}, false, 0, 100, HexWidget::Hex, {0, 5}},
        {"without a header", {5, 65}, false, 7, 100, HexWidget::Address, {10, 0}},
    };
    for (const Case& c : cases) {
        const Grid g = grid(16, 1, 8, c.header);
        const QList<QRectF> cells = hexlayout::hexColumns(g);
        // areaAt needs only the grid; positionAt also takes the cells from hexColumns and the
        // scroll state.
        EXPECT_EQ(hexlayout::areaAt(g, c.content), c.area) << c.what;
        const HexPosition p = hexlayout::positionAt(g, cells, c.content, c.firstLine, c.lineCount);
        EXPECT_EQ(p, c.position) << c.what << ": " << p.line << ", " << p.column;
    }
}
