/*
 * Tests the metadata page, which runs an external tool on the current media url and shows the
 * tool's text report. The fixture's fake tools count their starts per media name through
 * pids(name) and through *.pids files in their directory. The tests cover which source radio is
 * checked, when a run starts or is killed (url change, source change, destroying the page), export
 * through the saver with a scripted dialog, and the warnings for unwritable or refused outputs.
 * Each test drives the page with setUrl and clicks, then waits on the reader's state or on the
 * recorded pids.
 */
#include "../analysis/metadatatestsupport.h"
#include "analysis/externalprocessparser.h"
#include "pages/externalprocessparserview.h"
#include "pages/metadataview.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/innerprogressdialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>


namespace {

// Returns the file's bytes, or an empty array if the file cannot be opened, so a missing output
// compares as empty instead of aborting the test.
QByteArray writtenBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// tools and out are declared before page, so page is destroyed first, while the fake tools and the
// output directory still exist.
class MetadataPageTest : public ::testing::Test
{
protected:
    MetadataPageTest()
        : page(std::make_unique<MetadataView>())
    {
        page->resize(900, 600);
    }

    // A source change gives the view a new reader, so the reader is fetched afresh on every call
    // instead of being stored.
    ExternalProcessParserView* textView() const { return page->findChild<ExternalProcessParserView*>(); }
    ExternalProcessParser* reader() const { return textView()->model(); }
    // Finds a source radio by its exact label and returns nullptr if no radio has that text.
    QAbstractButton* source(const QString& label) const
    {
        for (QRadioButton* button : page->findChildren<QRadioButton*>())
            if (button->text() == label)
                return button;
        return nullptr;
    }
    // Finds the button whose text is exactly Export, or nullptr.
    QPushButton* exportButton() const
    {
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Export"))
                return button;
        return nullptr;
    }
    // Every run of a fake tool so far, on any media name.
    int runs(const QStringList& names) const
    {
        int count = 0;
        for (const QString& name : names)
            count += int(tools.pids(name).size());
        return count;
    }
    // The dialog answers `file` at once; what it was asked to preselect is kept.
    void answerWith(const QString& file)
    {
        page->saver()->setDialogRunner([this, file](QFileDialog& dialog) {
            preselected = dialog.selectedFiles();
            nameFilters = dialog.nameFilters();
            if (file.isEmpty())
                return int(QDialog::Rejected);
            emit dialog.fileSelected(file);
            return int(QDialog::Accepted);
        });
    }
    // Overlays stay children of the page while hidden, so only the visible ones are collected.
    QList<InnerProgressDialog*> visibleOverlays() const
    {
        QList<InnerProgressDialog*> shown;
        for (InnerProgressDialog* overlay : page->findChildren<InnerProgressDialog*>())
            if (overlay->isVisible())
                shown.append(overlay);
        return shown;
    }

    metadatatest::FakeTools tools;
    QTemporaryDir out;
    std::unique_ptr<MetadataView> page;
    QStringList preselected;
    QStringList nameFilters;
};

TEST_F(MetadataPageTest, NewPageShowsMediaInfoCheckedAnEmptyTextAndRunsNothing)
{
    ASSERT_NE(source(QStringLiteral("MediaInfo")), nullptr);
    ASSERT_NE(source(QStringLiteral("ffprobe")), nullptr);
    ASSERT_NE(source(QStringLiteral("ExifTool")), nullptr);
    // A new page checks the first source by default and no other.
    EXPECT_TRUE(source(QStringLiteral("MediaInfo"))->isChecked());
    EXPECT_FALSE(source(QStringLiteral("ffprobe"))->isChecked());
    ASSERT_NE(exportButton(), nullptr);
    EXPECT_TRUE(exportButton()->isEnabled());
    ASSERT_NE(reader(), nullptr);
    EXPECT_EQ(reader()->state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(reader()->url().isEmpty());
    page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(reader()->state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(textView()->toPlainText().isEmpty());
    EXPECT_TRUE(exportButton()->isEnabled());
    // No *.pids file in the tool directory means no fake tool was ever started, even after
    // showing.
    EXPECT_TRUE(QDir(tools.directory()).entryList({QStringLiteral("*.pids")}).isEmpty());
}

TEST_F(MetadataPageTest, UrlChangeRunsTheToolWhileHiddenAndShowingDoesNotRunItAgain)
{
    // setUrl starts the run immediately, even while hidden, so the state is PROCESSING before any
    // event loop turn.
    page->setUrl(QStringLiteral("/media/one.mp4"));
    EXPECT_EQ(reader()->state(), AsyncModel::PROCESSING);
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    EXPECT_EQ(reader()->text(), QStringLiteral("stdout of mediainfo /media/one.mp4\nstderr of mediainfo\n"));
    // The spy is attached only after DONE, so any later rerun would show up as a state change.
    QSignalSpy states(reader(), &AsyncModel::stateChanged);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(states.count(), 0);
    // Showing adds no run: the pid count for this media name stays at one.
    EXPECT_EQ(tools.pids(QStringLiteral("one.mp4")).size(), 1);
    EXPECT_EQ(textView()->toPlainText(), reader()->text());

    // The same url again changes nothing.
    page->setUrl(QStringLiteral("/media/one.mp4"));
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(textView()->toPlainText(), reader()->text());

    // An empty url (the file closed) clears the report and runs nothing.
    page->setUrl(QString());
    EXPECT_EQ(reader()->state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(textView()->toPlainText().isEmpty());
    // Clearing the url starts no new run, so the count is still one.
    EXPECT_EQ(tools.pids(QStringLiteral("one.mp4")).size(), 1);
}

TEST_F(MetadataPageTest, OpeningAnotherFileKillsTheRunOfThePreviousOne)
{
    page->show();
    page->setUrl(QStringLiteral("/media/previous-slow.mp4"));
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("previous-slow.mp4"));
    ASSERT_GT(slow, 0);
    // The url is cleared before the next one is set, in the close-then-open order. The slow run's
    // process must be gone once the new url is in.
    page->setUrl(QString());
    page->setUrl(QStringLiteral("/media/next.mp4"));
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("stdout of mediainfo /media/next.mp4\nstderr of mediainfo\n"));
}

TEST_F(MetadataPageTest, ChoosingAnotherSourceKillsTheRunningToolAndRunsTheNewOne)
{
    page->show();
    tools.goSlowOnce();
    page->setUrl(QStringLiteral("/media/one.mp4"));
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("one.mp4"));
    ASSERT_GT(slow, 0);
    // QPointer becomes null when the old reader is deleted, which shows that a source change
    // replaces the reader object.
    QPointer<ExternalProcessParser> first = reader();
    source(QStringLiteral("ffprobe"))->click();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(source(QStringLiteral("ffprobe"))->isChecked());
    // The new reader takes over the current url, and its text is empty until its own report
    // arrives.
    EXPECT_EQ(reader()->url(), QStringLiteral("/media/one.mp4"));
    EXPECT_TRUE(textView()->toPlainText().isEmpty());
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    EXPECT_EQ(tools.pids(QStringLiteral("one.mp4")).size(), 2); // one start of each tool
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("stdout of ffprobe -show_streams /media/one.mp4\nstderr of ffprobe\n"));

    // The source already chosen keeps its report.
    QSignalSpy states(reader(), &AsyncModel::stateChanged);
    source(QStringLiteral("ffprobe"))->click();
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(tools.pids(QStringLiteral("one.mp4")).size(), 2);

    source(QStringLiteral("ExifTool"))->click();
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("stdout of exiftool /media/one.mp4\nstderr of exiftool\n"));
}

// With no url set, a new reader replaces the old one but stays UNINITIALIZED.
TEST_F(MetadataPageTest, ChoosingASourceWithNoFileOpenOnlyReplacesTheReader)
{
    page->show();
    ExternalProcessParser* first = reader();
    source(QStringLiteral("ExifTool"))->click();
    EXPECT_NE(reader(), first);
    EXPECT_EQ(reader()->state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(textView()->toPlainText().isEmpty());
    // processEvents lets any queued start happen before the check that no tool ran.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(tools.directory()).entryList({QStringLiteral("*.pids")}).isEmpty());
}

TEST_F(MetadataPageTest, ExportWritesTheShownTextByteForByte)
{
    page->show();
    // The non-ASCII characters check that the report is written as UTF-8: each of ü and ï becomes
    // two bytes in the expected array.
    page->setUrl(QStringLiteral("/media/ünïcode case.mp4"));
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    const QString target = out.filePath(QStringLiteral("report.txt"));
    answerWith(target);
    QSignalSpy warnings(page.get(), &MetadataView::userWarning);
    exportButton()->click();
    ASSERT_EQ(preselected.size(), 1);
    // The dialog preselects a single file named metadata.txt.
    EXPECT_EQ(QFileInfo(preselected.first()).fileName(), QStringLiteral("metadata.txt"));
    EXPECT_EQ(nameFilters, (QStringList{"Text files (*.txt)", "CSV files (*.csv)"}));
    const QByteArray written = writtenBytes(target);
    EXPECT_EQ(written, textView()->toPlainText().toUtf8());
    EXPECT_EQ(written, QByteArray("stdout of mediainfo /media/\xc3\xbcn\xc3\xaf" "code case.mp4\nstderr of mediainfo\n"));
    // Line ends stay LF; no CR is added on write.
    EXPECT_FALSE(written.contains('\r'));
    EXPECT_EQ(warnings.count(), 0);
    // The saver forgets the chosen file once the save is done.
    EXPECT_TRUE(page->saver()->selectedFile().isEmpty());
    // Only the report: no temporary file is left beside it.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"report.txt"});
}

TEST_F(MetadataPageTest, ExportBeforeTheReportIsDoneWritesItWhenTheToolEnds)
{
    page->show();
    page->setUrl(QStringLiteral("/media/one.mp4"));
    ASSERT_EQ(reader()->state(), AsyncModel::PROCESSING);
    const QString target = out.filePath(QStringLiteral("report.txt"));
    answerWith(target);
    exportButton()->click();
    // Clicking Export during PROCESSING shows one overlay and defers the write. The file appears
    // only when the reader reaches DONE, and the overlay is then hidden.
    EXPECT_EQ(visibleOverlays().size(), 1);
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    EXPECT_TRUE(visibleOverlays().isEmpty());
    EXPECT_EQ(writtenBytes(target), reader()->text().toUtf8());
}

TEST_F(MetadataPageTest, ClosingTheExportingOverlayAbandonsTheExport)
{
    page->show();
    page->setUrl(QStringLiteral("/media/slow.mp4"));
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("slow.mp4"));
    ASSERT_GT(slow, 0);
    const QString target = out.filePath(QStringLiteral("report.txt"));
    answerWith(target);
    exportButton()->click();
    ASSERT_EQ(visibleOverlays().size(), 1);
    // Rejecting the overlay kills the tool, resets the reader to UNINITIALIZED and clears the
    // saver's chosen file, so the pending export is dropped.
    visibleOverlays().first()->reject();
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
    EXPECT_EQ(reader()->state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(visibleOverlays().isEmpty());
    EXPECT_TRUE(page->saver()->selectedFile().isEmpty());

    // The next report, of another file, is shown but never written into the abandoned file.
    page->setUrl(QStringLiteral("/media/other.mp4"));
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    EXPECT_TRUE(visibleOverlays().isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(MetadataPageTest, UnwritableOutputsWarnAndLeaveNothing)
{
    page->show();
    page->setUrl(QStringLiteral("/media/one.mp4"));
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    // A directory named folder.txt turns the second target into an existing directory instead of a
    // file.
    QDir(out.path()).mkdir(QStringLiteral("folder.txt"));
    const QString targets[] = {
        out.filePath(QStringLiteral("missing/report.txt")),
        out.filePath(QStringLiteral("folder.txt")),
        QStringLiteral("/proc/holvik-report.txt"),
    };
    for (const QString& target : targets) {
        // A fresh spy for each target, so each case must warn exactly once. The message must
        // contain the target, and the second argument is the title Export.
        QSignalSpy warnings(page.get(), &MetadataView::userWarning);
        answerWith(target);
        exportButton()->click();
        ASSERT_EQ(warnings.count(), 1) << target.toStdString();
        EXPECT_TRUE(warnings.at(0).at(0).toString().contains(target)) << warnings.at(0).at(0).toString().toStdString();
        EXPECT_EQ(warnings.at(0).at(1).toString(), QStringLiteral("Export"));
        EXPECT_FALSE(QFileInfo(target).isFile()) << target.toStdString();
    }
    // Nothing was written into the folder or beside it.
    EXPECT_TRUE(QDir(out.filePath(QStringLiteral("folder.txt"))).isEmpty());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
}

TEST_F(MetadataPageTest, TheOpenMediaFileIsRefusedAsOutput)
{
    const QString media = out.filePath(QStringLiteral("evidence.mp4"));
    {
        QFile file(media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("evidence bytes");
    }
    page->show();
    page->setUrl(media);
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::DONE));
    QSignalSpy warnings(page.get(), &MetadataView::userWarning);
    answerWith(media);
    exportButton()->click();
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_TRUE(warnings.at(0).at(0).toString().contains(QStringLiteral("never written")));
    EXPECT_EQ(writtenBytes(media), QByteArray("evidence bytes"));
}

TEST_F(MetadataPageTest, ToolThatCannotStartShowsWhyAndItsExportWarns)
{
    QTemporaryDir empty;
    // PATH points at an empty directory for the rest of the test, so the tool cannot be found and
    // the run ends FAILED within 10 seconds.
    metadatatest::ScopedEnv path("PATH", QFile::encodeName(empty.path()));
    page->show();
    page->setUrl(QStringLiteral("/media/one.mp4"));
    ASSERT_TRUE(metadatatest::waitForState(*reader(), AsyncModel::FAILED, 10000));
    EXPECT_TRUE(textView()->toPlainText().startsWith(QStringLiteral("mediainfo could not be started: ")))
        << textView()->toPlainText().toStdString();
    QSignalSpy warnings(page.get(), &MetadataView::userWarning);
    const QString target = out.filePath(QStringLiteral("report.txt"));
    answerWith(target);
    // Exporting a failed report warns with the failure text, writes nothing and shows no overlay.
    exportButton()->click();
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_TRUE(warnings.at(0).at(0).toString().contains(QStringLiteral("mediainfo could not be started")));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(visibleOverlays().isEmpty());
}

TEST_F(MetadataPageTest, DestroyingThePageKillsItsTool)
{
    // The page is never shown. Resetting the pointer destroys it mid-run, and that must kill the
    // running process.
    page->setUrl(QStringLiteral("/media/slow.mp4"));
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("slow.mp4"));
    ASSERT_GT(slow, 0);
    page.reset();
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
}

} // namespace
