/*
 * Drives the video conversion toolbox through its own widgets and checks what it shows, what it
 * writes into its converter and what it does with files. Box builds a MainCtx and a toolbox on it,
 * shows the toolbox, and finds combo boxes, radio buttons and the Convert button by their order or
 * text. File dialogs and warning boxes are replaced with lambdas through setDialogRunner and
 * setWarningBox, so each test picks the output path and records warnings without user input. The
 * last two tests run on a fixture clip: one checks that the source is left unchanged, the other
 * that destroying the toolbox mid-run leaves no process or file.
 */
#include "context/mainctx.h"
#include "export/videoconverttoolbox.h"
#include "filters/filterparameterenum.h"
#include "fixtures.h"
#include "player/packetindex.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hkcombobox.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using C = VideoConverter::VCONTAINER;

namespace {

struct Box
{
    Box()
        : toolbox(&ctx)
    {
        // Shown at a fixed size so isVisible reflects each row's own state; children of a hidden
        // top-level widget would all report not visible.
        toolbox.resize(400, 800);
        toolbox.show();
    }
    // Returned in findChildren order, which the tests index into: 0 container, 1 video codec, 2
    // audio codec, 3 quality, 4 frame rate, as the handler test reads them back.
    QList<HKComboBox*> combos() const { return toolbox.findChildren<HKComboBox*>(); }
    // Labels each shown combo by its first two items, e.g. "Copy/MKV" for the container combo, so
    // a whole layout compares as one short list.
    QStringList visibleCombos() const
    {
        QStringList shown;
        for (HKComboBox* combo : combos()) {
            if (combo->isVisible())
                shown << combo->itemText(0) + QLatin1Char('/') + combo->itemText(1);
        }
        return shown;
    }
    // Returns the first radio button whose text matches exactly, or null; callers assert the
    // result before dereferencing it.
    QRadioButton* radio(const QString& text) const
    {
        for (QRadioButton* r : toolbox.findChildren<QRadioButton*>()) {
            if (r->text() == text)
                return r;
        }
        return nullptr;
    }
    QPushButton* convertButton() const
    {
        for (QPushButton* b : toolbox.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("Convert"))
                return b;
        }
        return nullptr;
    }

    // Declared before toolbox, which takes its address, so the context is built first and
    // destroyed last.
    MainCtx ctx;
    VideoConvertToolbox toolbox;
};

// Returns the hex SHA-256 of the whole file, or an empty array when it cannot be opened, so an
// unreadable file never matches a real digest.
QByteArray mediaDigest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() : QByteArray();
}

} // namespace

TEST(VideoConvertToolbox, TranscodeRowsShowOnlyForTranscoding)
{
    Box box;
    ASSERT_TRUE(box.radio(QStringLiteral("Rewrap")));
    EXPECT_TRUE(box.radio(QStringLiteral("Rewrap"))->isChecked());
    // Rewrap is the default mode, and only the container row is shown in it.
    EXPECT_EQ(box.visibleCombos(), QStringList{QStringLiteral("Copy/MKV")});
    ASSERT_TRUE(box.convertButton());

    box.radio(QStringLiteral("Transcode"))->click();
    // Transcoding reveals all five rows.
    EXPECT_EQ(box.visibleCombos().size(), 5);
    HKComboBox* rate = box.combos().at(4);
    EXPECT_FALSE(rate->isEnabled()); // the video is copied: a frame rate would be ignored
    // Choosing a real video codec instead of copying makes the frame rate meaningful, so its combo
    // becomes enabled.
    box.combos().at(1)->setCurrentIndex(1); // H.264
    EXPECT_TRUE(rate->isEnabled());
    box.radio(QStringLiteral("Rewrap"))->click();
    EXPECT_EQ(box.visibleCombos().size(), 1);
}

TEST(VideoConvertToolbox, HandlersWriteTheItemsValues)
{
    Box box;
    // Each combo change is read straight back from the converter, so the handlers have to write
    // the value synchronously.
    VideoConverter* c = box.toolbox.converter();
    const QList<HKComboBox*> combos = box.combos();
    combos.at(4)->setCurrentIndex(combos.at(4)->findText(QStringLiteral("12.5")));
    EXPECT_EQ(c->framerate(), VideoConverter::VFRAMERATE::TWELVEDOTFIVE);
    combos.at(0)->setCurrentIndex(combos.at(0)->findText(QStringLiteral("WEBM")));
    EXPECT_EQ(c->video_container(), C::WEBM);
    combos.at(2)->setCurrentIndex(combos.at(2)->findText(QStringLiteral("AC-3")));
    EXPECT_EQ(c->audio(), VideoConverter::ACODEC::AC3);
    combos.at(3)->setCurrentIndex(combos.at(3)->findText(QStringLiteral("Max")));
    EXPECT_EQ(c->quality(), VideoConverter::VAQUALITY::MAX);
}

TEST(VideoConvertToolbox, ProposedNamesAndFilters)
{
    struct Case { C container; QString input; QString extension; QString filter; };
    // The cases show that a fixed container overrides the input's extension even with several dots
    // (match.final.ts gives mp4). COPY keeps the input's extension lower-cased (clip.MKV gives
    // mkv). COPY on an input without an extension gives no extension and a filter listing every
    // container.
    const Case cases[] = {
        {C::MP4, QStringLiteral("/x/match.final.ts"), QStringLiteral("mp4"), QStringLiteral("Video file (*.mp4)")},
        {C::COPY, QStringLiteral("/x/clip.MKV"), QStringLiteral("mkv"), QStringLiteral("Video file (*.mkv)")},
        {C::WEBM, QStringLiteral("/x/clip.MKV"), QStringLiteral("webm"), QStringLiteral("Video file (*.webm)")},
        {C::WMV, QStringLiteral("/x/clip"), QStringLiteral("wmv"), QStringLiteral("Video file (*.wmv)")},
        {C::COPY, QStringLiteral("/x/clip"), QString(),
         QStringLiteral("Video file (*.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv *.mov)")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VideoConvertToolbox::outputExtension(c.container, c.input), c.extension) << c.input.toStdString();
        EXPECT_EQ(VideoConvertToolbox::outputNameFilter(c.container, c.input), c.filter) << c.input.toStdString();
    }
}

TEST(VideoConvertToolbox, AFailureShowsItsReason)
{
    Box box;
    QString title;
    QString text;
    // Records the warning instead of opening a modal box, so the click returns at once.
    box.toolbox.setWarningBox([&](QWidget*, const QString& t, const QString& m) {
        title = t;
        text = m;
    });
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mkv"));
    // Emits the dialog's selection signal and returns Accepted, as exec would after the user
    // picked out.mkv.
    box.toolbox.saver()->setDialogRunner([out](QFileDialog& dialog) {
        emit dialog.fileSelected(out);
        return int(QDialog::Accepted);
    });
    // No video is open, so the converter has no input and the reason reaches the warning box.
    box.convertButton()->click();
    EXPECT_EQ(title, QStringLiteral("Conversion failed"));
    EXPECT_EQ(text, QStringLiteral("no input file"));
}

TEST(VideoConvertToolbox, RewrapsTheOpenClipWithoutTouchingIt)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(media.isEmpty());
    const QByteArray digest = mediaDigest(media);
    const QDateTime mtime = QFileInfo(media).lastModified();
    Box box;
    box.ctx.openVideo(media);
    // Waits up to 20 s until the packet index holds all 100 frames of the fixture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.ctx.packetIndex()->framesCount() == 100; }, 20000));
    box.combos().at(0)->setCurrentIndex(box.combos().at(0)->findText(QStringLiteral("MP4")));

    QTemporaryDir dir;
    QString proposed;
    QString filter;
    // Records the name and filter the dialog was prepared with before answering: the proposed name
    // is the base name plus _output and the chosen container's extension.
    box.toolbox.saver()->setDialogRunner([&](QFileDialog& dialog) {
        proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        filter = dialog.nameFilters().value(0);
        emit dialog.fileSelected(dir.filePath(QStringLiteral("rewrapped.mp4")));
        return int(QDialog::Accepted);
    });
    // The test treats saveFile as the end of the run and waits up to 60 s for it, letting the
    // conversion advance in the event loop.
    QSignalSpy saved(box.toolbox.saver(), &AsyncModelFileSaver::saveFile);
    box.convertButton()->click();
    EXPECT_EQ(proposed, QFileInfo(media).completeBaseName() + QStringLiteral("_output.mp4"));
    EXPECT_EQ(filter, QStringLiteral("Video file (*.mp4)"));
    ASSERT_TRUE(saved.wait(60000));
    EXPECT_EQ(box.toolbox.converter()->state(), AsyncModel::DONE);
    EXPECT_EQ(box.toolbox.converter()->progress(), 100);
    EXPECT_EQ(box.toolbox.converter()->progressMax(), 100);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("rewrapped.mp4"))).size() > 0);

    // The media itself as the output is refused before ffmpeg starts.
    QSignalSpy errors(&box.ctx, &MainCtx::userError);
    box.toolbox.saver()->setDialogRunner([&](QFileDialog& dialog) {
        emit dialog.fileSelected(media);
        return int(QDialog::Accepted);
    });
    box.convertButton()->click();
    // The refusal reaches the user exactly once, through the context's userError signal.
    EXPECT_EQ(errors.count(), 1);
    box.ctx.close();
    // Digest and modification time after closing show that neither the rewrap nor the refused
    // attempt wrote to the source.
    EXPECT_EQ(mediaDigest(media), digest);
    EXPECT_EQ(QFileInfo(media).lastModified(), mtime);
}

TEST(VideoConvertToolbox, ClosingItDuringAConversionShowsNothingAndLeavesNothing)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(media.isEmpty());
    QTemporaryDir dir;
    QTemporaryDir fake;
    // An ffmpeg that runs until it is stopped.
    const QString pidFile = fake.filePath(QStringLiteral("pid"));
    {
        QFile script(fake.filePath(QStringLiteral("ffmpeg")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its own pid, then replaces itself with sleep through exec, so the
        // recorded pid is the long-running process itself.
        script.write("#!/bin/sh\necho $$ > \"" + QFile::encodeName(pidFile) + "\"\nexec sleep 60\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Puts the script's folder first on PATH, so a lookup of ffmpeg by PATH finds the script; PATH
    // is restored once the toolbox is gone.
    qputenv("PATH", QFile::encodeName(fake.path()) + ':' + path);
    int warnings = 0;
    qint64 pid = 0;
    {
        // The toolbox lives only in this block; leaving it destroys the toolbox while the
        // conversion runs.
        Box box;
        box.toolbox.setWarningBox([&](QWidget*, const QString&, const QString&) { ++warnings; });
        box.toolbox.converter()->setUrl(media);
        box.toolbox.saver()->setDialogRunner([&](QFileDialog& dialog) {
            emit dialog.fileSelected(dir.filePath(QStringLiteral("out.mp4")));
            return int(QDialog::Accepted);
        });
        box.convertButton()->click();
        // The script has started once its file holds a positive pid.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QFile f(pidFile);
            pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        }, 30000));
    }
    qputenv("PATH", path);
    EXPECT_EQ(warnings, 0);
    // The stopped process must vanish from /proc within 20 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 20000));
    // No partial or temporary output, hidden files included, may remain in the target folder.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    }, 20000));
}
