#pragma once

#include <QRect>
#include <QSize>

// Pure arithmetic of the main window's size on a first start, when no stored geometry exists.
namespace windowsizemath {

// The share of the screen's available area, in each direction, the window takes.
inline constexpr double kScreenShare = 0.9;

// Most of the available area (kScreenShare of each side), never below the window's minimum
// size, and above the available area only where the minimum is. An empty available area (no
// screen) gives the minimum.
QSize firstStartSize(const QSize& available, const QSize& minimum);

// A window of `size` centred in the available area, its top left kept inside the area when
// the window is the larger.
QRect centredIn(const QRect& available, const QSize& size);

} // namespace windowsizemath
