#include "wheelpoint/wheelmarkergeometry.h"

#include <cmath>

WheelMarkerGeometry wheelMarkerGeometry(QPointF centre, float markerSize)
{
    const double m = markerSize;
    const double x = centre.x();
    const double y = centre.y();
    WheelMarkerGeometry g;
    g.ticks = {QLineF(x - 8 * m, y, x - 6 * m, y), QLineF(x + 8 * m, y, x + 6 * m, y),
               QLineF(x, y - 8 * m, x, y - 6 * m), QLineF(x, y + 8 * m, x, y + 6 * m)};
    g.circle = QRectF(centre - QPointF(7 * m, 7 * m), QSizeF(14 * m, 14 * m));
    g.labelOrigin = QPointF(x + 9 * m, y + m);
    const float pixels = 4.0f * markerSize;
    // NaN fails both comparisons and lands on 1.
    g.fontPixelSize = pixels >= 1.0f ? (pixels <= 1000.0f ? int(pixels) : 1000) : 1;
    g.hitBox = QRectF(centre - QPointF(8 * m, 8 * m), QSizeF(16 * m, 16 * m));
    return g;
}

bool wheelMarkerHit(QPointF centre, float markerSize, QPointF p)
{
    const double half = 8.0 * double(markerSize);
    // Written out rather than QRectF::contains, whose edge handling depends on the sign of the
    // size; a NaN size hits nothing.
    return std::abs(p.x() - centre.x()) <= half && std::abs(p.y() - centre.y()) <= half;
}
