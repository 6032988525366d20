#pragma once

#include "view/floatselector.h"

#include <gsl/pointers>

class Player;

// The zoom drop-down of the control bar, kept in step with the player's zoom both ways:
// choosing an item zooms the picture, and a zoom made elsewhere (wheel, reset) shows here,
// on the nearest preset or on the custom item. Draws its text centred.
class ZoomSelector : public FloatSelector
{
    Q_OBJECT
public:
    ZoomSelector(gsl::not_null<Player*> player, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
