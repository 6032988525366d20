// From the main window's Render menu to the video on disk, with the evidence untouched.
#include "../mainwindow/windowtestsupport.h"
#include "exporttestsupport.h"

#include "context/actionmodel.h"
#include "export/exportvideotoolbox.h"
#include "export/videoexporter.h"
#include "filters/filterstack.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "widgets/asyncmodelfilesaver.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Exports the player's frames 100 to 200 of a private copy of the 250-frame clip through the
// Export Video toolbox opened from the action model. It then points the same toolbox at the media
// itself and expects a refusal. Finally it checks that the copy's digest and modification time are
// as they were when copied.
TEST(ExportVideoInTheWindow, ThePlayersRangeFromTheRenderMenuLeavesTheMediaUntouched)
{
    const QString fixture = exporttest::indexedClip250();
    ASSERT_FALSE(fixture.isEmpty());
    const exporttest::Evidence evidence(fixture);
    ASSERT_TRUE(evidence.copied());
    const QString& media = evidence.path;

    QuietContext q;
    MainWindow window(q.ctx);
    window.show();
    ASSERT_TRUE(exporttest::openAndWait(*q.ctx, media));
    Player* player = q.ctx->player();
    // Both ends of the range are included: frames 100 to 200 give the 101 pictures checked below.
    player->setFirstFrame(100);
    player->setLastFrame(200);
    // The player takes them on its own thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->firstFrame() == 100u && player->lastFrame() == 200u; }, 10000));

    // Triggering the action is expected to make the toolbox the window's current toolbox, which
    // the test reaches through the window's private part.
    ASSERT_TRUE(q.ctx->actionModel()->trigger(ActionModel::ExportVideo));
    auto* box = qobject_cast<ExportVideoToolbox*>(window.privatePart()->currentToolbox.data());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Export Video"));

    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("range.mp4"));
    // The dialog answer is set before the click, so the save runs without user input. The spy
    // counts the saver's saveFile signal, which should fire once after the export ends.
    exporttest::answerDialog(box->saver(), target);
    QSignalSpy done(box->saver(), &AsyncModelFileSaver::saveFile);
    exporttest::childWithText<QPushButton>(box, QStringLiteral("Export"))->click();
    ASSERT_TRUE(exporttest::waitForEnd(*box->exporter()));
    EXPECT_EQ(box->exporter()->state(), AsyncModel::DONE) << box->exporter()->failedReason().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 5000));
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"range.mp4"});
    QTemporaryDir frames;
    const QList<int> shown = exporttest::shownFrames(target, frames.path());
    // Each decoded picture must show its own frame number in order, e.g. picture 0 shows 100 and
    // picture 100 shows 200, so a dropped, repeated or shifted frame fails here.
    ASSERT_EQ(shown.size(), 101);
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], 100 + i) << i;

    // The media itself is refused before anything starts, with a message.
    exporttest::answerDialog(box->saver(), media);
    // Each collected error is a list of arguments: element 0 must name the media file and element
    // 1 is the title "export failed".
    const QList<QList<QVariant>> errors = exporttest::userErrorsOf(
        *q.ctx, [&] { exporttest::childWithText<QPushButton>(box, QStringLiteral("Export"))->click(); });
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][1].toString(), QStringLiteral("export failed"));
    EXPECT_TRUE(errors[0][0].toString().contains(QStringLiteral("evidence.mp4")));

    // The digest and time are compared only after the context is closed, so a write made at any
    // point up to the close would show.
    q.ctx->close();
    EXPECT_EQ(exporttest::sha256(media), evidence.digest);
    EXPECT_EQ(QFileInfo(media).lastModified(), evidence.modified);
}

} // namespace
