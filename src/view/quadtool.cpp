/*
 * Lets the mouse place and drag up to maxPoints points, and paints them as a polyline or a closed
 * polygon with square handles. Mouse presses and drags edit the visual points and mark the image
 * points stale. setImageQuad, a content-size change or a resize marks the visual points stale
 * instead. syncGeometry, run first in paint, rebuilds the stale side from the other through the
 * given transform and announces it, while dragging and dragIndex hold the press-move-release
 * state.
 */
#include "view/quadtool.h"

#include "view/quadtool_p.h"
#include "view/toolgeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTransform>

namespace quadtool_detail {

// Returns the first point whose handle rectangle holds pos, so where handles overlap the lowest
// index wins; -1 when none does.
int handleAt(const QPolygonF& points, const QPointF& pos)
{
    for (int i = 0; i < points.size(); ++i)
        if (toolHandleRect(points[i]).contains(pos))
            return i;
    return -1;
}

// True for an empty polygon.
bool allFinite(const QPolygonF& points)
{
    for (const QPointF& p : points)
        if (!isFinitePoint(p))
            return false;
    return true;
}

} // namespace quadtool_detail

QuadTool::QuadTool(QObject* parent)
    : QuadTool(std::make_unique<QuadToolPrivate>(), parent)
{
}

QuadTool::QuadTool(std::unique_ptr<QuadToolPrivate> d, QObject* parent)
    : InteractiveTool(parent)
    , d_ptr(std::move(d))
{
    // Image points written from anywhere (the editor, or paint itself) are the reference the
    // visual points are rebuilt from at the next paint.
    connect(this, &QuadTool::imageQuadChanged, this, [this] { d_ptr->syncFlag = 1; }, Qt::DirectConnection);
}

QuadTool::~QuadTool() = default;

QColor QuadTool::color() const
{
    return d_ptr->color;
}

void QuadTool::setColor(const QColor& color)
{
    if (d_ptr->color == color)
        return;
    d_ptr->color = color;
    emit colorChanged(color);
    // Each setter asks for a repaint because colour, point limit and closing all change what paint
    // draws.
    emit requestRender();
}

int QuadTool::maxPoints() const
{
    return d_ptr->maxPoints;
}

void QuadTool::setMaxPoints(int maxPoints)
{
    if (d_ptr->maxPoints == maxPoints)
        return;
    d_ptr->maxPoints = maxPoints;
    emit maxPointsChanged(maxPoints);
    emit requestRender();
}

bool QuadTool::closePath() const
{
    return d_ptr->closePath;
}

void QuadTool::setClosePath(bool closePath)
{
    if (d_ptr->closePath == closePath)
        return;
    d_ptr->closePath = closePath;
    emit closePathChanged(closePath);
    emit requestRender();
}

QPolygonF QuadTool::visualQuad() const
{
    return d_ptr->visualQuad;
}

QPolygonF QuadTool::imageQuad() const
{
    return d_ptr->imageQuad;
}

void QuadTool::setImageQuad(const QPolygonF& quad)
{
    const QPolygonF& current = d_ptr->imageQuad;
    // Different lengths count as changed at once; equal lengths are compared point by point,
    // stopping at the first difference.
    bool same = current.size() == quad.size();
    for (qsizetype i = 0; same && i < quad.size(); ++i)
        same = current[i] == quad[i]; // QPointF compares fuzzily
    if (same)
        return;
    d_ptr->imageQuad = quad;
    // Through the constructor's direct connection, the visual points are marked stale before any
    // other listener runs.
    emit imageQuadChanged(quad);
    // The editor restores a stored quad: it shows without waiting for the next mouse move.
    emit requestRender();
}

int64_t QuadTool::dragIndex() const
{
    return d_ptr->dragIndex;
}

void QuadTool::onContentSizeChanged()
{
    // During a drag the visual points are the reference, so a size change leaves them alone and
    // the dragged image points are written at the next paint.
    if (d_ptr->dragging == 0)
        d_ptr->syncFlag = 1;
}

bool QuadTool::syncGeometry(const QTransform& visualToImage)
{
    QuadToolPrivate* d = d_ptr.get();
    // A listener of the emits below may delete the tool; the guard lets the caller stop without
    // using it.
    QPointer<QuadTool> alive(this);
    if (d->syncFlag == 2) {
        // Flag 2: the mouse edits win, and the image points become the visual points mapped
        // through visualToImage.
        d->imageQuad = visualToImage.map(d->visualQuad);
        d->syncFlag = 0;
        // Through the constructor's direct connection, this emit sets the flag back to 1, so the
        // next paint maps the new image points back to visual points.
        emit imageQuadChanged(d->imageQuad);
    } else if (d->syncFlag == 1) {
        // Flag 1: the inverse transform carries the image points back to visual points; for a
        // transform that cannot be inverted, QTransform::inverted gives the identity.
        d->visualQuad = visualToImage.inverted().map(d->imageQuad);
        d->syncFlag = 0;
        emit visualQuadChanged(d->visualQuad);
    }
    return !alive.isNull();
}

void QuadTool::paint(QPainter* painter, const QTransform& visualToImage)
{
    // Sync before anything else: image points restored onto a tool without visual points are
    // drawn at this paint.
    if (!syncGeometry(visualToImage))
        return;
    QuadToolPrivate* d = d_ptr.get();
    const QPolygonF& points = d->visualQuad;
    if (points.isEmpty())
        return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(d->color, 1));
    // Closing needs the full set. With maxPoints 4 and three points placed, a polyline is drawn;
    // with maxPoints -1 the size never equals the limit, so the path never closes.
    const bool closed = d->closePath && points.size() == d->maxPoints;
    if (quadtool_detail::allFinite(points)) {
        if (closed)
            painter->drawPolygon(points, Qt::OddEvenFill);
        else
            painter->drawPolyline(points);
    } else {
        // Points written from outside may not be numbers: only the sides between two real
        // points are drawn.
        const qsizetype n = points.size();
        // Example: four closed points give the sides 0-1, 1-2, 2-3 and 3-0, the last through the
        // modulo; an open path gives three.
        const qsizetype sides = closed ? n : n - 1;
        for (qsizetype i = 0; i < sides; ++i) {
            const QPointF& a = points[i];
            const QPointF& b = points[(i + 1) % n];
            if (isFinitePoint(a) && isFinitePoint(b))
                painter->drawLine(a, b);
        }
    }
    for (const QPointF& p : points) {
        if (!isFinitePoint(p))
            continue;
        const QRectF handle = toolHandleRect(p);
        // Only the handle under the last hover position is filled; mousePos is set only by mouse
        // moves.
        painter->setBrush(handle.contains(d->mousePos) ? d->handleBrush : QBrush(Qt::NoBrush));
        painter->drawRect(handle);
    }
    painter->restore();
}

void QuadTool::mousePressEvent(QMouseEvent* event)
{
    // buttons() is the state after the press, so a left press while another button is held is
    // ignored.
    if (event->buttons() != Qt::LeftButton)
        return;
    QuadToolPrivate* d = d_ptr.get();
    const QPointF pos = event->position();
    // A press on a handle grabs that point; otherwise a new point is appended at the cursor while
    // the limit leaves room (-1 means no limit).
    int64_t index = quadtool_detail::handleAt(d->visualQuad, pos);
    if (index >= 0) {
        emit updateCursorShape(Qt::ClosedHandCursor);
    } else if (d->maxPoints == -1 || d->visualQuad.size() < d->maxPoints) {
        d->visualQuad.append(pos);
        index = d->visualQuad.size() - 1;
    } else {
        // With a full set and no handle hit, nothing is dragged and the sync flag stays as it was.
        d->dragIndex = -1;
        return;
    }
    d->dragIndex = index;
    // The grabbed or new point makes the image points stale.
    d->syncFlag = 2;
    d->dragging = 1;
    emit visualQuadChanged(d->visualQuad);
}

void QuadTool::mouseMoveEvent(QMouseEvent* event)
{
    QuadToolPrivate* d = d_ptr.get();
    const QPointF pos = event->position();
    d->mousePos = pos;
    if (d->dragging == 1) {
        // The points may have been replaced from outside during the drag.
        if (d->dragIndex >= 0 && d->dragIndex < d->visualQuad.size()) {
            d->visualQuad[d->dragIndex] = pos;
            d->syncFlag = 2;
            emit visualQuadChanged(d->visualQuad);
        }
        return;
    }
    if (d->dragging != 0)
        return;
    if (quadtool_detail::handleAt(d->visualQuad, pos) >= 0) {
        emit updateCursorShape(Qt::OpenHandCursor);
        return;
    }
    // A full set shows the default cursor because no new point can be placed; with maxPoints -1
    // the cross always shows.
    if (d->visualQuad.size() == d->maxPoints)
        emit resetCursorShape();
    else
        emit updateCursorShape(Qt::CrossCursor);
}

void QuadTool::mouseReleaseEvent(QMouseEvent*)
{
    // A release of any button ends the drag.
    d_ptr->dragIndex = -1;
    d_ptr->dragging = 0;
    emit resetCursorShape();
}

void QuadTool::resizeEvent(QResizeEvent*)
{
    // A resize rebuilds the visual points from the image points at the next paint, even during a
    // drag, unlike onContentSizeChanged.
    d_ptr->syncFlag = 1;
}
