/*
 * Implements the geometry of the video view. fitImageRect places the letterboxed picture, and
 * viewTransform adds zoom and pan to it. quadVertices chains both into a vertex strip for GL, and
 * widgetToImageTransform undoes the letterbox so tools can work in picture pixels. An empty widget
 * or picture short-circuits each function to a null rectangle, an identity transform or an
 * all-zero quad.
 */
#include "view/viewgeometry.h"

namespace viewgeometry_detail {

bool isEmpty(const QRectF& widgetRect, const QSize& imageSize)
{
    return widgetRect.isEmpty() || imageSize.isEmpty();
}

} // namespace viewgeometry_detail

QRectF fitImageRect(const QRectF& widgetRect, const QSize& imageSize)
{
    if (viewgeometry_detail::isEmpty(widgetRect, imageSize))
        return {};
    // Example: a 1920x1080 picture gives a ≈ 1.778, and an 800x600 widget gives r ≈ 1.333. Since a
    // > r, the picture fills the width with height 450 and top margin 75.
    const float a = float(imageSize.width()) / float(imageSize.height());
    const float r = float(widgetRect.width() / widgetRect.height());
    if (a > r) {
        const qreal height = widgetRect.width() / a;
        return {0.0, (widgetRect.height() - height) * 0.5, widgetRect.width(), height};
    }
    const qreal width = widgetRect.height() * a;
    return {(widgetRect.width() - width) * 0.5, 0.0, width, widgetRect.height()};
}

QTransform viewTransform(const QRectF& widgetRect, float zoom, const QPointF& pan)
{
    const QPointF c = widgetRect.center();
    QTransform t;
    // A QTransform applies the last-added step first. So a point is panned, moved so the centre is
    // the origin, scaled, then moved back.
    t.translate(c.x(), c.y());
    t.scale(zoom, zoom);
    t.translate(-c.x(), -c.y());
    t.translate(pan.x(), pan.y());
    return t;
}

QTransform widgetToImageTransform(const QRectF& widgetRect, const QSize& imageSize)
{
    if (viewgeometry_detail::isEmpty(widgetRect, imageSize))
        return {};
    const float a = float(imageSize.width()) / float(imageSize.height());
    const float r = float(widgetRect.width() / widgetRect.height());
    qreal s = 0;
    QPointF offset;
    if (a > r) {
        // Picture pixels per widget pixel along the filled axis. One s serves both axes because
        // the aspect ratio is kept.
        s = imageSize.width() / widgetRect.width();
        // The negated letterbox margin, applied before the scale. For 1920x1080 in 800x600, s =
        // 2.4 and the offset is -75, so widget (0,75) maps to (0,0) and (800,525) maps to
        // (1920,1080).
        offset = {0.0, (widgetRect.height() - widgetRect.width() / a) * -0.5};
    } else {
        s = imageSize.height() / widgetRect.height();
        offset = {(widgetRect.width() - widgetRect.height() * a) * -0.5, 0.0};
    }
    QTransform t;
    t.scale(s, s);
    t.translate(offset.x(), offset.y());
    return t;
}

QuadVertices quadVertices(const QSizeF& widgetSize, const QSize& imageSize, float zoom, const QPointF& pan)
{
    const QRectF w(QPointF(0, 0), widgetSize);
    QuadVertices out{};
    if (viewgeometry_detail::isEmpty(w, imageSize))
        return out; // a degenerate quad draws nothing
    const QRectF r = fitImageRect(w, imageSize);
    const QTransform t = viewTransform(w, zoom, pan);
    // The corner order matches the strip order and the uv table: left column top to bottom, then
    // right column.
    const QPointF corners[4] = {r.topLeft(), r.bottomLeft(), r.topRight(), r.bottomRight()};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const QPointF p = t.map(corners[i]);
        // Widget x from 0 to width becomes -1 to 1. Y is flipped because device y points up while
        // widget y points down: y 0 gives 1.
        out[i * 4 + 0] = float(p.x() / w.width() * 2.0 - 1.0);
        out[i * 4 + 1] = float(1.0 - p.y() / w.height() * 2.0);
        out[i * 4 + 2] = uv[i][0];
        out[i * 4 + 3] = uv[i][1];
    }
    return out;
}
