#pragma once

#include "view/jumpslider.h"

#include <memory>

class Player;
class VolumeSliderPrivate;

// The volume slider of the control bar: 0 ... 100 with the number written under the handle,
// bound both ways to the player's volume. A click jumps straight to the pointer. A volume
// reported by the player never echoes back as a new volume command.
//
// GUI thread only.
class VolumeSlider : public JumpSlider
{
    Q_OBJECT
    Q_PROPERTY(Player* player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    explicit VolumeSlider(QWidget* parent = nullptr);
    ~VolumeSlider() override;

    Player* player() const;
    void setPlayer(Player* player);

signals:
    void playerChanged(Player* player);
    void playerChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class VolumeSliderPrivate;
    std::unique_ptr<VolumeSliderPrivate> d;
};
