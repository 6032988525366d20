#pragma once

#include <QPoint>
#include <QSize>

#include <gsl/pointers>

class QWidget;

// Placement codes of pinToParent.
enum PinCode {
    PinLeft = 0,
    PinHCenter = 1,
    PinRight = 2,
    PinTop = 0,
    PinVCenter = 4,
    PinBottom = 5,
};

// Keeps `widget` placed over its parent widget (which it must have): centred (codes 1 and 4),
// at the right or bottom edge (2 and 5) or at the left or top edge (any other code), every
// time the parent is resized or shown. A widget that is a window of its own (a dialog) is
// placed over the parent on screen, and again each time it is shown.
void pinToParent(gsl::not_null<QWidget*> widget, int horizontal, int vertical);

// Where a widget of `size` goes inside a parent of `parentSize` for the given codes.
QPoint pinnedPosition(QSize parentSize, QSize size, int horizontal, int vertical);
