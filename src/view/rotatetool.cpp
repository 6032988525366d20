#include "view/rotatetool.h"

#include "view/toolgeometry.h"

#include <QColor>
#include <QLine>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointF>

#include <cmath>
#include <vector>

class RotateToolPrivate
{
public:
    explicit RotateToolPrivate(RotateTool* q)
        : q(q)
    {
    }

    // Whether a point is within 8 units of the handle's end.
    bool onHandle(const QPointF& pos) const
    {
        const QPointF d = pos - handle;
        return QPointF::dotProduct(d, d) < 64.0;
    }

    int mode = 0;     // 0 idle, 2 rotating; 1 after a resize (no further effect)
    int dragging = 0; // 1 from a press on the handle to the release
    RotateTool* q;
    double angle = 0.0;
    bool showGrid = true;
    QPointF centre; // start of the handle line at the last paint
    QPointF handle; // its end, the circle's centre, at the last paint
    QColor color{0xCE, 0xF5, 0x3A};
    QColor gridColor{Qt::white};
};

RotateTool::RotateTool(QObject* parent)
    : InteractiveTool(parent)
    , d_ptr(std::make_unique<RotateToolPrivate>(this))
{
}

RotateTool::~RotateTool() = default;

double RotateTool::angle() const
{
    return d_ptr->angle;
}

void RotateTool::setAngle(double angle)
{
    if (d_ptr->angle == angle && !std::isnan(angle) && !std::isnan(d_ptr->angle))
        return;
    d_ptr->angle = angle;
    emit angleChanged(angle);
    // The editor's value shows without waiting for the next mouse move.
    emit requestRender();
}

bool RotateTool::showGrid() const
{
    return d_ptr->showGrid;
}

void RotateTool::setShowGrid(bool showGrid)
{
    if (d_ptr->showGrid == showGrid)
        return;
    d_ptr->showGrid = showGrid;
    emit showGridChanged(showGrid);
    emit requestRender();
}

void RotateTool::onContentSizeChanged()
{
    if (d_ptr->dragging == 0)
        d_ptr->mode = 1;
}

void RotateTool::paint(QPainter* painter, const QTransform&)
{
    RotateToolPrivate* d = d_ptr.get();
    if (!d->showGrid)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(d->gridColor);
    const int w = painter->viewport().width();
    const int h = painter->viewport().height();
    std::vector<QLine> lines;
    lines.reserve(size_t(w / 30 + h / 30 + 2));
    for (int y = 0; y <= h; y += 30)
        lines.emplace_back(0, y, w, y);
    for (int x = 0; x <= w; x += 30)
        lines.emplace_back(x, 0, x, h);
    painter->drawLines(lines.data(), int(lines.size()));

    QLineF line(w * 0.5, h * 0.5, 3 * w * 0.25, h * 0.5);
    line.setAngle(d->angle - 180.0);
    d->centre = line.p1();
    d->handle = line.p2();
    // An angle that is not a number gives no handle to draw (nor to grab).
    if (isFinitePoint(line.p2())) {
        painter->setPen(d->color);
        painter->drawLine(line);
        painter->drawEllipse(line.p2(), 8.0, 8.0);
    }
    painter->restore();
}

void RotateTool::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton)
        return;
    RotateToolPrivate* d = d_ptr.get();
    if (!d->onHandle(event->position()))
        return;
    d->mode = 2;
    d->dragging = 1;
    emit updateCursorShape(Qt::ClosedHandCursor);
}

void RotateTool::mouseMoveEvent(QMouseEvent* event)
{
    RotateToolPrivate* d = d_ptr.get();
    const QPointF pos = event->position();
    if (d->mode == 2) {
        const double a = QLineF(d->centre, pos).angle();
        d->angle = a - 180.0;
        emit angleChanged(a - 180.0);
    }
    if (d->dragging)
        return;
    if (d->onHandle(pos))
        emit updateCursorShape(Qt::OpenHandCursor);
    else
        emit resetCursorShape();
}

void RotateTool::mouseReleaseEvent(QMouseEvent*)
{
    d_ptr->mode = 0;
    d_ptr->dragging = 0;
    emit resetCursorShape();
}

void RotateTool::resizeEvent(QResizeEvent*)
{
    d_ptr->mode = 1;
}
