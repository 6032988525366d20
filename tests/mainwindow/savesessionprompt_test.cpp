/*
 * Tests the save prompt dialog, the path shortening used for its label, and maybeSaveSession,
 * which decides whether to ask before the open work is dropped. maybeSaveSession returns true when
 * the caller may go on and false when the work must stay. Its tests run on a QuietContext. In it,
 * q.answer scripts the prompt's reply and q.chosen scripts the chooser's file, while questions,
 * paths and chooserCalls record what was asked.
 */
#include "windowtestsupport.h"

#include "context/sessionsaver.h"
#include "fixtures.h"
#include "mainwindow/savesessionprompt.h"
#include "player/player.h"
#include "widgets/styleclasses.h"

#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SaveSessionPromptDialog, ShowsQuestionPathAndThreeButtonsAndRecordsTheAnswer)
{
    // Each row gives the button to click, the answer the prompt must record, and the dialog
    // result: Save and Don't Save accept, and Cancel rejects.
    const struct {
        int button;
        SaveSessionPrompt::Answer answer;
        int result;
    } cases[] = {{0, SaveSessionPrompt::Save, QDialog::Accepted},
                 {1, SaveSessionPrompt::DontSave, QDialog::Accepted},
                 {2, SaveSessionPrompt::Cancel, QDialog::Rejected}};
    for (const auto& c : cases) {
        // A fresh prompt is built for each case because the click closes it and fixes its answer.
        SaveSessionPrompt prompt(QStringLiteral("Save changes to project file?"), QStringLiteral("/cases/a.holvik"));
        EXPECT_EQ(prompt.question(), QStringLiteral("Save changes to project file?"));
        EXPECT_TRUE(prompt.pathText().endsWith(QStringLiteral("a.holvik")));
        QPushButton* buttons[] = {prompt.saveButton(), prompt.dontSaveButton(), prompt.cancelButton()};
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("Save"));
        EXPECT_EQ(buttons[1]->text(), QStringLiteral("Don't Save"));
        EXPECT_EQ(buttons[2]->text(), QStringLiteral("Cancel"));
        // Only Save lacks the outline class. Every button must be at least 72 px wide, and none is
        // the dialog's default button.
        EXPECT_FALSE(styleClasses(buttons[0]).contains(QStringLiteral("outline")));
        EXPECT_TRUE(styleClasses(buttons[1]).contains(QStringLiteral("outline")));
        EXPECT_TRUE(styleClasses(buttons[2]).contains(QStringLiteral("outline")));
        for (QPushButton* b : buttons) {
            EXPECT_GE(b->minimumWidth(), 72);
            EXPECT_FALSE(b->isDefault());
        }
        prompt.open();
        buttons[c.button]->click();
        EXPECT_EQ(prompt.answer(), c.answer);
        EXPECT_EQ(prompt.result(), c.result);
    }
    // An empty path gives an empty path label. Rejecting, as Escape or the title bar's close
    // button does, counts as Cancel.
    SaveSessionPrompt closed(QStringLiteral("Save session?"), QString());
    EXPECT_TRUE(closed.pathText().isEmpty());
    closed.open();
    closed.reject(); // the title bar's close button or Escape
    EXPECT_EQ(closed.answer(), SaveSessionPrompt::Cancel);
}

TEST(ElidePath, KeepsTheNameAndElidesTheFolderOnTheLeft)
{
    // Widths are measured with a fixed 10 pt font, so the pixel limits below are compared against
    // one set of metrics.
    const QFontMetrics metrics(QFont(QStringLiteral("Roboto"), 10));
    const QString deep = QStringLiteral("/very/deep/folder/with/many/levels/of/nesting/that/goes/on/and/on/case.holvik");
    // The path cannot fit in 200 px, so the folders are cut from the left behind an ellipsis
    // (U+2026), while the file name stays and the text fits the width.
    const QString shown = elidePath(deep, metrics, 200);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("case.holvik"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), 200);

    const QString shortPath = QStringLiteral("/a/b.holvik");
    EXPECT_EQ(elidePath(shortPath, metrics, 400), QStringLiteral("/a/b.holvik"));

    // A name far wider than 100 px drops every folder and is cut inside the name, keeping the
    // ".holvik" ending.
    const QString longName = QStringLiteral("/a/") + QString(200, QLatin1Char('x')) + QStringLiteral(".holvik");
    const QString nameOnly = elidePath(longName, metrics, 100);
    EXPECT_FALSE(nameOnly.contains(QLatin1Char('/')));
    EXPECT_TRUE(nameOnly.contains(QChar(0x2026)));
    EXPECT_TRUE(nameOnly.endsWith(QStringLiteral(".holvik")));
}

class MaybeSaveSessionTest : public ::testing::Test
{
protected:
    QuietContext q;
    QTemporaryDir dir;
    ActionModel* actions() { return q.ctx->actionModel(); }
    // Opens the indexed H.264 fixture clip, which counts as work worth asking about.
    void openMedia() { q.ctx->openVideo(fixtures::path(fixtures::Media::IndexedH264)); }
};

TEST_F(MaybeSaveSessionTest, NothingOpenGoesOnWithoutAsking)
{
    // With no parent widget and nothing open, the call returns true and asks nothing.
    EXPECT_TRUE(maybeSaveSession(nullptr, actions()));
    EXPECT_TRUE(q.questions.isEmpty());
}

TEST_F(MaybeSaveSessionTest, OpenMediaWithoutSessionAsksWithoutPath)
{
    openMedia();
    const struct {
        SaveSessionPrompt::Answer answer;
        bool result;
    } cases[] = {{SaveSessionPrompt::DontSave, true}, {SaveSessionPrompt::Cancel, false}};
    for (const auto& c : cases) {
        q.answer = c.answer;
        EXPECT_EQ(maybeSaveSession(nullptr, actions()), c.result);
    }
    EXPECT_EQ(q.questions, QStringList(2, QStringLiteral("Save session?")));
    EXPECT_EQ(q.paths, QStringList(2, QString()));
    EXPECT_EQ(q.chooserCalls, 0);
}

// A file that never opened is nothing to save: neither one the context gave up on (not media,
// no video track) nor one whose load failed in the player.
TEST_F(MaybeSaveSessionTest, AFailedOpenGoesOnWithoutAsking)
{
    // A text file given a video extension, with a space and a non-ASCII letter in its name.
    const QString notMedia = dir.filePath(QStringLiteral("not media é.mp4"));
    {
        QFile file(notMedia);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a clip\n");
    }
    QSignalSpy errors(q.ctx.get(), &MainCtx::userError);
    for (const QString& path : {notMedia, fixtures::path(fixtures::Media::AudioOnly)}) {
        SCOPED_TRACE(path.toStdString());
        errors.clear();
        q.ctx->openVideo(path);
        // errors is cleared for each path, so this waits, for up to 10 s, for that path's single
        // userError.
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 10000));
        EXPECT_TRUE(maybeSaveSession(nullptr, actions()));
        EXPECT_TRUE(q.questions.isEmpty());
    }

    openMedia();
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.ctx->sessionState() == MainCtx::LOADED; }, 20000));
    // The url stays set after this, so a non-empty url alone must not be enough to make it ask.
    emit q.ctx->player()->loadingStateChanged(Player::FAILED); // as a load that fails reports it
    EXPECT_FALSE(q.ctx->url().isEmpty());
    EXPECT_TRUE(maybeSaveSession(nullptr, actions()));
    EXPECT_TRUE(q.questions.isEmpty());
}

TEST_F(MaybeSaveSessionTest, SaveWhoseDialogIsCancelledKeepsTheWork)
{
    openMedia();
    q.answer = SaveSessionPrompt::Save;
    // q.chosen is not set, which makes the chooser come back without a file. The call returns
    // false after running the chooser once.
    EXPECT_FALSE(maybeSaveSession(nullptr, actions()));
    EXPECT_EQ(q.chooserCalls, 1);
}

TEST_F(MaybeSaveSessionTest, SaveWhoseWriteFailsKeepsTheWork)
{
    openMedia();
    q.answer = SaveSessionPrompt::Save;
    // The folder does not exist, so writing the session fails and the call returns false.
    q.chosen = dir.filePath(QStringLiteral("missing/folder/case.holvik"));
    EXPECT_FALSE(maybeSaveSession(nullptr, actions()));
}

TEST_F(MaybeSaveSessionTest, SaveThatSucceedsGoesOnAndAnUnchangedSessionIsNotAskedAgain)
{
    openMedia();
    q.answer = SaveSessionPrompt::Save;
    q.chosen = dir.filePath(QStringLiteral("case.holvik"));
    // Saving clears the session's tainted flag, so the second call finds nothing changed and asks
    // nothing.
    EXPECT_TRUE(maybeSaveSession(nullptr, actions()));
    EXPECT_TRUE(QFile::exists(*q.chosen));
    ASSERT_NE(q.ctx->session(), nullptr);
    EXPECT_FALSE(q.ctx->session()->tainted());
    q.questions.clear();
    EXPECT_TRUE(maybeSaveSession(nullptr, actions()));
    EXPECT_TRUE(q.questions.isEmpty());
}

} // namespace
