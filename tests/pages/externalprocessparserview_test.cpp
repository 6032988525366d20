/*
 * Tests the read-only view of an external metadata reader's report. The view starts a reader's run
 * only while it is visible and only if the reader has not run yet. It redraws on state changes
 * rather than on each textChanged, clears for a new run or URL, and shows a failure's reason. It
 * drops a null or destroyed reader and colours bare section titles. ScriptedReader launches no
 * process, so each test moves the state by hand; the last test runs the real mediainfo reader on a
 * clip.
 */
#include "../analysis/metadatatestsupport.h"
#include "analysis/externalprocessparser.h"
#include "analysis/externalprocessparser_p.h"
#include "analysis/mediainfoparser.h"
#include "pages/externalprocessparserview.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>


namespace {

// A reader whose runs the test finishes by hand.
class ScriptedReader : public ExternalProcessParser
{
public:
    // Built on a fresh private part with no parent.
    ScriptedReader()
        : ExternalProcessParser(std::make_unique<ExternalProcessParserPrivate>(), nullptr)
    {
    }
    // Counts runs so tests can see whether the view started one, and enters PROCESSING without
    // producing any text.
    void parse() override
    {
        ++parses;
        setState(PROCESSING);
    }
    // Appends rather than replaces, so finishing with "first" and then " second" leaves "first
    // second". The signal carries the whole text, and DONE is the state the view reacts to.
    void finish(const QString& report)
    {
        d_func()->text += report;
        emit textChanged(d_func()->text);
        setState(DONE);
    }
    int parses = 0;
};

// The lines of the view drawn in the section-title colour over their whole length.
QStringList colouredLines(const ExternalProcessParserView& view)
{
    // Formats are read from each block's layout, so any queued highlighting must run first.
    QCoreApplication::processEvents(); // the highlighter's first pass may be queued
    QStringList lines;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            // A title's range starts at 0 and spans the block less one, because a block's length
            // counts its closing separator. Its colour must be 0xCE, 0xF5, 0x3A in a solid brush.
            if (range.start == 0 && range.length == block.length() - 1
                && range.format.foreground().color() == QColor(0xCE, 0xF5, 0x3A)
                && range.format.foreground().style() == Qt::SolidPattern)
                lines << block.text();
        }
    }
    return lines;
}

TEST(MetadataTextView, SetUp)
{
    ExternalProcessParserView view;
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.objectName(), QStringLiteral("metadataExternalParserTextEdit"));
    EXPECT_EQ(view.document()->documentMargin(), 0);
    EXPECT_EQ(view.model(), nullptr);
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

// A reader that is already DONE is drawn on setModel with no second parse. modelChanged fires
// once, with the reader as its argument.
TEST(MetadataTextView, DoneReaderIsShownAtOnceAndNotRunAgain)
{
    ScriptedReader reader;
    reader.setUrl(QStringLiteral("/media/one.mp4"));
    reader.parse();
    reader.finish(QStringLiteral("General\nFormat : MPEG-4\n"));
    ExternalProcessParserView view;
    view.show();
    QSignalSpy changed(&view, &ExternalProcessParserView::modelChanged);
    view.setModel(&reader);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("General\nFormat : MPEG-4\n"));
    EXPECT_EQ(reader.parses, 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<ExternalProcessParser*>(), &reader);

    // The same reader again: nothing, not even the signal.
    view.setModel(&reader);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reader.parses, 1);
}

// setModel clears stale text even while the view is hidden, but the parse waits for show.
TEST(MetadataTextView, HiddenViewStartsItsReaderWhenShown)
{
    ScriptedReader reader;
    reader.setUrl(QStringLiteral("/media/one.mp4"));
    ExternalProcessParserView view;
    view.setPlainText(QStringLiteral("stale"));
    view.setModel(&reader);
    EXPECT_TRUE(view.toPlainText().isEmpty());
    EXPECT_EQ(reader.parses, 0);
    view.show();
    EXPECT_EQ(reader.parses, 1);
    reader.finish(QStringLiteral("report"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("report"));
    // Shown again with the reader DONE: no new run.
    view.hide();
    view.show();
    EXPECT_EQ(reader.parses, 1);
}

TEST(MetadataTextView, VisibleViewStartsANewReaderThatHasNotRun)
{
    ScriptedReader reader;
    ExternalProcessParserView view;
    view.show();
    view.setModel(&reader);
    EXPECT_EQ(reader.parses, 1);
}

// textChanged alone does not redraw. PROCESSING clears the view, DONE shows the whole accumulated
// text, and a new URL clears it again.
TEST(MetadataTextView, FollowsTheStateNotTheGrowingText)
{
    ScriptedReader reader;
    ExternalProcessParserView view;
    view.setModel(&reader);
    reader.parse();
    reader.finish(QStringLiteral("first"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first"));
    emit reader.textChanged(QStringLiteral("something else"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first"));
    reader.setState(AsyncModel::PROCESSING);
    EXPECT_TRUE(view.toPlainText().isEmpty());
    reader.finish(QStringLiteral(" second"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first second"));
    reader.setUrl(QStringLiteral("/media/two.mp4"));
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

TEST(MetadataTextView, FailedReaderShowsItsReason)
{
    ScriptedReader reader;
    ExternalProcessParserView view;
    view.setModel(&reader);
    reader.fail(QStringLiteral("mediainfo could not be started: execve: No such file or directory"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("mediainfo could not be started: execve: No such file or directory"));
    // Also when the reader had already failed before it was set.
    ExternalProcessParserView other;
    other.setModel(&reader);
    EXPECT_EQ(other.toPlainText(), reader.failedReason());
}

// After setModel(nullptr) the old reader's signals reach nothing. Setting the reader again reads
// its current text. Destroying it resets model() to null while the shown text stays.
TEST(MetadataTextView, NullOrDestroyedReaderLeavesNoConnection)
{
    auto reader = std::make_unique<ScriptedReader>();
    ExternalProcessParserView view;
    view.setModel(reader.get());
    reader->parse();
    reader->finish(QStringLiteral("report"));
    view.setModel(nullptr);
    EXPECT_TRUE(view.toPlainText().isEmpty());
    EXPECT_EQ(view.model(), nullptr);
    // A reader no longer shown changes nothing in the view.
    reader->finish(QStringLiteral("more"));
    EXPECT_TRUE(view.toPlainText().isEmpty());

    view.setModel(reader.get());
    EXPECT_EQ(view.toPlainText(), QStringLiteral("reportmore"));
    reader.reset();
    EXPECT_EQ(view.model(), nullptr);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("reportmore"));
}

// Of the lines tried, only General, Video, Audio and Menu are coloured, with spaces or a tab
// around them allowed. Other words, changed case, a suffix such as "#1" and text after a title
// stay plain.
TEST(MetadataTextView, OnlyBareSectionTitlesAreColoured)
{
    ExternalProcessParserView view;
    view.setPlainText(QStringLiteral("General\n  Video  \nAudio\t\nMenu\nVideo #1\nvideo\nGeneral settings\nText\n"
                                     "Format : Video\nAudio Audio\n MENU\n"));
    EXPECT_EQ(colouredLines(view), (QStringList{"General", "  Video  ", "Audio\t", "Menu"}));
}

// The real reader's report on the clip has three titled sections, and once DONE the view's text
// must equal the reader's text.
TEST(MetadataTextView, MediaInfoReportOfTheClipColoursItsThreeSections)
{
    const QString clip = metadatatest::avClip();
    ASSERT_FALSE(clip.isEmpty());
    MediaInfoParser reader;
    reader.setUrl(clip);
    ExternalProcessParserView view;
    view.setModel(&reader);
    view.show();
    ASSERT_TRUE(metadatatest::waitForState(reader, AsyncModel::DONE));
    EXPECT_EQ(view.toPlainText(), reader.text());
    EXPECT_EQ(colouredLines(view), (QStringList{"General", "Video", "Audio"}));
}

} // namespace
