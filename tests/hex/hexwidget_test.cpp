/*
 * Tests HexWidget's drawing, mouse and keyboard input, copying, scrolling and document ownership.
 * A View helper sizes the widget and turns visible lines and columns into pixel points for QTest
 * clicks. pageText and buildPage expose the rendered rows and cell formats, which are compared
 * with strings built by dataLine. LongBuffer reports any length while reading zeros, so address
 * widths, line counts and scrolling can be checked for tens of gibibytes without writing them.
 * Large copies are tested on sparse files against the clipboard bound kMaxCopyBytes.
 */
#include "hex/hexcursor.h"
#include "hex/hexmetadata.h"
#include "hex/hexwidget.h"
#include "hex/memorybuffer.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A buffer that claims any length and reads zeros, for address widths and line counts of
// files larger than any test wants to write.
class LongBuffer : public MemoryBuffer
{
public:
    // Only the length is kept. Each read returns zeros, as many as clampedLength yields for the
    // offset and requested length against that total.
    explicit LongBuffer(qint64 length)
        : m_length(length)
    {
    }
    qint64 length() const override { return m_length; }
    QByteArray read(qint64 offset, int length) override
    {
        const qint64 n = clampedLength(offset, length, m_length);
        return QByteArray(n, '\0');
    }

private:
    qint64 m_length;
};

struct View
{
    explicit View(const QByteArray& bytes = {})
    {
        // A fixed size keeps cell positions and visible line counts the same from test to test.
        widget.resize(900, 400);
        widget.setData(bytes);
    }
    // The centre of a byte's cell on a visible line (0 is the first line under the header).
    QPoint hexCell(int visibleLine, int column) const
    {
        // The point is two cell widths into the byte's column, at the middle of its row.
        const qreal cw = widget.cellWidth();
        return QPoint(int(widget.hexColumns().at(column).left() + 2 * cw), yOf(visibleLine));
    }
    QPoint asciiCell(int visibleLine, int column) const
    {
        // For column 4 the point lies 5.5 cell widths past asciiColumnX.
        return QPoint(int(widget.asciiColumnX() + (column + 1.5) * widget.cellWidth()), yOf(visibleLine));
    }
    // Three cell widths in lands among the row's address digits.
    QPoint address(int visibleLine) const { return QPoint(int(widget.cellWidth() * 3), yOf(visibleLine)); }
    int yOf(int visibleLine) const { return int((visibleLine + 1.5) * widget.lineHeight()); }
    // QList::value returns an empty string for a row past the page instead of failing.
    QString line(int i) const { return widget.pageText().value(i); }

    HexWidget widget;
};

// Builds the expected text of a data row: a space, the address, two spaces, sixteen hex slots each
// followed by a space (two spaces for a missing byte), one more space, and the characters padded
// to sixteen.
QString dataLine(const QString& address, const QStringList& hex, const QString& ascii)
{
    QString s = QStringLiteral(" ") + address + QStringLiteral("  ");
    for (int j = 0; j < 16; ++j)
        s += hex.value(j, QStringLiteral("  ")) + QStringLiteral(" ");
    return s + QStringLiteral(" ") + ascii.leftJustified(16, QLatin1Char(' '));
}

} // namespace

TEST(HexWidgetPaint, HeaderAndLinesLineUp)
{
    // The text column shows 7f, e9 and 00 as dots and 20 as a space, while the hex column uses
    // uppercase digits.
    View v(QByteArray::fromHex("41 7f e9 20 00"));
    const QString header = v.line(0);
    EXPECT_EQ(header, QStringLiteral("           00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF "));
    EXPECT_EQ(v.line(1), dataLine(QStringLiteral("00000000"), {"41", "7F", "E9", "20", "00"}, QStringLiteral("A.. .")));
    // The header is one character longer than a data row because of the trailing space after its
    // sixteen column labels.
    EXPECT_EQ(v.line(1).size() + 1, header.size());
}

TEST(HexWidgetPaint, EmptyShortAndLongDocuments)
{
    View empty;
    // An empty document still renders the header and one address row without bytes, and it leaves
    // nothing to scroll.
    EXPECT_EQ(empty.widget.pageText().size(), 2);
    EXPECT_EQ(empty.line(1), dataLine(QStringLiteral("00000000"), {}, {}));
    EXPECT_EQ(empty.widget.verticalScrollBar()->maximum(), 0);

    // Twenty bytes take two rows: the second starts at 0x10 and holds the remaining four.
    View twenty(QByteArray(20, 'a'));
    ASSERT_EQ(twenty.widget.pageText().size(), 3);
    EXPECT_EQ(twenty.line(2), dataLine(QStringLiteral("00000010"), QStringList(4, QStringLiteral("61")), QStringLiteral("aaaa")));

    View based(QByteArray(64, 0));
    // With base 0x1000, page row 3 (the third data row) starts at offset 32, shown as 0x1020.
    based.widget.setBaseAddress(0x1000);
    EXPECT_TRUE(based.line(3).startsWith(QStringLiteral(" 00001020 ")));
}

TEST(HexWidgetPaint, AddressWidthFollowsTheLastAddress)
{
    const qint64 fourGiB = qint64(1) << 32;
    struct Case { qint64 length; unsigned width; };
    // The width follows the last address: 4 GiB - 1 ends at FFFFFFFE and needs eight digits, 4 GiB
    // + 1 ends at 100000000 and needs nine, and 40 GiB still needs nine.
    for (const Case& c : {Case{fourGiB - 1, 8}, Case{fourGiB + 1, 9}, Case{qint64(40) << 30, 9}}) {
        View v;
        v.widget.setData(new LongBuffer(c.length));
        EXPECT_EQ(v.widget.addressWidth(), c.width) << c.length;
    }
    View v(QByteArray(16, 0));
    // A width below eight is raised to eight.
    v.widget.setAddressWidth(4);
    EXPECT_EQ(v.widget.addressWidth(), 8u);
    v.widget.setAddressWidth(1000); // absurd: capped at the width of any 64-bit address
    EXPECT_EQ(v.widget.addressWidth(), 16u);
}

TEST(HexWidgetPaint, GroupsAndAbsurdGroupLengths)
{
    View v(QByteArray(16, 0));
    v.widget.setGroupLength(4);
    // With groups of four, the header labels each group by its first offset, and each group prints
    // its bytes without inner spaces.
    EXPECT_TRUE(v.line(0).contains(QStringLiteral(" 00000000 00000004 00000008 0000000C ")));
    EXPECT_TRUE(v.line(1).contains(QStringLiteral("00000000 00000000 00000000 00000000")));
    // Header and data row stay one trailing space apart in the grouped layout too.
    EXPECT_EQ(v.line(0).size(), v.line(1).size() + 1);
    struct Case { uint group; uint normalised; };
    // Lengths that do not fit are normalised: 3 becomes 2, 12 becomes 8, 100 is held to 16 and 0
    // is raised to 1. Setting the normalised value again must leave it unchanged.
    for (const Case& c : {Case{3, 2}, Case{8, 8}, Case{12, 8}, Case{100, 16}, Case{0, 1}}) {
        v.widget.setGroupLength(c.group);
        EXPECT_EQ(v.widget.options().groupLength, c.normalised) << c.group;
        v.widget.setGroupLength(c.normalised); // stable: a second relayout keeps it
        EXPECT_EQ(v.widget.options().groupLength, c.normalised) << c.group;
    }
    // A line length of zero is refused, and the earlier 16 is kept.
    v.widget.setLineLength(0);
    EXPECT_EQ(v.widget.options().lineLength, 16u);
}

TEST(HexWidgetPaint, NoHeaderWheelAndAutoWidth)
{
    View v(QByteArray(16 * 200, 0));
    // Dropping the header frees one more row of the viewport for data.
    const qint64 withHeader = v.widget.visibleLines(true);
    HexOptions o = v.widget.options();
    o.flags |= HexOptions::NoHeader;
    v.widget.setOptions(o);
    EXPECT_EQ(v.widget.visibleLines(true), withHeader + 1);
    EXPECT_TRUE(v.line(0).startsWith(QStringLiteral(" 00000000 ")));

    v.widget.show();
    v.widget.setScrollSteps(3);
    QWheelEvent half(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.widget.viewport(), &half);
    EXPECT_EQ(v.widget.firstLine(), 2);

    const int before = v.widget.maximumWidth();
    // Auto width lowers the maximum width, but not below the end of the last column; turning it
    // off restores the earlier maximum.
    v.widget.setAutoWidth(true);
    EXPECT_LT(v.widget.maximumWidth(), before);
    EXPECT_GE(v.widget.maximumWidth(), int(v.widget.endColumnX()));
    v.widget.setAutoWidth(false);
    EXPECT_EQ(v.widget.maximumWidth(), before);
}

TEST(HexWidgetPaint, MetadataBackgroundGetsAReadableForeground)
{
    View v(QByteArray(32, 0));
    v.widget.addBackground(1, 2, Qt::white);
    v.widget.addBackground(2, 3, Qt::black);
    const QPalette pal = v.widget.palette();
    // Cell 4 is byte 1 and cell 6 is byte 2. The window-text colour is expected over the white
    // background and the highlighted-text colour over the black one, so each stays readable.
    const HexPageLine line = v.widget.buildPage().at(1);
    // Cells: address, space, then byte 0 and its space, byte 1 and its space, ...
    EXPECT_EQ(line.cells.at(4).format.foreground().color(), pal.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(line.cells.at(6).format.foreground().color(), pal.color(QPalette::Active, QPalette::HighlightedText));
}

TEST(HexWidgetInput, ClicksAndDrags)
{
    View v(QByteArray(16 * 100, 0));
    v.widget.show();
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, v.hexCell(2, 5));
    EXPECT_EQ(v.widget.offset(), 37);
    EXPECT_EQ(v.widget.currentArea(), HexWidget::Hex);
    // A click on the address moves to the first byte of that row, 32.
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, v.address(2));
    EXPECT_EQ(v.widget.offset(), 32);

    // Drag from a hex cell into the text column: the selection grows and the area follows.
    QTest::mousePress(v.widget.viewport(), Qt::LeftButton, {}, v.hexCell(0, 2));
    QMouseEvent move(QEvent::MouseMove, v.asciiCell(1, 4), v.widget.viewport()->mapToGlobal(v.asciiCell(1, 4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.widget.viewport(), &move);
    QTest::mouseRelease(v.widget.viewport(), Qt::LeftButton, {}, v.asciiCell(1, 4));
    EXPECT_EQ(v.widget.selectionStartOffset(), 2);
    EXPECT_EQ(v.widget.selectionEndOffset(), 20);
    EXPECT_EQ(v.widget.currentArea(), HexWidget::Ascii);

    // The header row while scrolled selects nothing.
    v.widget.verticalScrollBar()->setValue(10);
    const qint64 before = v.widget.offset();
    // y = 2 is inside the header row, scrolled or not, so the click must keep both the caret and
    // the selection from the drag.
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, QPoint(int(v.widget.hexColumnX() + 20), 2));
    EXPECT_EQ(v.widget.offset(), before);
    EXPECT_TRUE(v.widget.hexCursor()->hasSelection());
}

TEST(HexWidgetInput, TypingInOverwriteAndInsertMode)
{
    View v(QByteArray(2, 0));
    v.widget.show();
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, v.hexCell(0, 0));
    // In overwrite mode, the first digit goes into byte 0 as 0x0F and the caret stays. The second
    // digit shifts it to 0xF0 and moves on to byte 1.
    QTest::keyClick(&v.widget, Qt::Key_F);
    EXPECT_EQ(v.widget.hexDocument()->at(0), 0x0F);
    EXPECT_EQ(v.widget.offset(), 0);
    QTest::keyClick(&v.widget, Qt::Key_0);
    EXPECT_EQ(v.widget.hexDocument()->at(0), 0xF0);
    EXPECT_EQ(v.widget.offset(), 1);
    QTest::keyClicks(&v.widget, QStringLiteral("41"));
    EXPECT_EQ(v.widget.hexDocument()->at(1), 0x41);
    EXPECT_EQ(v.widget.offset(), 1); // the last byte keeps the caret in overwrite mode

    // Past the end: nothing in overwrite mode, an append in insert mode.
    v.widget.hexCursor()->move(2);
    // In overwrite mode there is no byte at offset 2 to change, so the length stays 2.
    QTest::keyClick(&v.widget, Qt::Key_A);
    EXPECT_EQ(v.widget.hexDocument()->length(), 2);
    v.widget.setCursorMode(HexCursor::Insert);
    v.widget.hexCursor()->move(2);
    // In insert mode, the two digits append the single byte 0x7E.
    QTest::keyClicks(&v.widget, QStringLiteral("7e"));
    ASSERT_EQ(v.widget.hexDocument()->length(), 3);
    EXPECT_EQ(v.widget.hexDocument()->at(2), 0x7E);
}

TEST(HexWidgetInput, ReadOnlyBlocksChangesButNotCopyOrSelectAll)
{
    View v(QByteArray("ABCD"));
    v.widget.show();
    v.widget.setReadOnly(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    // The click in the text column at column 1 puts the caret on B, which Ctrl+C copies below.
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, v.asciiCell(0, 1));
    // Delete, Backspace, a typed X, paste and cut must all leave the bytes alone. The clipboard
    // still holding zz shows that cut did not copy either.
    for (auto [key, mods] : {std::pair{Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier},
                             {Qt::Key_X, Qt::NoModifier}, {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier}})
        QTest::keyClick(&v.widget, key, mods);
    EXPECT_EQ(v.widget.hexDocument()->read(qint64(0), 10), "ABCD");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("zz"));
    QTest::keyClick(&v.widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("B"));
    QTest::keyClick(&v.widget, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(v.widget.selectedBytes(), "ABCD");
}

TEST(HexWidgetInput, CopyGivesHexOrTheBytesThemselves)
{
    View v(QByteArray::fromHex("41 80 00 ff 0a"));
    v.widget.show();
    // Copy follows the current area: the hex column gives the digits 41 and the text column gives
    // the character A.
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, v.hexCell(0, 0));
    QTest::keyClick(&v.widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("41"));
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, v.asciiCell(0, 0));
    QTest::keyClick(&v.widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A"));

    // Binary bytes reach the clipboard unchanged, and one character per byte as text.
    v.widget.selectAll();
    // copy(false) puts the raw bytes under application/octet-stream and as text with one character
    // per byte, so 80 and ff keep their values. copy(true) gives spaced uppercase hex.
    v.widget.copy(false);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->data(QStringLiteral("application/octet-stream")), QByteArray::fromHex("418000ff0a"));
    EXPECT_EQ(mime->text().toLatin1(), QByteArray::fromHex("418000ff0a"));
    v.widget.copy(true);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("41 80 00 FF 0A"));
}

TEST(HexWidgetInput, CopyFormats)
{
    struct Case { HexWidget::CopyMode mode; QByteArray bytes; QString text; };
    // Visual keeps two digits per byte (0x0A), while the array forms drop a leading zero (0xA);
    // the char form writes \x escapes inside quotes.
    const Case cases[] = {
        {HexWidget::Visual, QByteArray::fromHex("0aff41"), QStringLiteral("0x0A, 0xFF, 0x41")},
        {HexWidget::HexArraySquare, QByteArray::fromHex("0aff41"), QStringLiteral("[0xA, 0xFF, 0x41]")},
        {HexWidget::HexArrayCurly, QByteArray::fromHex("0aff41"), QStringLiteral("{0xA, 0xFF, 0x41}")},
        {HexWidget::HexArrayChar, QByteArray::fromHex("0aff41"), QStringLiteral("\"\\xA\\xFF\\x41\"")},
        {HexWidget::Visual, QByteArray::fromHex("80"), QStringLiteral("0x80")},
        {HexWidget::HexArraySquare, QByteArray::fromHex("80"), QStringLiteral("[0x80]")},
        {HexWidget::HexArrayChar, QByteArray::fromHex("80"), QStringLiteral("\"\\x80\"")},
    };
    for (const Case& c : cases) {
        View v(c.bytes);
        v.widget.selectAll();
        v.widget.copyAs(c.mode);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text) << c.text.toStdString();
    }

    // Seventeen bytes give a single line break, before the last element, which the ending checks;
    // with copyAsLineBreaks cleared there is none.
    View v(QByteArray(17, 1));
    v.widget.selectAll();
    v.widget.copyAs(HexWidget::HexArraySquare);
    const QString broken = QGuiApplication::clipboard()->text();
    EXPECT_EQ(broken.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(broken.endsWith(QStringLiteral("0x1, \n0x1]")));
    HexOptions o = v.widget.options();
    o.copyAsLineBreaks = false;
    v.widget.setOptions(o);
    v.widget.copyAs(HexWidget::HexArraySquare);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QLatin1Char('\n')));
}

TEST(HexWidgetInput, RemovalsTakeTheWholeHighlightAndPasteDecodesFirst)
{
    View v(QByteArray("0123456789"));
    v.widget.show();
    // removeSelection after a select-all empties the document.
    v.widget.selectAll();
    EXPECT_EQ(v.widget.selectedBytes(), "0123456789");
    v.widget.removeSelection();
    EXPECT_EQ(v.widget.hexDocument()->length(), 0);

    v.widget.setData(QByteArray("0123456789"));
    // With the caret moved to 6 and the selection extended to 3, Backspace removes bytes 3 to 5
    // and leaves the caret at 3.
    v.widget.hexCursor()->move(6);
    v.widget.hexCursor()->select(3);
    QTest::keyClick(&v.widget, Qt::Key_Backspace);
    EXPECT_EQ(v.widget.hexDocument()->read(qint64(0), 10), "012789");
    EXPECT_EQ(v.widget.offset(), 3);

    v.widget.hexCursor()->move(0);
    // With no selection, Delete removes the byte under the caret, here the 0.
    QTest::keyClick(&v.widget, Qt::Key_Delete);
    EXPECT_EQ(v.widget.hexDocument()->read(qint64(0), 10), "12789");

    v.widget.hexCursor()->move(1);
    v.widget.hexCursor()->select(2);
    // Clipboard text that does not decode as hex changes nothing. 41 42 is decoded to A and B
    // before going in, and the document is expected to read 1AB afterwards.
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz!"));
    v.widget.paste(true);
    EXPECT_EQ(v.widget.hexDocument()->read(qint64(0), 10), "12789");
    QGuiApplication::clipboard()->setText(QStringLiteral("41 42"));
    v.widget.paste(true);
    EXPECT_EQ(v.widget.hexDocument()->read(qint64(0), 10), "1AB");
}

TEST(HexWidgetInput, CommentsShowAsToolTips)
{
    View v(QByteArray(32, 0));
    v.widget.show();
    v.widget.addComment(3, 5, QStringLiteral("a note"));
    // The help event takes widget coordinates, so the viewport point over byte 4, inside the
    // commented range, is mapped first.
    const QPoint at = v.widget.viewport()->mapTo(&v.widget, v.hexCell(0, 4));
    QHelpEvent help(QEvent::ToolTip, at, v.widget.mapToGlobal(at));
    QApplication::sendEvent(&v.widget, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("a note"));
}

TEST(HexWidgetInput, PositionsFromOffsetsAndAddresses)
{
    View v(QByteArray(20, 0));
    v.widget.setBaseAddress(0x100);
    EXPECT_EQ(v.widget.positionFromOffset(20), (HexPosition{-1, -1}));
    EXPECT_EQ(v.widget.positionFromOffset(19), (HexPosition{1, 3}));
    EXPECT_EQ(v.widget.positionFromAddress(0x100), (HexPosition{0, 0}));
}

TEST(HexWidgetScroll, FortyGibibytesReachTheLastLine)
{
    // 40 GiB is 2,684,354,560 lines of 16, more than an int can hold, so scroll-bar values cannot
    // stand for line numbers one to one.
    const qint64 size = qint64(40) << 30;
    View v;
    v.widget.setData(new LongBuffer(size));
    v.widget.show();
    EXPECT_EQ(v.widget.lineCount(), size / 16);
    // Ctrl+End goes to the last byte. The last shown row starts at 0x9FFFFFFF0, 16 bytes before
    // the end at 0xA00000000.
    QTest::keyClick(&v.widget, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v.widget.offset(), size - 1);
    const QStringList page = v.widget.pageText();
    EXPECT_TRUE(page.last().startsWith(QStringLiteral(" 9FFFFFFF0 "))) << page.last().toStdString();

    v.widget.hexCursor()->move(0);
    EXPECT_EQ(v.widget.firstLine(), 0);
    QScrollBar* bar = v.widget.verticalScrollBar();
    // The bar's maximum must reach maxFirstLine. Its middle must land between a third and two
    // thirds of the lines, so the bar's range covers the whole document.
    bar->setValue(bar->maximum());
    EXPECT_EQ(v.widget.firstLine(), v.widget.maxFirstLine());
    EXPECT_TRUE(v.widget.pageText().last().startsWith(QStringLiteral(" 9FFFFFFF0 ")));
    bar->setValue(bar->maximum() / 2);
    EXPECT_GT(v.widget.firstLine(), v.widget.lineCount() / 3);
    EXPECT_LT(v.widget.firstLine(), v.widget.lineCount() * 2 / 3);
}

// Wherever the caret goes, its whole line is on screen: a row cut by the viewport's bottom edge
// does not count as shown, whatever the viewport's height.
TEST(HexWidgetScroll, EveryCaretMoveShowsTheCaretsWholeLine)
{
    View v;
    // 1 MiB of zeros is 65,536 lines, enough for PageDown and forty Down steps without reaching
    // the end.
    v.widget.setData(new LongBuffer(qint64(1) << 20));
    v.widget.show();
    const qreal lh = v.widget.lineHeight();
    ASSERT_GT(lh, 0);
    // The header is the viewport's first row, so the caret's row r ends at (r + 2) line heights.
    // With a line height of 20 and a 305-pixel viewport, row 13 ends at 300 and fits; row 14 ends
    // at 320 and does not. The small tolerance absorbs rounding.
    const auto wholeLineShown = [&] {
        const qint64 row = v.widget.hexCursor()->line() - v.widget.firstLine();
        // The header takes the first row.
        return row >= 0 && (row + 2) * lh <= v.widget.viewport()->height() + 1e-6;
    };
    const auto describe = [&] {
        return ::testing::Message() << "viewport " << v.widget.viewport()->height() << " px, line height " << lh
                                    << ", caret line " << v.widget.hexCursor()->line() << ", first line "
                                    << v.widget.firstLine();
    };
    // Heights from a whole number of rows to just short of the next.
    for (const qreal part : {0.0, 0.25, 0.5, 0.9}) {
        // The height grows by a fraction of a line on each pass, so the bottom row is sometimes
        // cut by the edge.
        v.widget.resize(900, 300 + int(part * lh));
        // Pending events are processed so the resize has reached the viewport before keys are
        // sent.
        QCoreApplication::processEvents();
        SCOPED_TRACE(v.widget.viewport()->height());
        v.widget.setFocus();
        QTest::keyClick(&v.widget, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(wholeLineShown()) << describe();
        QTest::keyClick(&v.widget, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_TRUE(wholeLineShown()) << describe();
        QTest::keyClick(&v.widget, Qt::Key_PageDown);
        EXPECT_TRUE(wholeLineShown()) << describe();
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(&v.widget, Qt::Key_Down);
            ASSERT_TRUE(wholeLineShown()) << "after " << i + 1 << " steps down: " << describe();
        }
        // A direct cursor move to offset 524,288, in the middle, must scroll too, not only key
        // presses.
        v.widget.hexCursor()->move(qint64(1) << 19);
        EXPECT_TRUE(wholeLineShown()) << describe();
        // Ctrl+Home returns to the top, so every height starts from the same place.
        QTest::keyClick(&v.widget, Qt::Key_Home, Qt::ControlModifier);
    }
}

// Clearing the view again and again (the hex page does on each document change while it is
// hidden) leaves one empty document, not one per call.
TEST(HexWidgetDocument, NoDocumentKeepsOnePlaceholder)
{
    View v(QByteArrayLiteral("typed into the placeholder"));
    // Only direct children are counted, which are the documents the widget itself parents.
    const auto documents = [&] { return v.widget.findChildren<HexDocument*>(Qt::FindDirectChildrenOnly).size(); };
    EXPECT_EQ(documents(), 1);
    for (int i = 0; i < 50; ++i)
        v.widget.setDocument(nullptr);
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(v.widget.hexDocument()->length(), 0);

    // A document of someone else's stays theirs; the placeholder is still one.
    QObject owner;
    // The document's parent is owner, and showing it must not change that.
    HexDocument* real = HexDocument::fromMemory<MemoryBuffer>(QByteArrayLiteral("evidence"), &owner);
    v.widget.setDocument(real);
    for (int i = 0; i < 3; ++i) {
        v.widget.setDocument(nullptr);
        v.widget.setDocument(real);
    }
    // At most one widget-parented document remains while the real one is shown.
    EXPECT_LE(documents(), 1);
    EXPECT_EQ(real->parent(), &owner);
    EXPECT_EQ(v.widget.hexDocument(), real);

    // The owner deleting the document shown leaves one placeholder in its place.
    delete real;
    EXPECT_EQ(documents(), 1);
    ASSERT_NE(v.widget.hexDocument(), nullptr);
    EXPECT_EQ(v.widget.hexDocument()->parent(), &v.widget);
}

TEST(HexWidgetPaint, TheCaretIsABlockOrAnUnderlineAndDimAwayFromTheCurrentArea)
{
    View v(QByteArray(32, 0));
    v.widget.show();
    v.widget.setFocus();
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, v.hexCell(0, 0));
    ASSERT_EQ(v.widget.currentArea(), HexWidget::Hex);
    const QPalette pal = v.widget.palette();
    // Without focus, the caret's strong colours come from the Disabled group, so the expectation
    // follows whether focus was gained.
    const QPalette::ColorGroup strong = v.widget.hasFocus() ? QPalette::Active : QPalette::Disabled;
    const auto caretCells = [&] {
        // Cell 2 is byte 0 in the hex column. Cell 35 comes after 16 bytes of two cells each and
        // the gap, and is byte 0's character.
        const HexPageLine line = v.widget.buildPage().at(1);
        // Cells: address, space, byte 0, its space, ... 16 bytes with spaces, a space, 16 characters.
        return std::pair{line.cells.at(2).format, line.cells.at(2 + 32 + 1).format};
    };
    auto [hex, ascii] = caretCells();
    // In overwrite mode the caret is a block, with window text behind and the base colour in
    // front. In the area that is not current it uses the Disabled window-text colour.
    EXPECT_EQ(hex.background().color(), pal.color(strong, QPalette::WindowText));
    EXPECT_EQ(hex.foreground().color(), pal.color(strong, QPalette::Base));
    EXPECT_EQ(ascii.background().color(), pal.color(QPalette::Disabled, QPalette::WindowText));

    // Insert mode draws an underline in the window-text colour and no background.
    v.widget.setCursorMode(HexCursor::Insert);
    std::tie(hex, ascii) = caretCells();
    EXPECT_TRUE(hex.fontUnderline());
    EXPECT_EQ(hex.underlineColor(), pal.color(strong, QPalette::WindowText));
    EXPECT_EQ(hex.background().style(), Qt::NoBrush);
}

TEST(HexWidgetInput, BadInputChangesNothingItShouldNot)
{
    View v;
    v.widget.show();
    // On an empty document, deletions, moves, typing, Ctrl+End and a click near the right edge
    // must change nothing.
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down,
                        Qt::Key_PageDown, Qt::Key_End, Qt::Key_A, Qt::Key_1})
        QTest::keyClick(&v.widget, key);
    QTest::keyClick(&v.widget, Qt::Key_End, Qt::ControlModifier);
    QTest::mouseClick(v.widget.viewport(), Qt::LeftButton, {}, QPoint(v.widget.viewport()->width() - 5, 100));
    EXPECT_EQ(v.widget.hexDocument()->length(), 0);

    // A caret left past the end when the bytes shrink: typing in overwrite mode does nothing.
    v.widget.setData(QByteArray(40, 'x'));
    v.widget.hexCursor()->move(39);
    v.widget.setData(QByteArray(8, 'y'));
    v.widget.hexCursor()->move(30);
    QTest::keyClick(&v.widget, Qt::Key_B);
    QTest::keyClick(&v.widget, Qt::Key_Delete);
    EXPECT_EQ(v.widget.hexDocument()->read(qint64(0), 100), QByteArray(8, 'y'));
    // Eight bytes take a single row under the header.
    EXPECT_EQ(v.widget.pageText().size(), 2);
}

TEST(HexWidgetInput, CopyBeyondTheClipboardBoundIsRefusedAtOnceAndBelowItIsByteExact)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sparse files: their size costs no disk.
    const auto sparse = [&dir](const QString& name, qint64 size, const QByteArray& head, const QByteArray& tail) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        EXPECT_EQ(file.write(head), head.size());
        EXPECT_TRUE(file.seek(size - tail.size()));
        EXPECT_EQ(file.write(tail), tail.size());
        return path;
    };
    // head and tail are 4,096 bytes each. 00, ff, 0a and 0d lead the head and ff ends the tail, so
    // a copy that altered or dropped such bytes would differ.
    const QByteArray head = QByteArray::fromHex("00ff41800a0d") + QByteArray(4090, 'h');
    const QByteArray tail = QByteArray(4095, 't') + QByteArray::fromHex("ff");

    struct Case {
        qint64 size;
        bool copied;
    };
    // Five GiB and one byte over kMaxCopyBytes are refused; exactly kMaxCopyBytes is copied in
    // full.
    for (const Case c : {Case{qint64(5) << 30, false}, Case{HexWidget::kMaxCopyBytes + 1, false},
                         Case{HexWidget::kMaxCopyBytes, true}}) {
        const QString path = sparse(QStringLiteral("f%1.bin").arg(c.size), c.size, head, tail);
        View v;
        HexDocument* document = HexDocument::fromLargeFile(path, nullptr);
        ASSERT_TRUE(document);
        v.widget.setDocument(document); // the view owns it
        v.widget.setReadOnly(true);
        v.widget.show();
        // QSignalSpy records each copyRefused emission with its message argument.
        QSignalSpy refused(&v.widget, &HexWidget::copyRefused);
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&v.widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&v.widget, Qt::Key_C, Qt::ControlModifier);
        // The time covers select-all and copy, and the check on it is made only for the refused
        // sizes.
        const qint64 elapsed = timer.elapsed();
        // Select-all must span the whole file in every case, so a refusal comes from the size, not
        // from a partial selection.
        EXPECT_EQ(v.widget.hexCursor()->selectionLength(), c.size);
        if (c.copied) {
            EXPECT_EQ(refused.count(), 0);
            const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
            ASSERT_TRUE(mime);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The copied bytes must equal the whole file as read from disk, including the
            // unwritten middle.
            EXPECT_TRUE(mime->data(QStringLiteral("application/octet-stream")) == file.readAll());
        } else {
            // Refused before a byte is read: well within 100 ms on any machine this runs on.
            EXPECT_LT(elapsed, 2000) << c.size;
            ASSERT_EQ(refused.count(), 1) << c.size;
            const QString message = refused.first().first().toString();
            EXPECT_TRUE(message.contains(QStringLiteral("Export"))) << message.toStdString();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
            // copyAs is refused too: it returns false and emits a second signal.
            EXPECT_FALSE(v.widget.copyAs(HexWidget::HexArrayCurly));
            EXPECT_EQ(refused.count(), 2);
        }
    }

    // A cut that cannot reach the clipboard removes nothing.
    View v;
    // A LongBuffer twice the bound gives a selection too large for the clipboard, and cut must
    // then keep all the bytes.
    v.widget.setData(new LongBuffer(HexWidget::kMaxCopyBytes * 2));
    v.widget.selectAll();
    v.widget.cut(false);
    EXPECT_EQ(v.widget.hexDocument()->length(), HexWidget::kMaxCopyBytes * 2);
}
