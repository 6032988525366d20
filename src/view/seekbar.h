#pragma once

#include "view/jumpslider.h"

#include <memory>

class Player;
class SeekBarPrivate;

// The slider under the picture: shows the frame on screen within the player's frame range and
// seeks (fast) to the frame under the pointer when the user clicks or drags. While the left
// button is held it does not follow the player; on release it snaps back to the player's
// frame. Changes coming from the player never echo back as seeks.
//
// GUI thread only.
class SeekBar : public JumpSlider
{
    Q_OBJECT
    Q_PROPERTY(Player* player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    explicit SeekBar(QWidget* parent = nullptr);
    ~SeekBar() override;

    Player* player() const;
    void setPlayer(Player* player);

signals:
    void playerChanged(Player* player);
    void playerChanged();

protected:
    void handleReleased() override;

private:
    friend class SeekBarPrivate;
    std::unique_ptr<SeekBarPrivate> d;
};
