#include "view/rectangletool.h"

#include "view/toolgeometry.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QTransform>

#include <cmath>

RectangleTool::RectangleTool(QObject* parent)
    : InteractiveTool(parent)
{
    connect(this, &RectangleTool::imageRectChanged, this, [this] { m_syncFlag = 1; });
    connect(this, &RectangleTool::aspectRatioChanged, this, [this] {
        if (m_syncFlag == 1) {
            // The image rectangle was written last (an editor restoring its crop, say): the visual
            // one is stale until the next paint, and reshaping it would put the old rectangle
            // back. The picture rectangle is reshaped instead.
            if (!hasArea(m_imageRect) || !isFiniteRect(m_imageRect))
                return;
            m_imageRect.setBottomRight(constrain(m_imageRect.topLeft(), m_imageRect.bottomRight(), m_aspectRatio));
            emit imageRectChanged(m_imageRect);
            emit requestRender();
            return;
        }
        if (!hasArea(m_visualRect))
            return;
        m_visualRect.setBottomRight(constrain(m_visualRect.topLeft(), m_visualRect.bottomRight(), m_aspectRatio));
        m_syncFlag = 2;
        emit visualRectChanged(m_visualRect);
        emit requestRender();
    });
}

RectangleTool::~RectangleTool() = default;

void RectangleTool::setImageRect(const QRectF& rect)
{
    // QPointF and QSizeF compare fuzzily.
    if (m_imageRect.topLeft() == rect.topLeft() && m_imageRect.size() == rect.size())
        return;
    m_imageRect = rect;
    emit imageRectChanged(rect);
    // The editor restores a stored rectangle: it shows without waiting for the next mouse move.
    emit requestRender();
}

void RectangleTool::setAspectRatio(const QSize& ratio)
{
    if (m_aspectRatio == ratio)
        return;
    m_aspectRatio = ratio;
    emit aspectRatioChanged(ratio);
}

void RectangleTool::setResizabe(bool resizabe)
{
    if (m_resizabe == resizabe)
        return;
    m_resizabe = resizabe;
    emit resizabeChanged(resizabe);
    emit requestRender();
}

void RectangleTool::onContentSizeChanged()
{
    if (m_dragMode == 0)
        m_syncFlag = 1;
}

QPointF RectangleTool::constrain(const QPointF& anchor, const QPointF& moving, const QSize& ratio)
{
    // A zero height would divide by zero and send an infinite rectangle to the crop filter.
    if (ratio.width() == 0 || ratio.height() == 0)
        return moving;
    const double dy = moving.y() - anchor.y();
    const double dx = moving.x() - anchor.x();
    if (std::abs(dy) < 0.1)
        return moving;
    double w = double(ratio.width()) * dy / double(ratio.height());
    if ((dx < 0 && w > 0) || (dx > 0 && w < 0))
        w = -w;
    return {anchor.x() + w, anchor.y() + dy};
}

void RectangleTool::paint(QPainter* painter, const QTransform& visualToImage)
{
    if (!hasArea(m_visualRect) && !hasArea(m_imageRect)) {
        emit updateCursorShape(Qt::CrossCursor);
        return;
    }
    QPointer<RectangleTool> alive(this);
    if (m_syncFlag == 2) {
        // Normalised here: a corner dragged past its opposite gives a negative size.
        m_imageRect = visualToImage.mapRect(m_visualRect).normalized();
        m_syncFlag = 0;
        emit imageRectChanged(m_imageRect);
    } else if (m_syncFlag == 1) {
        m_visualRect = visualToImage.inverted().mapRect(m_imageRect).normalized();
        m_syncFlag = 0;
        emit visualRectChanged(m_visualRect);
    }
    if (!alive)
        return;
    // A rectangle written from outside may not be numbers: nothing to draw then.
    if (!isFiniteRect(m_visualRect))
        return;

    painter->setRenderHint(QPainter::Antialiasing);
    // The view's painter carries the zoom and pan: the viewport is taken back into the
    // painter's own coordinates, or part of the view stays undimmed when zoomed out or panned.
    bool invertible = false;
    const QTransform deviceToLogical = painter->worldTransform().inverted(&invertible);
    const QRectF viewport(painter->viewport());
    QPainterPath dimmed;
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(invertible ? deviceToLogical.mapRect(viewport) : viewport);
    dimmed.addRect(m_visualRect);
    painter->setBrush(QColor(0, 0, 0, 128));
    painter->drawPath(dimmed);

    painter->setPen(QPen(QColor(0xCE, 0xF5, 0x3A), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_visualRect);

    bool hovered = false;
    Qt::CursorShape hoverCursor = Qt::ArrowCursor;
    if (m_resizabe) {
        const struct {
            QPointF corner;
            Qt::CursorShape cursor;
        } corners[] = {{m_visualRect.topLeft(), Qt::SizeFDiagCursor},
                       {m_visualRect.topRight(), Qt::SizeBDiagCursor},
                       {m_visualRect.bottomLeft(), Qt::SizeBDiagCursor},
                       {m_visualRect.bottomRight(), Qt::SizeFDiagCursor}};
        for (const auto& c : corners) {
            const QRectF handle = toolHandleRect(c.corner);
            if (handle.contains(m_mousePos)) {
                painter->setBrush(Qt::white);
                hovered = true;
                hoverCursor = c.cursor;
            } else {
                painter->setBrush(Qt::NoBrush);
            }
            painter->drawRect(handle);
        }
    }
    if (m_dragMode == 0) {
        if (m_visualRect.contains(m_mousePos))
            emit updateCursorShape(Qt::OpenHandCursor);
        else if (hovered)
            emit updateCursorShape(hoverCursor);
        else
            emit resetCursorShape();
    }
}

void RectangleTool::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    if (m_resizabe && hasArea(m_visualRect)) {
        if (toolHandleRect(m_visualRect.topLeft()).contains(pos)) {
            m_dragMode = 1;
            m_dragCorner = 0;
            emit updateCursorShape(Qt::SizeFDiagCursor);
        } else if (toolHandleRect(m_visualRect.topRight()).contains(pos)) {
            m_dragCorner = 1;
            m_dragMode = 1;
            emit updateCursorShape(Qt::SizeBDiagCursor);
        } else if (toolHandleRect(m_visualRect.bottomLeft()).contains(pos)) {
            m_dragCorner = 2;
            m_dragMode = 1;
            emit updateCursorShape(Qt::SizeBDiagCursor);
        } else if (toolHandleRect(m_visualRect.bottomRight()).contains(pos)) {
            m_dragMode = 1;
            m_dragCorner = 3;
            emit updateCursorShape(Qt::SizeFDiagCursor);
        } else if (m_visualRect.contains(pos)) {
            m_dragMode = 2;
            emit updateCursorShape(Qt::ClosedHandCursor);
        }
    } else {
        // A new rectangle starts at the press and its bottom-right follows the mouse. Without a
        // rectangle yet it starts as a point: an old corner (the origin of a new tool) would
        // otherwise give a rectangle the user never drew.
        if (hasArea(m_visualRect) && isFiniteRect(m_visualRect))
            m_visualRect.setTopLeft(pos);
        else
            m_visualRect = QRectF(pos, QSizeF(0, 0));
        m_dragMode = 1;
        m_dragCorner = 3;
        emit updateCursorShape(Qt::SizeFDiagCursor);
    }
    m_syncFlag = 2;
    m_mousePos = pos;
    emit visualRectChanged(m_visualRect);
}

void RectangleTool::moveCorner(const QPointF& pos)
{
    QRectF& r = m_visualRect;
    switch (m_dragCorner) {
    case 0: r.setTopLeft(constrain(r.bottomRight(), pos, m_aspectRatio)); break;
    case 1: r.setTopRight(constrain(r.bottomLeft(), pos, m_aspectRatio)); break;
    case 2: r.setBottomLeft(constrain(r.topRight(), pos, m_aspectRatio)); break;
    default: r.setBottomRight(constrain(r.topLeft(), pos, m_aspectRatio)); break;
    }
}

void RectangleTool::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (m_dragMode == 1)
        moveCorner(pos);
    else if (m_dragMode == 2)
        m_visualRect.translate(pos - m_mousePos);
    m_mousePos = pos;
    if (m_dragMode == 1 || m_dragMode == 2) {
        m_syncFlag = 2;
        emit visualRectChanged(m_visualRect);
    }
}

void RectangleTool::mouseReleaseEvent(QMouseEvent*)
{
    m_dragMode = 0;
    m_mousePos = QPointF(0, 0);
    emit resetCursorShape();
}

void RectangleTool::resizeEvent(QResizeEvent*)
{
    m_syncFlag = 1;
}
