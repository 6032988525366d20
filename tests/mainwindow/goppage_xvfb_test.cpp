// Needs a real X display: the program's window is shown and its pages switched on screen.
#include "windowtestsupport.h"

#include "analysis/gopanalysis.h"
#include "analysis/mediapacketmodel.h"
#include "context/mainctx.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "pages/gopanalysisview.h"
#include "pages/packetanalysisview.h"
#include "player/player.h"
#include "widgets/innerprogressdialog.h"
#include "shownwidget.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every line, the last one included, ends in CR LF, because the expected exports are compared byte
// for byte.
QByteArray crlfLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Returns an empty array when the file cannot be opened, so a missing export compares unequal to
// any expected content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(GopPageOnScreen, AnalysedFromTheGopTabExportsExactlyAndFillsTheFrameAnalysisToo)
{
    // The offscreen platform cannot give the window a real exposure, so the test is skipped there.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    const QString clip = fixtures::path(fixtures::Media::AnalysisOpenGop);
    ASSERT_FALSE(clip.isEmpty());

    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1200, 700)));

    auto* page = window.findChild<GopAnalysisView*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->model(), q.ctx->gopAnalysis());
    MediaPacketModel* packets = q.ctx->videoPacketModel();

    q.ctx->openVideo(clip);
    // Only loading is awaited here; the packet model must still be uninitialized, since opening a
    // clip starts no analysis.
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::LOADED; }, 30000));
    EXPECT_EQ(packets->status(), MediaPacketModel::Uninitialized); // opening analyses nothing

    // Showing the GOP tab is what starts the packet parsing, which may take up to 60 seconds.
    emit q.ctx->actionModel()->showTab(ActionModel::TabGOP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return packets->status() == MediaPacketModel::Parsed; }, 60000));
    auto* overlay = page->findChild<InnerProgressDialog*>();
    ASSERT_NE(overlay, nullptr);
    // The progress overlay must be hidden once parsing has finished.
    EXPECT_FALSE(overlay->isVisible());
    QStringList texts;
    for (const char* name : {"metricM", "metricN", "fixedGOP", "totalFrames", "IFrames", "PFrames", "BFrames"})
        texts << page->findChild<QLineEdit*>(QLatin1String(name))->text();
    // The three frame kinds add up to the total, 9 + 34 + 57 = 100, and each percentage is taken
    // of those 100 frames.
    EXPECT_EQ(texts, (QStringList{"N/A", "12", "Yes", "100", "9 - 9.0%", "34 - 34.0%", "57 - 57.0%"}));

    QTemporaryDir out;
    QString target;
    // The runner replaces the modal file dialog: it selects whatever target holds at that moment
    // and accepts, so each later assignment to target chooses the next export path.
    page->setDialogRunner([&target](QFileDialog& dialog) {
        emit dialog.fileSelected(target);
        return int(QDialog::Accepted);
    });
    QPushButton* exportButton = nullptr;
    // The button is found by its text; if several matched, the last one would be used.
    for (QPushButton* button : page->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Export"))
            exportButton = button;
    ASSERT_NE(exportButton, nullptr);
    ASSERT_TRUE(exportButton->isEnabled());

    // The same button writes plain text or CSV according to the file's extension; each GOP line
    // starts at the index of its first frame, twelve frames apart, and the last GOP holds the
    // remaining four frames.
    target = out.filePath(QStringLiteral("gop-analysis.txt"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(readAll(target),
              crlfLines({"Summary", "Ref. Distance (M): N/A", "GOP Size (N): 12", "GOP Fixed: yes", "", "Frame Count", "Total: 100",
                         "Intra: 9 - 9.0%", "P: 34 - 34.0%", "B: 57 - 57.0%", "", "0 - IBBPBBPBPBBP", "12 - IBBPBBPBBPBP",
                         "24 - IBBPBBPBBPBP", "36 - IBBPBBPBBPPP", "48 - IBBPBBPBBPBP", "60 - IBBPBBPBBPBP", "72 - IBBPBBPBBPBP",
                         "84 - IBBPBBPBBPBP", "96 - IBBP"}));
    target = out.filePath(QStringLiteral("gop-analysis.csv"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(readAll(target),
              crlfLines({"Summary", "Ref. Distance (M),N/A", "GOP Size (N),12", "GOP Fixed,yes", "", "Frame Count", "Total,100",
                         "Intra,9,9.0%", "P,34,34.0%", "B,57,57.0%", "", "0,I,B,B,P,B,B,P,B,P,B,B,P", "12,I,B,B,P,B,B,P,B,B,P,B,P",
                         "24,I,B,B,P,B,B,P,B,B,P,B,P", "36,I,B,B,P,B,B,P,B,B,P,P,P", "48,I,B,B,P,B,B,P,B,B,P,B,P",
                         "60,I,B,B,P,B,B,P,B,B,P,B,P", "72,I,B,B,P,B,B,P,B,B,P,B,P", "84,I,B,B,P,B,B,P,B,B,P,B,P", "96,I,B,B,P"}));

    // The open clip is refused as an output, and the user is told through the window.
    QSignalSpy warnings(q.ctx.get(), &MainCtx::userWarning);
    // The clip's bytes are read first so the test can prove the refused export left the clip
    // unchanged.
    const QByteArray original = readAll(clip);
    target = clip;
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(readAll(clip), original);
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("never written")));
    // The warning box is dismissed through its first button so it does not stay open for the rest
    // of the test.
    box->buttons().first()->click();

    // The Frame Analysis page shows the same table: complete, and not analysed again.
    QSignalSpy status(packets, &MediaPacketModel::statusChanged);
    emit q.ctx->actionModel()->showTab(ActionModel::TabFrameAnalysis);
    auto* frames = window.findChild<PacketAnalysisView*>();
    ASSERT_NE(frames, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames->isVisible(); }, 5000));
    // The short wait lets pending events run before visibility and the status spy are checked.
    QTest::qWait(50);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(packets->status(), MediaPacketModel::Parsed);
    EXPECT_EQ(packets->rowCount(), 100);
    EXPECT_EQ(q.ctx->gopAnalysis()->totalFrames(), 100u);

    // Answering Don't Save lets the window close without blocking on a save prompt.
    q.answer = SaveSessionPrompt::DontSave;
    window.close();
}

} // namespace
