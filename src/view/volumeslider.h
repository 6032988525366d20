#pragma once

#include "view/playerslider.h"

#include <memory>

class VolumeSliderPrivate;

// The volume slider of the control bar: 0 ... 100 with the number written under the handle,
// bound both ways to the player's volume. A click jumps straight to the pointer. A volume
// reported by the player never echoes back as a new volume command.
//
// GUI thread only.
class VolumeSlider : public PlayerSlider
{
    Q_OBJECT
public:
    explicit VolumeSlider(QWidget* parent = nullptr);
    ~VolumeSlider() override;

protected:
    void bindPlayer(Player* player, ParamLoopCtx* loop) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class VolumeSliderPrivate;
    std::unique_ptr<VolumeSliderPrivate> d;
};
