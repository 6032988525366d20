/*
 * Runs AsyncModelFileSaver against a shown window, a TestJob whose state the tests set by hand,
 * and a dialog runner that records how the dialog was configured and answers it without a user. A
 * test picks the answer with answerWith(), calls exec(), then follows the saver's signals and the
 * InnerProgressDialog overlays among the window's children. Most jobs are started from a
 * fileSelected handler, after which the saver waits for DONE or FAILED, or for a cancel from the
 * overlay. The last two tests cover refusing the protected media file and the isSameFile helper.
 */
#include "widgets/asyncmodelfilesaver.h"
#include "base/samefile.h"
#include "widgets/innerprogressdialog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A job whose state the test drives; cancelling it ends it the way a cancelled future does.
class TestJob : public AsyncModel
{
public:
    // Counts each cancel; with failOnCancel set it fails the job, which moves it to FAILED as the
    // closing test expects, and with it cleared the state is left as it was.
    void cancel() override
    {
        ++cancels;
        if (failOnCancel)
            fail(QStringLiteral("canceled"));
    }
    int cancels = 0;
    // Cleared by tests whose job ignores a cancel or returns to the start.
    bool failOnCancel = true;
};

// What the dialog was set up with when the saver ran it.
struct DialogSeen {
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    bool modal = false;
    QStringList nameFilters;
    QString defaultSuffix;
    // How many times the runner was called; the other fields hold the last call's settings.
    int runs = 0;
};

class FileSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window is shown because visibleOverlays() checks isVisible(), which is false for any
        // child of a hidden window.
        window.resize(800, 600);
        window.show();
        // The overlay takes this window as its parent.
        saver.setWindow(&window);
        saver.setModel(&job);
    }

    // Answers the dialog with `file`, or cancels it when the file is empty.
    void answerWith(const QString& file)
    {
        // Replaces the dialog's run: records its settings, then emits fileSelected on the dialog
        // itself as a user's choice would and reports Accepted; with an empty file it returns
        // Rejected and emits nothing.
        saver.setDialogRunner([this, file](QFileDialog& dialog) {
            ++seen.runs;
            seen.acceptMode = dialog.acceptMode();
            seen.fileMode = dialog.fileMode();
            seen.dirsOnly = dialog.testOption(QFileDialog::ShowDirsOnly);
            seen.modal = dialog.isModal();
            seen.nameFilters = dialog.nameFilters();
            seen.defaultSuffix = dialog.defaultSuffix();
            if (file.isEmpty())
                return int(QDialog::Rejected);
            emit dialog.fileSelected(file);
            return int(QDialog::Accepted);
        });
    }

    // Overlays can stay among the window's children, hidden, until deferred deletion, so only
    // visible ones count as shown.
    QList<InnerProgressDialog*> visibleOverlays() const
    {
        QList<InnerProgressDialog*> shown;
        for (InnerProgressDialog* overlay : window.findChildren<InnerProgressDialog*>())
            if (overlay->isVisible())
                shown.append(overlay);
        return shown;
    }

    QWidget window;
    TestJob job;
    AsyncModelFileSaver saver;
    DialogSeen seen;
};

TEST_F(FileSaverTest, CancelledDialogEmitsNothing)
{
    QSignalSpy selected(&saver, &AsyncModelFileSaver::fileSelected);
    QSignalSpy saved(&saver, &AsyncModelFileSaver::saveFile);
    QSignalSpy failed(&saver, &AsyncModelFileSaver::saveFailed);
    answerWith(QString());
    // A rejected dialog starts nothing: no signal, no overlay, the job untouched and no file
    // stored.
    saver.exec();
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(selected.count() + saved.count() + failed.count(), 0);
    EXPECT_EQ(job.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(visibleOverlays().isEmpty());
    EXPECT_TRUE(saver.selectedFile().isEmpty());
}

TEST_F(FileSaverTest, DialogSettingsFollowTheFileMode)
{
    // The ";;" separates two name filters, which the dialog receives as a list.
    saver.setNameFilter(QStringLiteral("Text files (*.txt);;CSV files (*.csv)"));
    saver.setDefaultSuffix(QStringLiteral("txt"));
    answerWith(QString());
    saver.exec();
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
    EXPECT_FALSE(seen.dirsOnly);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.nameFilters, (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("CSV files (*.csv)")}));
    EXPECT_EQ(seen.defaultSuffix, QStringLiteral("txt"));

    // Directory mode turns the dialog into an open dialog showing only directories.
    saver.setFileMode(QFileDialog::Directory);
    saver.exec();
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.fileMode, QFileDialog::Directory);
    EXPECT_TRUE(seen.dirsOnly);
}

TEST_F(FileSaverTest, FinishedOrFailedModelAnswersAtOnceWithoutOverlay)
{
    struct Case {
        AsyncModel::State state;
        bool saves;
    };
    for (const Case& c : {Case{AsyncModel::DONE, true}, Case{AsyncModel::FAILED, false}}) {
        // A job already DONE is answered with saveFile and one already FAILED with saveFailed, at
        // once, with the file and the job as arguments, no overlay and no file kept.
        job.setState(c.state);
        QSignalSpy saved(&saver, &AsyncModelFileSaver::saveFile);
        QSignalSpy failed(&saver, &AsyncModelFileSaver::saveFailed);
        answerWith(QStringLiteral("/tmp/report.txt"));
        saver.exec();
        QSignalSpy& expected = c.saves ? saved : failed;
        ASSERT_EQ(expected.count(), 1) << int(c.state);
        EXPECT_EQ(expected.at(0).at(0).toString(), QStringLiteral("/tmp/report.txt"));
        EXPECT_EQ(expected.at(0).at(1).value<AsyncModel*>(), &job);
        EXPECT_EQ(saved.count() + failed.count(), 1);
        EXPECT_TRUE(visibleOverlays().isEmpty());
        EXPECT_TRUE(saver.selectedFile().isEmpty());
    }
}

TEST_F(FileSaverTest, JobStartedOnSelectionShowsExportingOverlayUntilDone)
{
    job.setHasProgress(true);
    QStringList started;
    // The handler stands in for a view that starts the job when a file is chosen.
    QObject::connect(&saver, &AsyncModelFileSaver::fileSelected, &job, [&](const QString& file) {
        started.append(file);
        // The file is stored only after the views' handlers ran.
        EXPECT_TRUE(saver.selectedFile().isEmpty());
        job.setState(AsyncModel::PROCESSING);
    });
    QSignalSpy saved(&saver, &AsyncModelFileSaver::saveFile);
    answerWith(QStringLiteral("/tmp/frames.csv"));
    saver.exec();
    ASSERT_EQ(started, QStringList{QStringLiteral("/tmp/frames.csv")});
    EXPECT_EQ(saver.selectedFile(), QStringLiteral("/tmp/frames.csv"));

    QList<InnerProgressDialog*> overlays = visibleOverlays();
    ASSERT_EQ(overlays.size(), 1);
    InnerProgressDialog* overlay = overlays.first();
    EXPECT_EQ(overlay->windowTitle(), QStringLiteral("Exporting"));
    EXPECT_TRUE(overlay->closable());
    EXPECT_EQ(overlay->parentWidget(), &window);
    // A job without a known range sweeps.
    EXPECT_EQ(overlay->statusText(), QStringLiteral("Processing"));
    EXPECT_TRUE(overlay->isBusy());

    // 100 of 200 gives 50 percent and the overlay is no longer busy.
    job.setProgressMax(200);
    job.setProgress(100);
    EXPECT_EQ(overlay->statusText(), QStringLiteral("Progress - 50%"));
    EXPECT_FALSE(overlay->isBusy());

    // DONE fills the bar to its maximum, hides the overlay, emits saveFile once and forgets the
    // file.
    job.setState(AsyncModel::DONE);
    EXPECT_EQ(overlay->progress(), 200); // shows 100 percent as it goes
    EXPECT_TRUE(visibleOverlays().isEmpty());
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), QStringLiteral("/tmp/frames.csv"));
    EXPECT_TRUE(saver.selectedFile().isEmpty());

    // The next export starts afresh: a stray state change shows nothing.
    job.setState(AsyncModel::PROCESSING);
    EXPECT_TRUE(visibleOverlays().isEmpty());
}

TEST_F(FileSaverTest, OverlayOfAJobWithoutProgressStaysEmpty)
{
    // The job does not report progress here, so the overlay shows no status.
    QObject::connect(&saver, &AsyncModelFileSaver::fileSelected, &job, [&] { job.setState(AsyncModel::PROCESSING); });
    answerWith(QStringLiteral("/tmp/out.txt"));
    saver.exec();
    const QList<InnerProgressDialog*> overlays = visibleOverlays();
    ASSERT_EQ(overlays.size(), 1);
    EXPECT_TRUE(overlays.first()->statusText().isEmpty());
    job.setProgress(5); // not followed
    EXPECT_TRUE(overlays.first()->statusText().isEmpty());
}

TEST_F(FileSaverTest, ClosingTheOverlayCancelsTheJob)
{
    job.setHasProgress(true);
    QObject::connect(&saver, &AsyncModelFileSaver::fileSelected, &job, [&] { job.setState(AsyncModel::PROCESSING); });
    QSignalSpy failed(&saver, &AsyncModelFileSaver::saveFailed);
    QSignalSpy saved(&saver, &AsyncModelFileSaver::saveFile);
    answerWith(QStringLiteral("/tmp/video.mp4"));
    saver.exec();
    ASSERT_EQ(visibleOverlays().size(), 1);
    // Rejecting the overlay cancels the job once; this TestJob fails on cancel, which yields
    // saveFailed for the file and no saveFile.
    visibleOverlays().first()->reject();
    EXPECT_EQ(job.cancels, 1);
    EXPECT_EQ(job.state(), AsyncModel::FAILED);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("/tmp/video.mp4"));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(visibleOverlays().isEmpty());
    // The overlay is hidden at once but deleted later; running the deferred deletions removes it
    // from the window's children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<InnerProgressDialog*>().isEmpty());
}

TEST_F(FileSaverTest, JobThatIgnoresCancelKeepsTheSaverWaiting)
{
    // The job ignores the cancel and keeps PROCESSING; the overlay goes, but the saver still waits
    // and saves when the job later finishes.
    job.failOnCancel = false;
    QObject::connect(&saver, &AsyncModelFileSaver::fileSelected, &job, [&] { job.setState(AsyncModel::PROCESSING); });
    QSignalSpy saved(&saver, &AsyncModelFileSaver::saveFile);
    answerWith(QStringLiteral("/tmp/out.txt"));
    saver.exec();
    visibleOverlays().first()->reject();
    EXPECT_EQ(job.cancels, 1);
    EXPECT_TRUE(visibleOverlays().isEmpty());
    job.setState(AsyncModel::DONE);
    EXPECT_EQ(saved.count(), 1);
}

TEST_F(FileSaverTest, AbandonOnCancelForgetsTheFileWhateverTheJobDoesNext)
{
    // A job whose cancel returns it to the start, as a reader that is simply run again.
    job.failOnCancel = false;
    // With abandon on cancel the file is dropped at the cancel itself, so neither the job's return
    // to UNINITIALIZED nor a later run to DONE shows an overlay or emits anything.
    saver.setAbandonOnCancel(true);
    QObject::connect(&saver, &AsyncModelFileSaver::fileSelected, &job, [&] { job.setState(AsyncModel::PROCESSING); });
    QSignalSpy saved(&saver, &AsyncModelFileSaver::saveFile);
    QSignalSpy failed(&saver, &AsyncModelFileSaver::saveFailed);
    answerWith(QStringLiteral("/tmp/out.txt"));
    saver.exec();
    ASSERT_EQ(visibleOverlays().size(), 1);
    visibleOverlays().first()->reject();
    EXPECT_EQ(job.cancels, 1);
    EXPECT_TRUE(saver.selectedFile().isEmpty());
    job.setState(AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(visibleOverlays().isEmpty());
    job.setState(AsyncModel::PROCESSING);
    job.setState(AsyncModel::DONE);
    EXPECT_TRUE(visibleOverlays().isEmpty());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(FileSaverTest, DestroyingTheSaverTakesItsOverlay)
{
    // Made on the heap so the test can delete it while its overlay is up.
    auto* local = new AsyncModelFileSaver;
    local->setWindow(&window);
    local->setModel(&job);
    QObject::connect(local, &AsyncModelFileSaver::fileSelected, &job, [&] { job.setState(AsyncModel::PROCESSING); });
    local->setDialogRunner([](QFileDialog& dialog) {
        emit dialog.fileSelected(QStringLiteral("/tmp/x.txt"));
        return int(QDialog::Accepted);
    });
    local->exec();
    ASSERT_EQ(visibleOverlays().size(), 1);
    // The overlay goes with the saver at once, without deferred deletion.
    delete local;
    EXPECT_TRUE(window.findChildren<InnerProgressDialog*>().isEmpty());
    job.setState(AsyncModel::DONE); // no one left to hear it
}

TEST_F(FileSaverTest, DefaultSuffixIsAddedToATypedNameWithoutOne)
{
    // The suffix is given with a leading dot; a name without a suffix gets .txt, one ending in
    // .csv keeps it.
    saver.setDefaultSuffix(QStringLiteral(".txt"));
    QSignalSpy selected(&saver, &AsyncModelFileSaver::fileSelected);
    for (const auto& [typed, expected] : {std::pair{"/tmp/hex", "/tmp/hex.txt"}, std::pair{"/tmp/hex.csv", "/tmp/hex.csv"}}) {
        answerWith(QString::fromLatin1(typed));
        saver.exec();
        ASSERT_FALSE(selected.isEmpty());
        EXPECT_EQ(selected.takeLast().at(0).toString(), QString::fromLatin1(expected));
    }
}

// The media file under examination is never chosen as an output, whichever name leads to it.
TEST_F(FileSaverTest, RefusesTheOpenMediaFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString media = dir.filePath(QStringLiteral("evidence.mp4"));
    {
        QFile file(media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("evidence");
    }
    const QString symlink = dir.filePath(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(media, symlink));
    const QString hardlink = dir.filePath(QStringLiteral("hard.mp4"));
    // ::link makes a hard link, a second name for the same file, and returns 0 on success.
    ASSERT_EQ(::link(QFile::encodeName(media).constData(), QFile::encodeName(hardlink).constData()), 0);
    const QString other = dir.filePath(QStringLiteral("other.mp4"));
    const QString dotted = dir.path() + QStringLiteral("/./evidence.mp4");
    saver.setProtectedFile([media] { return media; });
    QObject::connect(&saver, &AsyncModelFileSaver::fileSelected, &job, [&] { job.setState(AsyncModel::PROCESSING); });

    struct Case {
        QString chosen;
        bool refused;
    };
    // Five names are tried: the media file itself, a symbolic link and a hard link to it, a path
    // through "/./", and a different file never created; only the last is accepted.
    for (const Case& c : {Case{media, true}, Case{symlink, true}, Case{hardlink, true}, Case{dotted, true},
                          Case{other, false}}) {
        // Each pass starts from UNINITIALIZED so a refusal can be seen to leave the job unstarted.
        job.setState(AsyncModel::UNINITIALIZED);
        QSignalSpy selected(&saver, &AsyncModelFileSaver::fileSelected);
        QSignalSpy refused(&saver, &AsyncModelFileSaver::fileRefused);
        answerWith(c.chosen);
        saver.exec();
        EXPECT_EQ(refused.count(), c.refused ? 1 : 0) << c.chosen.toStdString();
        EXPECT_EQ(selected.count(), c.refused ? 0 : 1) << c.chosen.toStdString();
        if (c.refused) {
            EXPECT_EQ(refused.at(0).at(0).toString(), c.chosen);
            EXPECT_TRUE(refused.at(0).at(1).toString().contains(QStringLiteral("media file under examination")));
            EXPECT_EQ(job.state(), AsyncModel::UNINITIALIZED);
            EXPECT_TRUE(visibleOverlays().isEmpty());
        }
        // Ends the accepted pass's export so the saver is not left waiting into the next pass.
        job.setState(AsyncModel::DONE);
    }
    // The media file still holds its original bytes after every pass.
    QFile file(media);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("evidence"));
}

TEST(FileSaverSameFile, ComparesExistingFilesOnly)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // isSameFile is true only for two existing paths to one file: an empty path, a missing file
    // named twice, or a file against its directory all give false.
    EXPECT_TRUE(isSameFile(a, a));
    EXPECT_FALSE(isSameFile(a, QString()));
    EXPECT_FALSE(isSameFile(QString(), QString()));
    EXPECT_FALSE(isSameFile(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(isSameFile(a, dir.path()));
}

} // namespace
