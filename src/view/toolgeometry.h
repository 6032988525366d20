#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

// Small geometry shared by the on-picture tools (visual coordinates of the view).

// The 10 x 10 handle square centred on a point; a point is on the handle when the square
// contains it (edges included).
QRectF toolHandleRect(const QPointF& point);

// Whether a point or every corner of a rectangle is a finite number: geometry written from
// outside may carry NaN or infinity, which the tools neither draw nor hit-test.
bool isFinitePoint(const QPointF& point);
bool isFiniteRect(const QRectF& rect);

// Whether a rectangle covers an area once normalised: one dragged past its opposite corner
// has a negative width or height and is still a rectangle.
bool hasArea(const QRectF& rect);
