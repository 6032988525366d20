// Needs a real X display: the window is shown, driven by keys and captured from the screen.
#include "utils/picturedata.h"
#include "windowtestsupport.h"

#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/statusbar.h"
#include "player/player.h"
#include "view/playerrenderer.h"
#include "view/viewgeometry.h"
#include "widgets/labelcaption.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void applyStyle()
{
    QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")});
    QFile sheet(QStringLiteral(":/css/style.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
}

// The frame number the video view shows, read off the screen: the letterboxed picture is cut
// out of a grab of the view and scaled back to the clip's pixels, whose grey bars carry the
// number. The grab is kept in the build tree as `artefact`.
int frameOnScreen(QWidget* view, const QSize& clipSize, const QString& artefact)
{
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QPixmap shot = view->screen()->grabWindow(0, origin.x(), origin.y(), view->width(), view->height());
    if (shot.isNull())
        return -2;
    shot.save(QDir::currentPath() + QLatin1Char('/') + artefact);
    const QRect picture = fitImageRect(QRectF(view->rect()), clipSize).toRect();
    const QImage luma = shot.toImage()
                            .copy(picture)
                            .scaled(clipSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    return fixtures::readFrameIndex(luma.constBits(), int(luma.bytesPerLine()), luma.width(), luma.height());
}

TEST(MainWindowOnScreen, OpensAFixturePlaysStepsAsksOnCloseAndIsCaptured)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    applyStyle();
    QuietContext q;
    MainWindow window(q.ctx);
    window.resize(1200, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));

    Player* player = q.ctx->player();
    QSignalSpy loading(player, &Player::loadingStateChanged);
    q.ctx->openVideo(fixtures::path(fixtures::Media::IndexedH264));
    QTRY_COMPARE_WITH_TIMEOUT(player->loadingState(), Player::LOADED, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(q.ctx->sessionState(), MainCtx::LOADED, 5000);
    // The first frame is what the view shows: frame 0, by its number and by its pixels.
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPicture() && player->currentPicture()->frameNumber == 0, 10000);
    EXPECT_EQ(fixtures::readFrameIndex(player->currentPicture()->source.get()), 0);

    // Once loaded the status bar names the file.
    QStringList captions;
    for (QWidget* w : static_cast<StatusBar*>(window.statusBar())->stateWidgets())
        if (auto* c = qobject_cast<LabelCaption*>(w))
            captions << c->text();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_TRUE(captions.first().endsWith(QStringLiteral(".mp4"))) << captions.first().toStdString();

    // The indexing overlay is a window of its own: once it goes, the keyboard is back on the
    // main window, also with no window manager to hand it back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));

    // The view's pixels on screen are the frame's: frame 0 after the load, frame 1 after Right,
    // frame 0 again after Left.
    ASSERT_TRUE(window.privatePart()->renderer);
    QWidget* view = window.privatePart()->renderer->videoWidget();
    const QSize clip(player->currentPicture()->frame->width, player->currentPicture()->frame->height);
    ASSERT_EQ(clip, QSize(320, 240));
    QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(view, clip, QStringLiteral("mainwindow-view-frame0.png")), 0, 5000);
    QTest::keyClick(&window, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPicture() && player->currentPicture()->frameNumber == 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(view, clip, QStringLiteral("mainwindow-view-frame1.png")), 1, 5000);
    // Frame 0 is all black, as an empty view would be: only coming back to it from frame 1
    // shows that the view really follows.
    QTest::keyClick(&window, Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPicture() && player->currentPicture()->frameNumber == 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(view, clip, QStringLiteral("mainwindow-view-frame0-again.png")), 0, 5000);

    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), Player::PLAYING, 5000);
    QTest::keyClick(&window, Qt::Key_Right); // a step pauses first
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), Player::PAUSED, 5000);

    QTest::qWait(200);
    // The window as it stands on the screen, kept for a person to look at.
    const QPixmap shot = window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), window.size());
    ASSERT_TRUE(shot.save(QDir::currentPath() + QStringLiteral("/mainwindow-screenshot.png")));
    const QColor painted = window.grab().toImage().pixelColor(window.rect().center());
    EXPECT_EQ(shot.toImage().pixelColor(window.rect().center()).name().toStdString(), painted.name().toStdString());

    // Closing asks to save the unsaved work; Cancel keeps the window open.
    q.answer = SaveSessionPrompt::Cancel;
    window.close();
    EXPECT_EQ(q.questions, QStringList{QStringLiteral("Save session?")});
    EXPECT_TRUE(window.isVisible());
    q.answer = SaveSessionPrompt::DontSave;
    window.close();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
