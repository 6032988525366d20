#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <array>

// Where the parts of one wheel marker lie around its centre, for a size unit m: four ticks
// crossing a circle of diameter 14m, a label to the lower right and a square hit box of 16m.
// All in the coordinates the marker is drawn in (un-zoomed view coordinates).
struct WheelMarkerGeometry {
    // Left, right, top, bottom; each from its outer end (8m off the centre) to its inner end (6m).
    std::array<QLineF, 4> ticks;
    QRectF circle;
    // Start of the label's baseline.
    QPointF labelOrigin;
    // 4m truncated, held to [1, 1000]: a font needs a positive size, and a size read from
    // a damaged session must not overflow the conversion.
    int fontPixelSize = 1;
    // Edges included.
    QRectF hitBox;
};

WheelMarkerGeometry wheelMarkerGeometry(QPointF centre, float markerSize);

// Whether p lies in the hit box of a marker at `centre`, edges included.
bool wheelMarkerHit(QPointF centre, float markerSize, QPointF p);
