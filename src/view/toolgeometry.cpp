/*
 * Handle squares reach 5 units on each side of their point. Finiteness checks each coordinate with
 * std::isfinite, and hasArea normalises before Qt's validity test.
 */
#include "view/toolgeometry.h"

#include <cmath>

QRectF toolHandleRect(const QPointF& point)
{
    return {point.x() - 5.0, point.y() - 5.0, 10.0, 10.0};
}

bool isFinitePoint(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool isFiniteRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

bool hasArea(const QRectF& rect)
{
    return rect.normalized().isValid();
}
