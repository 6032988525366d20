#include "hex/hexmetadata.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
QList<qint64> linesOf(const HexMetadata& m, qint64 upTo = 10)
{
    QList<qint64> lines;
    for (qint64 l = 0; l <= upTo; ++l) {
        // lineItems returns null for a line without items.
        if (m.lineItems(l))
            lines << l;
    }
    return lines;
}
} // namespace

TEST(HexMetadata, ItemsAreStoredWholeInEveryLineTheyTouch)
{
    HexOptions options;
    HexMetadata m(&options);
    QSignalSpy changed(&m, &HexMetadata::changed);
    struct Case { qint64 begin, end; QList<qint64> lines; int emitted; };
    const Case cases[] = {
        {8, 40, {0, 1, 2}, 1}, {0, 16, {0}, 1}, {15, 17, {0, 1}, 1}, {10, 10, {}, 0}, {20, 10, {}, 0}};
    for (const Case& c : cases) {
        m.removeAll();
        changed.clear();
        m.addBackground(c.begin, c.end, Qt::red);
        EXPECT_EQ(linesOf(m), c.lines) << c.begin << ".." << c.end;
        EXPECT_EQ(changed.count(), c.emitted) << c.begin << ".." << c.end;
        for (qint64 line : c.lines) {
            EXPECT_EQ(m.lineItems(line)->first().begin, c.begin);
            EXPECT_EQ(m.lineItems(line)->first().end, c.end);
        }
    }
}

TEST(HexMetadata, ALineLengthOfZeroStoresNothing)
{
    HexOptions options;
    options.lineLength = 0;
    HexMetadata m(&options);
    QSignalSpy changed(&m, &HexMetadata::changed);
    m.addComment(0, 100, QStringLiteral("c"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(m.commentAt(0, 0).isEmpty());
}

TEST(HexMetadata, CommentsJoinAndTheEndIsExclusive)
{
    HexOptions options;
    HexMetadata m(&options);
    m.addComment(3, 6, QStringLiteral("first"));
    // addCommentSpan takes a begin and a length, so 5, 1 covers only byte 5, where both comments
    // meet and join with a newline in the order added.
    m.addCommentSpan(5, 1, QStringLiteral("second"));
    EXPECT_EQ(m.commentAt(0, 5), QStringLiteral("first\nsecond"));
    EXPECT_EQ(m.commentAt(0, 6), QString());
    EXPECT_EQ(m.commentAt(0, 3), QStringLiteral("first"));
}

TEST(HexMetadata, RemovalsAndTheirSignals)
{
    HexOptions options;
    HexMetadata m(&options);
    QSignalSpy changed(&m, &HexMetadata::changed);

    // Clearing already empty metadata still sends changed, while removing a line that holds
    // nothing sends none.
    m.removeAll();
    EXPECT_EQ(changed.count(), 1);
    m.removeLine(3);
    EXPECT_EQ(changed.count(), 1);

    m.addRange(0, 4, Qt::red, Qt::blue, {});
    changed.clear();
    m.unhighlight(0);
    EXPECT_EQ(m.lineItems(0), nullptr);
    EXPECT_EQ(changed.count(), 1);

    m.addRange(0, 4, {}, Qt::blue, QStringLiteral("note"));
    changed.clear();
    m.removeComments(0);
    ASSERT_NE(m.lineItems(0), nullptr);
    EXPECT_TRUE(m.lineItems(0)->first().comment.isEmpty());
    EXPECT_TRUE(m.lineItems(0)->first().background.isValid());
    // Changed in place, nothing removed: still announced, or a view keeps stale colours.
    EXPECT_EQ(changed.count(), 1);

    m.removeBackground(0);
    EXPECT_EQ(m.lineItems(0), nullptr);
}

TEST(HexMetadata, RedistributionReAddsEachItemOnce)
{
    HexOptions options;
    HexMetadata m(&options);
    m.addBackground(8, 40, Qt::red);
    m.addComment(0, 2, QStringLiteral("head"));
    options.lineLength = 8;
    QSignalSpy changed(&m, &HexMetadata::changed);
    m.redistribute();
    EXPECT_EQ(linesOf(m), (QList<qint64>{0, 1, 2, 3, 4}));
    for (qint64 line = 1; line <= 4; ++line)
        EXPECT_EQ(m.lineItems(line)->size(), 1) << line;
    EXPECT_EQ(m.lineItems(0)->size(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m.commentAt(0, 1), QStringLiteral("head"));
}
