#pragma once

#include "view/playerslider.h"

#include <memory>

class SeekBarPrivate;

// The slider under the picture: shows the frame on screen within the player's frame range and
// seeks (fast) to the frame under the pointer when the user clicks or drags. While the left
// button is held it does not follow the player; on release it snaps back to the player's
// frame. Changes coming from the player never echo back as seeks.
//
// GUI thread only.
class SeekBar : public PlayerSlider
{
    Q_OBJECT
public:
    explicit SeekBar(QWidget* parent = nullptr);
    ~SeekBar() override;

protected:
    void bindPlayer(Player* player, ParamLoopCtx* loop) override;
    void handleReleased() override;

private:
    friend class SeekBarPrivate;
    std::unique_ptr<SeekBarPrivate> d;
};
