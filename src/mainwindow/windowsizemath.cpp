/*
 * Computes the first-start window size as kScreenShare of each side of the available area, floored
 * at the minimum, and the rectangle that centres a window in that area.
 */
#include "mainwindow/windowsizemath.h"

#include <algorithm>
#include <cmath>

namespace windowsizemath {

QSize firstStartSize(const QSize& available, const QSize& minimum)
{
    const QSize least(std::max(minimum.width(), 0), std::max(minimum.height(), 0));
    if (available.width() <= 0 || available.height() <= 0)
        return least;
    // Example: 1920×1040 available gives 1728×936.
    const QSize share(int(std::lround(available.width() * kScreenShare)), int(std::lround(available.height() * kScreenShare)));
    return share.expandedTo(least);
}

QRect centredIn(const QRect& available, const QSize& size)
{
    const int x = available.left() + std::max(0, (available.width() - size.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

} // namespace windowsizemath
