/*
 * Tests HexCursor's caret and selection over lines of 16 bytes, the default these numbers assume.
 * Offsets map to line and column positions. Selections include both ends and are ordered whichever
 * way they are made, and a negative coordinate keeps the current one. Mode signals fire only on a
 * real change, and addresses add the base from HexOptions.
 */
#include "hex/hexcursor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(HexCursor, MoveThenSelectCoversBothEnds)
{
    HexOptions options;
    HexCursor cursor(&options);
    cursor.move(35);
    EXPECT_EQ(cursor.position(), (HexPosition{2, 3}));
    EXPECT_EQ(cursor.offset(), 35);
    EXPECT_FALSE(cursor.hasSelection());
    // Selecting to 40 moves the caret there and covers 35 to 40, both included, so six bytes.
    cursor.select(40);
    EXPECT_EQ(cursor.position(), (HexPosition{2, 8}));
    EXPECT_EQ(cursor.selectionLength(), 6);
    struct Case { qint64 line, column; bool selected; };
    for (const Case& c : {Case{2, 3, true}, Case{2, 8, true}, Case{2, 9, false}, Case{2, 2, false}, Case{1, 5, false}})
        EXPECT_EQ(cursor.isSelected(c.line, c.column), c.selected) << c.line << "," << c.column;
}

TEST(HexCursor, SelectSizeCountsTheCaretsByte)
{
    HexOptions options;
    HexCursor cursor(&options);
    struct Case { qint64 size; qint64 start, end; };
    // Sizes 1, 0 and -1 all select the caret's byte alone. Otherwise the selection reaches size -
    // 1 bytes forward, or for a negative size that many backward: -3 from 10 covers 8 to 10.
    for (const Case& c : {Case{4, 10, 13}, Case{1, 10, 10}, Case{0, 10, 10}, Case{-1, 10, 10}, Case{-3, 8, 10}}) {
        cursor.move(10);
        cursor.selectSize(c.size);
        EXPECT_EQ(cursor.selectionStartOffset(), c.start) << c.size;
        EXPECT_EQ(cursor.selectionEndOffset(), c.end) << c.size;
    }
}

TEST(HexCursor, BackwardSelectionAndClearing)
{
    HexOptions options;
    HexCursor cursor(&options);
    cursor.move(HexPosition{3, 0});
    cursor.select(HexPosition{1, 5});
    // A selection made backwards still reports the earlier end as its start.
    EXPECT_EQ(cursor.selectionStart(), (HexPosition{1, 5}));
    EXPECT_EQ(cursor.selectionEnd(), (HexPosition{3, 0}));
    EXPECT_TRUE(cursor.isSelected(2, 0));
    EXPECT_TRUE(cursor.isSelected(1, 15));
    EXPECT_FALSE(cursor.isSelected(1, 4));
    EXPECT_FALSE(cursor.isSelected(3, 1));
    cursor.clearSelection();
    EXPECT_EQ(cursor.position(), (HexPosition{3, 0}));
    EXPECT_FALSE(cursor.hasSelection());

    QSignalSpy moved(&cursor, &HexCursor::positionChanged);
    // A -1 line or column keeps the caret's current one, so {-1, 7} moves only the column.
    cursor.select(HexPosition{-1, 7});
    EXPECT_EQ(cursor.position(), (HexPosition{3, 7}));
    cursor.select(HexPosition{-1, -1});
    EXPECT_EQ(moved.count(), 2); // announced even when nothing changed
}

TEST(HexCursor, ModeAnnouncesOnlyChanges)
{
    HexOptions options;
    HexCursor cursor(&options);
    QSignalSpy mode(&cursor, &HexCursor::modeChanged);
    // Overwrite is already the mode, so no signal is emitted.
    cursor.setMode(HexCursor::Overwrite);
    EXPECT_EQ(mode.count(), 0);
    cursor.switchMode();
    cursor.switchMode();
    EXPECT_EQ(mode.count(), 2);
    EXPECT_EQ(cursor.mode(), HexCursor::Overwrite);
}

TEST(HexCursor, AddressesFollowTheBase)
{
    HexOptions options;
    options.baseAddress = 0x1000;
    HexCursor cursor(&options);
    cursor.move(HexPosition{2, 1});
    // 0x1000 + 2 x 16 + 1 = 0x1021. The line address is the same without the column.
    EXPECT_EQ(cursor.address(), 0x1021u);
    EXPECT_EQ(cursor.lineAddress(), 0x1020u);
}
