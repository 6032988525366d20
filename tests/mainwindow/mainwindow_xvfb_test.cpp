// Needs a real X display: the window is shown, driven by keys and captured from the screen.
#include "utils/picturedata.h"
#include "windowtestsupport.h"

#include "../widgets/appearance.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/statusbar.h"
#include "pages/multistreamselectorview.h"
#include "player/player.h"
#include "playersettle.h"
#include "view/playerrenderer.h"
#include "view/viewgeometry.h"
#include "widgets/labelcaption.h"
#include "shownwidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The frame number the video view shows, read off the screen: the letterboxed picture is cut
// out of a grab of the view and scaled back to the clip's pixels, whose grey bars carry the
// number. The grab is kept in the artefact folder as `artefact`.
int frameOnScreen(QWidget* view, const QSize& clipSize, const QString& artefact)
{
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QPixmap shot = view->screen()->grabWindow(0, origin.x(), origin.y(), view->width(), view->height());
    if (shot.isNull())
        return -2;
    shot.save(fixtures::artefactPath(artefact));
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
    ASSERT_TRUE(testsupport::applyProgramStyleSheet());
    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1200, 700)));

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
    ASSERT_TRUE(playertest::settled(*player));
    // The window as it stands on the screen, kept for a person to look at.
    const QPixmap shot = window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), window.size());
    ASSERT_TRUE(shot.save(fixtures::artefactPath(QStringLiteral("mainwindow-screenshot.png"))));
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

// Closes the message boxes a failed open showed (they are modal: keys would not reach the
// window past them). True when there was one.
bool dismissMessageBoxes()
{
    bool any = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            box->close();
            any = true;
        }
    QCoreApplication::processEvents();
    return any;
}

// A user's way after a file that did not open: the next good file shows its first picture
// on the player page, whichever way the first one failed.
TEST(MainWindowOnScreen, AGoodFileAfterAFailedOneShowsOnThePlayerPage)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(testsupport::applyProgramStyleSheet());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Paths with spaces and letters outside ASCII, as analysts' case folders have.
    const QString good = dir.filePath(QStringLiteral("good clip ø.mp4"));
    ASSERT_TRUE(QFile::copy(fixtures::path(fixtures::Media::IndexedH264), good));
    const QString corrupt = dir.filePath(QStringLiteral("damaged file é.mp4"));
    {
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x17'));
    }
    const QString audioOnly = dir.filePath(QStringLiteral("only sound ü.m4a"));
    ASSERT_TRUE(QFile::copy(fixtures::path(fixtures::Media::AudioOnly), audioOnly));
    const QString twoTracks = dir.filePath(QStringLiteral("two tracks å.mkv"));
    ASSERT_TRUE(QFile::copy(fixtures::path(fixtures::Media::TwoVideoTracks), twoTracks));

    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1280, 720)));
    MainWindowPrivate* d = window.privatePart();
    auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("tabWidget"));
    ASSERT_NE(stack, nullptr);
    Player* player = q.ctx->player();
    auto* selector = qobject_cast<MultistreamSelectorView*>(stack->widget(5));
    ASSERT_NE(selector, nullptr);

    enum class Failure { NotMedia, NoVideo, Cancelled };
    for (const Failure failure : {Failure::NotMedia, Failure::NoVideo, Failure::Cancelled}) {
        SCOPED_TRACE(int(failure));
        QSignalSpy errors(q.ctx.get(), &MainCtx::userError);
        switch (failure) {
        case Failure::NotMedia:
            q.ctx->openVideo(corrupt);
            break;
        case Failure::NoVideo:
            q.ctx->openVideo(audioOnly);
            break;
        case Failure::Cancelled:
            q.ctx->openVideo(twoTracks);
            ASSERT_TRUE(QTest::qWaitFor([&] { return stack->currentIndex() == 5; }, 20000));
            selector->findChild<QPushButton*>(QStringLiteral("multistreamCancel"))->click();
            break;
        }
        if (failure != Failure::Cancelled) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 20000));
            EXPECT_TRUE(dismissMessageBoxes());
        }
        QCoreApplication::processEvents();
        // Nothing is open, nothing asks to be saved, and the read-outs show no file.
        EXPECT_TRUE(q.ctx->url().isEmpty());
        EXPECT_EQ(stack->currentIndex(), 0);
        EXPECT_TRUE(maybeSaveSession(&window, q.ctx->actionModel()));
        EXPECT_TRUE(q.questions.isEmpty());

        q.ctx->openVideo(good);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->loadingState() == Player::LOADED; }, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(player->currentPicture() && player->currentPicture()->frameNumber == 0, 10000);
        EXPECT_EQ(stack->currentIndex(), 0);
        EXPECT_EQ(stack->currentWidget(), d->renderer.data());
        ASSERT_TRUE(d->renderer);
        QWidget* view = d->renderer->videoWidget();
        ASSERT_TRUE(view->isVisible());
        const QSize clip(320, 240);
        QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(view, clip, QStringLiteral("after-failed-open-frame0.png")), 0, 5000);
        // Frame 0 is black, as an empty view is: the next frame shows the view really follows.
        player->nextFrame();
        QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(view, clip, QStringLiteral("after-failed-open-frame1.png")), 1, 10000);
        // The window on a laptop-sized screen, kept for a person to look at.
        window.grab().save(fixtures::artefactPath(QStringLiteral("mainwindow-1280.png")));

        // "New" leaves nothing behind either: the read-outs go back to their empty state.
        q.ctx->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->loadingState() == Player::UNLOADED; }, 5000));
        QCoreApplication::processEvents();
        auto* total = window.findChild<QLabel*>(QStringLiteral("totalTimeLabel"));
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->text(), QStringLiteral("00:00"));
    }
}

// The window's smallest size fits a 1366 x 768 laptop screen, with a toolbox open too.
TEST(MainWindowOnScreen, TheSmallestWindowFitsALaptopScreen)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    appearance::apply(); // the program's font and style too: they set the sizes
    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window));
    const auto fits = [&] {
        QCoreApplication::processEvents();
        const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
        EXPECT_LE(smallest.width(), 1366);
        EXPECT_LE(smallest.height(), 768);
    };
    fits();
    emit q.ctx->actionModel()->showToolbox(ActionToolbox::About);
    fits();
    appearance::restore();
}

} // namespace
