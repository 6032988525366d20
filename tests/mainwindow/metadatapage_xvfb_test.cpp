// Needs a real X display: the program's window is shown and its pages switched on screen.
#include "windowtestsupport.h"

#include "analysis/externalprocessparser.h"
#include "context/mainctx.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "pages/externalprocessparserview.h"
#include "pages/metadataview.h"
#include "player/player.h"
#include "widgets/asyncmodelfilesaver.h"
#include "shownwidget.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns the first descendant of type W, at any depth, whose text() equals text exactly, or null
// when none matches.
template <typename W>
W* metadataChildWithText(QWidget* parent, const QString& text)
{
    for (W* w : parent->findChildren<W*>())
        if (w->text() == text)
            return w;
    return nullptr;
}

// Polls the model's state for up to 30 seconds while processing events, so the asynchronous reader
// can finish; false on timeout.
bool waitForReaderState(const AsyncModel* model, AsyncModel::State state)
{
    return QTest::qWaitFor([&] { return model->state() == state; }, 30000);
}

TEST(MetadataPageOnScreen, ReportMadeWhileThePlayerIsShownIsThereAndExportsExactly)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    // The same clip as the metadata readers' tests: H.264 video and stereo AAC.
    const QString clip = fixtures::generate(
        QStringLiteral("metadata-av.mp4"),
        {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
         "-t", "4", "-c:v", "libx264", "-g", "12", "-bf", "2", "-sc_threshold", "0", "-b_strategy", "0", "-pix_fmt",
         "yuv420p", "-c:a", "aac", "-ac", "2", "-b:a", "128k"});
    // An empty path means the clip could not be generated.
    ASSERT_FALSE(clip.isEmpty());

    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1200, 700)));

    auto* page = window.findChild<MetadataView*>();
    ASSERT_NE(page, nullptr);
    // At start the metadata page is not the current page of the window, so it is hidden.
    EXPECT_FALSE(page->isVisible());
    auto* text = page->findChild<ExternalProcessParserView*>();
    ASSERT_NE(text, nullptr);

    q.ctx->openVideo(clip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::LOADED; }, 30000));
    EXPECT_EQ(page->url(), clip);
    // Held through QPointer so the test can see this reader deleted once another report source is
    // chosen.
    QPointer<ExternalProcessParser> reader = text->model();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitForReaderState(reader, AsyncModel::DONE));
    EXPECT_TRUE(reader->text().startsWith(QStringLiteral("General\n")));

    // The spy starts after the reader reached DONE, so any stateChanged from here on would mean
    // showing the page runs the report again.
    QSignalSpy runs(reader.data(), &AsyncModel::stateChanged);
    emit q.ctx->actionModel()->showTab(ActionModel::TabMetadata);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, 5000));
    // The short wait gives a deferred rerun time to start before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(runs.count(), 0); // the report made in the background, not a second run
    EXPECT_EQ(text->model(), reader.data());
    EXPECT_EQ(text->toPlainText(), reader->text());

    auto* ffprobe = metadataChildWithText<QRadioButton>(page, QStringLiteral("ffprobe"));
    ASSERT_NE(ffprobe, nullptr);
    // Choosing ffprobe replaces the text view's model: the old reader is deleted (reader becomes
    // null) and the new one runs to DONE.
    QTest::mouseClick(ffprobe, Qt::LeftButton);
    EXPECT_TRUE(ffprobe->isChecked());
    EXPECT_TRUE(reader.isNull());
    ASSERT_TRUE(waitForReaderState(text->model(), AsyncModel::DONE));
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("[STREAM]\n")));

    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("ffprobe report.txt"));
    // The runner answers the file dialog by selecting target and returning Accepted, so no modal
    // dialog waits for a user.
    page->saver()->setDialogRunner([target](QFileDialog& dialog) {
        emit dialog.fileSelected(target);
        return int(QDialog::Accepted);
    });
    auto* exportButton = metadataChildWithText<QPushButton>(page, QStringLiteral("Export"));
    ASSERT_NE(exportButton, nullptr);
    // The file is opened right after the click, so the export must already be written when the
    // click returns.
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), text->toPlainText().toUtf8());

    // The open clip is refused as an output, and the user is told through the window.
    QSignalSpy warnings(q.ctx.get(), &MainCtx::userWarning);
    page->saver()->setDialogRunner([clip](QFileDialog& dialog) {
        emit dialog.fileSelected(clip);
        return int(QDialog::Accepted);
    });
    // The size is taken before the attempt, so the check after it shows the clip was not
    // overwritten.
    const qint64 clipSize = QFileInfo(clip).size();
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_EQ(warnings.count(), 1);
    // The second argument of userWarning must be the title Export.
    EXPECT_EQ(warnings.at(0).at(1).toString(), QStringLiteral("Export"));
    EXPECT_EQ(QFileInfo(clip).size(), clipSize);
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("never written")));
    box->buttons().first()->click();

    // DontSave lets the close finish with the clip still loaded instead of stopping on the save
    // question.
    q.answer = SaveSessionPrompt::DontSave;
    window.close();
}

} // namespace
