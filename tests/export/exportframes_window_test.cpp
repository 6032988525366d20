// From the main window's Render menu to the files on disk, with the evidence untouched.
#include "../mainwindow/windowtestsupport.h"
#include "exporttestsupport.h"

#include "context/actionmodel.h"
#include "export/exportframetoolbox.h"
#include "export/frameexporter.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "filters/filterstack.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "widgets/asyncmodelfilesaver.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using exporttest::childWithText;

// Opens a copy of an indexed clip in a shown window and exports frames 10 to 12 as PNG through the
// Export Frame action, checking each file's name and the frame index in its image. It then tries
// exporting over the media itself and checks the media's digest and modification time are
// unchanged.
TEST(ExportFramesInTheWindow, RangeExportFromTheRenderMenuLeavesTheMediaUntouched)
{
    const QString fixture = exporttest::indexedClip();
    ASSERT_FALSE(fixture.isEmpty());
    const exporttest::Evidence evidence(fixture);
    ASSERT_TRUE(evidence.copied());
    const QString& media = evidence.path;

    QuietContext q;
    MainWindow window(q.ctx);
    window.show();
    ASSERT_TRUE(exporttest::openAndWait(*q.ctx, media));
    // The chain is set up for the clip's pixel format (its colour conversion) before the
    // toolbox joins it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.ctx->filterStack()->rowCount() > 0; }, 20000));

    ASSERT_TRUE(q.ctx->actionModel()->trigger(ActionModel::ExportFrame));
    auto* box = qobject_cast<ExportFrameToolbox*>(window.privatePart()->currentToolbox.data());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Export Frames"));

    childWithText<QRadioButton>(box, QStringLiteral("Range"))->click();
    childWithText<QRadioButton>(box, QStringLiteral("PNG"))->click();
    QList<QLineEdit*> frames;
    QLineEdit* prefix = nullptr;
    // The two frame fields are told apart by centred alignment, the prefix field by its
    // placeholder text.
    for (QLineEdit* edit : box->findChildren<QLineEdit*>()) {
        if (edit->alignment() & Qt::AlignHCenter)
            frames << edit;
        else if (edit->placeholderText() == QStringLiteral("holvik-"))
            prefix = edit;
    }
    ASSERT_EQ(frames.size(), 2);
    ASSERT_NE(prefix, nullptr);
    // Sorted by horizontal position in the window, so the left field sets the first frame and the
    // right one the last.
    std::sort(frames.begin(), frames.end(), [](QLineEdit* a, QLineEdit* b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    frames[0]->setText(QStringLiteral("10"));
    frames[1]->setText(QStringLiteral("12"));
    prefix->setText(QStringLiteral("p"));

    QTemporaryDir out;
    exporttest::answerDialog(box->saver(), out.path());
    QSignalSpy done(box->saver(), &AsyncModelFileSaver::saveFile);
    childWithText<QPushButton>(box, QStringLiteral("Export"))->click();
    ASSERT_TRUE(exporttest::waitForEnd(*box->exporter()));
    EXPECT_EQ(box->exporter()->state(), AsyncModel::DONE) << box->exporter()->failedReason().toStdString();
    EXPECT_EQ(done.count(), 1);
    // The range is inclusive: 10 to 12 gives three files, each named from the prefix and its frame
    // number.
    EXPECT_EQ(exporttest::filesIn(out.path()), (QStringList{"p10.png", "p11.png", "p12.png"}));
    for (int n = 10; n <= 12; ++n)
        EXPECT_EQ(exporttest::frameIndexOf(QImage(out.filePath(QStringLiteral("p%1.png").arg(n)))), n);

    // The media itself is refused as the Single file, with a message.
    childWithText<QRadioButton>(box, QStringLiteral("Single"))->click();
    exporttest::answerDialog(box->saver(), media);
    // Each recorded error is a list whose first entry must name the media file and whose second
    // holds the short message.
    const QList<QList<QVariant>> errors =
        exporttest::userErrorsOf(*q.ctx, [&] { childWithText<QPushButton>(box, QStringLiteral("Export"))->click(); });
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][1].toString(), QStringLiteral("export failed"));
    EXPECT_TRUE(errors[0][0].toString().contains(QStringLiteral("evidence.mp4")));

    // The context is closed before the media's digest and modification time are compared with
    // those recorded when it was copied.
    q.ctx->close();
    EXPECT_EQ(exporttest::sha256(media), evidence.digest);
    EXPECT_EQ(QFileInfo(media).lastModified(), evidence.modified);
}

} // namespace
