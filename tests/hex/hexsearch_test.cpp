#include "hex/hexcursor.h"
#include "hex/hexdocument.h"
#include "hex/hexsearch.h"
#include "hex/hexwidget.h"
#include "hexsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace HexSearchOption;
using Mode = HexSearchMode;
using Dir = HexSearchDirection;

// Each case gives a value, a mode, option bits and the hex that valueToBytes should produce; an
// empty hex means the value cannot become bytes in that mode.
TEST(HexSearch, ValuesToBytes)
{
    struct Case { QVariant value; Mode mode; unsigned options; QByteArray hex; };
    // Worked example: 300 is 0x012c, so with no width flag it comes out as the big-endian bytes 01
    // 2c, Width8 keeps only the low byte 2c, and Width64 | LittleEndian puts 2c 01 first and pads
    // with six zero bytes.
    const Case cases[] = {
        {300, Mode::Integer, 0, "012c"},
        {300, Mode::Integer, Width8, "2c"},
        {300, Mode::Integer, Width64 | LittleEndian, "2c01000000000000"},
        {0x1234, Mode::Integer, 0, "1234"},
        {0x1234, Mode::Integer, LittleEndian, "3412"},
        {0x1234, Mode::Integer, Width32, "00001234"},
        {7, Mode::Integer, 0x40000000u, "07"}, // unknown bits are ignored
        {QStringLiteral("abc"), Mode::Text, 0, "616263"},
        {QByteArray("\x01\xff", 2), Mode::Text, 0, "01ff"},
        {QStringLiteral("4F 5a 00"), Mode::HexPattern, 0, "4f5a00"},
        {QStringLiteral("4F??"), Mode::HexPattern, 0, ""},
        {1.5, Mode::FloatingPoint, DoublePrecision, "3ff8000000000000"},
        {1.5, Mode::FloatingPoint, DoublePrecision | LittleEndian, "000000000000f83f"},
        {1.5, Mode::FloatingPoint, SinglePrecision, "3fc00000"},
        {1.5, Mode::FloatingPoint, SinglePrecision | LittleEndian, "0000c03f"},
        {1.5, Mode::FloatingPoint, 0, ""},
        {QStringLiteral("not a number"), Mode::Integer, 0, ""},
        {QStringLiteral("not a number"), Mode::FloatingPoint, DoublePrecision, ""},
        {QVariant::fromValue(QPoint(1, 2)), Mode::Text, 0, ""},
        {QVariant::fromValue(QPoint(1, 2)), Mode::HexPattern, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexTools::valueToBytes(c.value, c.mode, c.options).toHex(), c.hex) << c.value.toString().toStdString();
}

// normalizePattern rewrites its argument by reference, dropping spaces but keeping letter case,
// and reports the byte count through length. An odd digit count, a letter beyond F, or a pattern
// that is null or only spaces is rejected.
TEST(HexSearch, Patterns)
{
    struct Case { QString pattern; bool valid; qint64 length; QString normalised; };
    const Case cases[] = {
        {QStringLiteral("4F 5a ?? 00"), true, 4, QStringLiteral("4F5a??00")},
        {QStringLiteral("4f5A??00"), true, 4, QStringLiteral("4f5A??00")},
        {QStringLiteral("??"), true, 1, QStringLiteral("??")},
        {QStringLiteral("4F 5"), false, 0, {}},
        {QStringLiteral("4G00"), false, 0, {}},
        {QStringLiteral("4F5Z"), false, 0, {}},
        {QString(), false, 0, {}},
        {QStringLiteral("  "), false, 0, {}},
    };
    for (const Case& c : cases) {
        // A copy is passed because the call rewrites its argument, and the untouched original is
        // needed again for the second call.
        QString pattern = c.pattern;
        qint64 length = 0;
        EXPECT_EQ(HexTools::normalizePattern(pattern, length), c.valid) << c.pattern.toStdString();
        // Length and normalised text are compared only on success, since the invalid cases carry
        // zero and a null string.
        if (c.valid) {
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(pattern, c.normalised);
            // Twice: the second answer comes from the cache and is the same.
            QString again = c.pattern;
            EXPECT_TRUE(HexTools::normalizePattern(again, length));
            EXPECT_EQ(again, c.normalised);
        }
    }
    EXPECT_FALSE(HexTools::normalizePattern(QStringLiteral("4G00"))); // invalid ones never enter the cache
    // The five bytes 4f 5a 01 00 09 match the four-byte pattern with 01 under the wildcard, so a
    // trailing extra byte does not stop a match; three bytes are too few.
    EXPECT_TRUE(HexTools::matchesPattern(QByteArray("\x7f", 1), QStringLiteral("??")));
    EXPECT_TRUE(HexTools::matchesPattern(QByteArray("\x4f\x5a\x01\x00\x09", 5), QStringLiteral("4F5a??00")));
    EXPECT_FALSE(HexTools::matchesPattern(QByteArray("\x4f\x5a\x01", 3), QStringLiteral("4F5a??00")));
}

TEST(HexSearch, SearchesInEveryDirection)
{
    // 0        1         2
    // 0123456789012345678901234
    // xxABCxxxabcxx\x41xxab
    const QByteArray doc = QByteArray("xxABCxxxabcxx") + QByteArray("\x41\x00\x61", 3) + "xxab";
    // Without MatchCase, text folds case, so abc searched from 0 first meets ABC at 2; with
    // MatchCase the match is abc at 8. Backward from 19, ab is found at 18 and ends on the last
    // byte, while bcx cannot start that late and is found at 9.
    struct Case { const char* what; QVariant value; qint64 start; Mode mode; unsigned options; Dir dir; HexMatch match; };
    const Case cases[] = {
        {"folds text", QStringLiteral("abc"), 0, Mode::Text, 0, Dir::TowardEnd, {2, 3}},
        {"matches case", QStringLiteral("abc"), 0, Mode::Text, MatchCase, Dir::TowardEnd, {8, 3}},
        {"starts on an occurrence", QStringLiteral("abc"), 8, Mode::Text, MatchCase, Dir::TowardEnd, {8, 3}},
        {"ends at the end", QStringLiteral("ab"), 19, Mode::Text, MatchCase, Dir::TowardStart, {18, 2}},
        {"last byte starts the value", QStringLiteral("bcx"), 19, Mode::Text, MatchCase, Dir::TowardStart, {9, 3}},
        {"wraps", QStringLiteral("ABC"), 10, Mode::Text, MatchCase, Dir::WrapAround, {2, 3}},
        {"does not wrap", QStringLiteral("ABC"), 10, Mode::Text, MatchCase, Dir::TowardEnd, {}},
        {"integer never folds", 0x41, 14, Mode::Integer, 0, Dir::TowardEnd, {}},
        {"integer", 0x41, 0, Mode::Integer, 0, Dir::TowardEnd, {2, 1}},
        {"wildcards", QStringLiteral("41 ?? 61"), 0, Mode::HexPattern, 0, Dir::WrapAround, {13, 3}},
        {"wildcards backward", QStringLiteral("78 ?? 61"), 19, Mode::HexPattern, 0, Dir::TowardStart, {16, 3}},
        {"caret", QStringLiteral("xab"), -1, Mode::Text, MatchCase, Dir::TowardEnd, {17, 3}},
        {"start below -1", QStringLiteral("x"), -2, Mode::Text, 0, Dir::TowardEnd, {}},
        {"start past the end", QStringLiteral("x"), 100, Mode::Text, 0, Dir::WrapAround, {}},
        {"invalid pattern", QStringLiteral("4G"), 0, Mode::HexPattern, 0, Dir::TowardEnd, {}},
        {"unexpected type", QVariant::fromValue(QPoint()), 0, Mode::Text, 0, Dir::TowardEnd, {}},
    };
    // A start of -1 begins at the caret, which is placed at 16 here, so xab is found at 17. Starts
    // below -1 or past the end give no match, even with wrap-around.
    for (const Case& c : cases) {
        // A fresh widget per case gives every search the same document and the same caret.
        HexWidget view;
        view.setData(doc);
        view.hexCursor()->move(16);
        EXPECT_EQ(HexTools::search(&view, c.value, c.start, c.mode, c.options, c.dir), c.match) << c.what;
    }

    HexWidget whole;
    whole.setData(QByteArray("abcd"));
    // A value as long as the whole document matches at 0 with length 4.
    EXPECT_EQ(HexTools::search(&whole, QStringLiteral("abcd"), 0, Mode::Text, 0, Dir::TowardEnd), (HexMatch{0, 4}));
    EXPECT_EQ(HexTools::search(&whole, QStringLiteral("61626364"), 0, Mode::HexPattern, 0, Dir::TowardEnd), HexMatch{});
    HexWidget empty;
    // An empty document has no byte for even a one-byte wildcard, so nothing is found, even with
    // wrap-around.
    EXPECT_EQ(HexTools::search(&empty, QStringLiteral("??"), 0, Mode::HexPattern, 0, Dir::WrapAround), HexMatch{});
}

// find, on the widget or on its cursor, returns the match offset or -1 and selects the match.
// searchAndReplace returns the span of the bytes it put in and is undone in two steps.
TEST(HexSearch, FindSelectsAndReplaceIsUndoable)
{
    HexWidget view;
    view.setData(QByteArray("one two three two"));
    // Searching from 5 leaves the first two, at 4, behind the start, so the search reaches the
    // second one at 14.
    EXPECT_EQ(view.find(QStringLiteral("two"), 5, Mode::Text, 0, Dir::WrapAround), 14);
    EXPECT_EQ(view.selectedBytes(), "two");
    EXPECT_EQ(view.hexCursor()->find(QStringLiteral("missing"), -1, Mode::Text, 0, Dir::WrapAround), -1);

    // The replacement sits at 4 with length 1, the size of the bytes of 2, not of the text it
    // replaced.
    const HexMatch replaced = HexTools::searchAndReplace(&view, QStringLiteral("two"), QStringLiteral("2"), 0,
                                                         Mode::Text, 0, Dir::TowardEnd);
    EXPECT_EQ(replaced, (HexMatch{4, 1}));
    EXPECT_EQ(view.hexDocument()->read(qint64(0), 100), "one 2 three two");
    // The first undo takes back the insertion and keeps the removal, which leaves two spaces
    // together; the second undo restores the original.
    view.undo();
    EXPECT_EQ(view.hexDocument()->read(qint64(0), 100), "one  three two");
    view.undo();
    EXPECT_EQ(view.hexDocument()->read(qint64(0), 100), "one two three two");

    // A replacement that cannot become bytes, here a pattern with a wildcard, makes the whole call
    // return no match.
    EXPECT_EQ(HexTools::searchAndReplace(&view, QStringLiteral("74776f"), QStringLiteral("4F??"), 0, Mode::HexPattern,
                                         0, Dir::TowardEnd),
              HexMatch{});
    // On a read-only view, replace returns -1 and the bytes stay as they were.
    view.setReadOnly(true);
    EXPECT_EQ(view.replace(QStringLiteral("two"), QStringLiteral("2"), 0, Mode::Text, 0, Dir::TowardEnd), -1);
    EXPECT_EQ(view.hexDocument()->read(qint64(0), 100), "one two three two");
}

// QFile::resize extends the file without writing the bytes in between, so the five billion bytes
// cost little disk on file systems with sparse files. MARK is written at 4 GiB + 3, an offset that
// needs more than 32 bits.
TEST(HexSearch, ReachesPastFourGibibytesBothWays)
{
    HexFiles files;
    const QString path = files.path(QStringLiteral("sparse.bin"));
    const qint64 fourGiB = qint64(1) << 32;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(5'000'000'000));
        ASSERT_TRUE(f.seek(fourGiB + 3));
        ASSERT_EQ(f.write("MARK"), 4);
    }
    HexWidget view;
    // The document is parented to the view, so it is destroyed with it.
    view.setDocument(HexDocument::fromLargeFile(path, &view));
    // The forward search starts 1 MiB before 4 GiB, so it must cross the 32-bit boundary to reach
    // the mark.
    EXPECT_EQ(HexTools::search(&view, QStringLiteral("MARK"), fourGiB - (1 << 20), Mode::Text, MatchCase, Dir::TowardEnd),
              (HexMatch{fourGiB + 3, 4}));
    // Backward from the last byte, near five billion, a pattern with a wildcard in third place
    // still matches MARK at 4 GiB + 3.
    EXPECT_EQ(HexTools::search(&view, QStringLiteral("4D 41 ?? 4B"), view.hexDocument()->length() - 1, Mode::HexPattern,
                               0, Dir::TowardStart),
              (HexMatch{fourGiB + 3, 4}));
    // A file on disk cannot change: nothing is replaced.
    EXPECT_EQ(HexTools::searchAndReplace(&view, QStringLiteral("MARK"), QStringLiteral("X"), fourGiB, Mode::Text,
                                         MatchCase, Dir::TowardEnd),
              HexMatch{});
}
