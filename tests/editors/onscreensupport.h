#pragma once

#include "../mainwindow/mainwindowonscreen.h"
#include "filters/filterstack.h"
#include "mainwindow/framecopy.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "player/player.h"
#include "utils/picturedata.h"
#include "widgets/toolbox.h"

#include <QImage>
#include <QTest>

#include <cstdint>

namespace editorstest {

// Seeks precisely and answers whether that frame came to be shown, paused, within the wait.
inline bool showFrame(Player* player, uint64_t frame)
{
    player->seekFrame(frame, Player::PRECISE);
    return QTest::qWaitFor(
        [&] {
            const PictureDataPtr picture = player->currentPicture();
            return picture && picture->frameNumber == int64_t(frame) && player->state() == Player::PAUSED;
        },
        10000);
}

// The main window on screen with the indexed clip paused on frame 37: frame 0 is black, which
// flips and sharpens to itself, while the bars of frame 37 (bits 0, 2 and 5) are of several
// greys, neither symmetric nor flat, so every filter visibly changes them.
class EditorWindowOnScreen : public MainWindowOnScreen
{
protected:
    void SetUp() override
    {
        MainWindowOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(editorstest::showFrame(q.ctx->player(), 37));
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
};

} // namespace editorstest
