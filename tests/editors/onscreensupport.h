#pragma once

#include "../mainwindow/windowtestsupport.h"
#include "context/holvikfilterfactory.h"
#include "filterfactory/filterfactoryenvironment.h"
#include "filters/filterstack.h"
#include "fixtures.h"
#include "mainwindow/framecopy.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "player/player.h"
#include "shownwidget.h"
#include "utils/picturedata.h"
#include "widgets/toolbox.h"

#include <QGuiApplication>
#include <QImage>
#include <QSize>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace editorstest {

// Whether the player came to show a loaded, paused picture within the wait.
inline bool waitLoaded(Player* player)
{
    return QTest::qWaitFor(
        [&] { return player->loadingState() == Player::LOADED && player->state() == Player::PAUSED && player->currentPicture(); },
        30000);
}

// Seeks precisely and answers whether that frame came to be shown, paused, within the wait.
inline bool showFrame(Player* player, uint64_t frame)
{
    player->seekFrame(frame, Player::PRECISE);
    return QTest::qWaitFor(
        [&] {
            const PictureDataPtr picture = player->currentPicture();
            return picture && picture->frameNumber == frame && player->state() == Player::PAUSED;
        },
        10000);
}

// The main window on screen in the program's style sheet, its filters made through the
// registered factory, with the indexed clip paused on frame 37: frame 0 is black, which flips
// and sharpens to itself, while the bars of frame 37 (bits 0, 2 and 5) are of several greys,
// neither symmetric nor flat, so every filter visibly changes them.
class EditorWindowOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(testsupport::applyProgramStyleSheet());
        testsupport::registeredFilterFactory().setMainCtx(q.ctx.get());
        window = std::make_unique<MainWindow>(q.ctx);
        ASSERT_TRUE(testsupport::showExposed(*window, QSize(1600, 1000)));
        const QString clip = fixtures::path(fixtures::Media::IndexedH264);
        ASSERT_FALSE(clip.isEmpty());
        q.ctx->openVideo(clip);
        ASSERT_TRUE(editorstest::waitLoaded(q.ctx->player()));
        ASSERT_TRUE(editorstest::showFrame(q.ctx->player(), 37));
    }

    void TearDown() override
    {
        window.reset();
        testsupport::registeredFilterFactory().setMainCtx(nullptr);
    }

    ToolBox* editor() const { return window->privatePart()->currentToolbox; }

    // The filter the chain edits; null when none.
    ImageFilter* edited() const
    {
        FilterStack* stack = q.ctx->filterStack();
        return stack->editIndex() >= 0 ? stack->filterAtRow(stack->editIndex()).get() : nullptr;
    }

    // The picture on screen as a copy of the frame would take it.
    QImage copied() const
    {
        const PictureDataPtr picture = q.ctx->player()->currentPicture();
        return picture ? frameWithOverlay(*picture) : QImage();
    }

    QuietContext q;
    std::unique_ptr<MainWindow> window;
};

} // namespace editorstest
