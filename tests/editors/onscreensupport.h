#pragma once

#include "player/player.h"
#include "utils/picturedata.h"

#include <QTest>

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

} // namespace editorstest
