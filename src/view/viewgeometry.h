#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

#include <array>

// Geometry shared by the video view, its drawing surfaces and the tools on it. All functions
// work on the widget rectangle W = (0, 0, width, height) and a picture of size S in pixels.
// The aspect ratios are computed in single precision on purpose: every surface and the tools
// must land on exactly the same rectangle.

// The letterboxed picture rectangle in un-zoomed widget coordinates; null when W or S is
// empty. A picture relatively wider than the widget fills the width, otherwise (ties
// included) the height.
QRectF fitImageRect(const QRectF& widgetRect, const QSize& imageSize);

// Zoom about the widget centre after a pan in un-zoomed units: p -> c + zoom * (p + pan - c).
QTransform viewTransform(const QRectF& widgetRect, float zoom, const QPointF& pan);

// Un-zoomed widget coordinates to picture pixels; identity when W or S is empty.
QTransform widgetToImageTransform(const QRectF& widgetRect, const QSize& imageSize);

// The picture quad for a triangle strip: four vertices (top-left, bottom-left, top-right,
// bottom-right), each x and y in normalised device coordinates followed by u and v, where
// texture coordinate (0, 0) is the top-left pixel. 16 floats, 64 bytes.
using QuadVertices = std::array<float, 16>;
QuadVertices quadVertices(const QSizeF& widgetSize, const QSize& imageSize, float zoom, const QPointF& pan);
