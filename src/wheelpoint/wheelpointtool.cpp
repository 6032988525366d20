#include "wheelpoint/wheelpointtool.h"

#include "wheelpoint/wheelmarkergeometry.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTransform>

#include <cmath>

namespace {

bool isFinitePoint(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// One wheel's marker. Owned by the GUI thread, like the whole tool.
struct WheelPointMarkerState {
    QPointF visual;
    QPointF image;
    bool set = false;
    // 0 both sides agree; 1 rebuild the view point from the picture point; 2 the reverse.
    int sync = 0;
};

class WheelPointToolPrivate
{
public:
    WheelPointMarkerState& marker(WheelPointTool::Wheel wheel) { return wheel == WheelPointTool::Front ? front : rear; }

    // A marker hidden (the toolbox moved to a frame without a key point) ends its drag and
    // drops a view point not yet carried over: that point was placed over another frame, and
    // would otherwise be written onto whichever key point shows the marker next.
    void hide(WheelPointTool::Wheel wheel)
    {
        WheelPointMarkerState& m = marker(wheel);
        if (dragging && draggedWheel == wheel)
            dragging = false;
        if (m.sync == 2)
            m.sync = 1;
    }

    QColor frontColor{255, 0, 0};
    QColor rearColor{255, 255, 255};
    WheelPointMarkerState front;
    WheelPointMarkerState rear;
    float markerSize = 3.0f;
    WheelPointTool::Wheel pickedWheel = WheelPointTool::Front;
    bool picking = false;
    WheelPointTool::Wheel draggedWheel = WheelPointTool::Front;
    bool dragging = false;
    QPointF dragOffset;
};

WheelPointTool::WheelPointTool(QObject* parent)
    : InteractiveTool(parent)
    , d(std::make_unique<WheelPointToolPrivate>())
{
    // A picture point written from outside marks the view point stale and asks for a paint.
    connect(this, &WheelPointTool::imageFrontPointChanged, this, [this] { d->front.sync = 1; });
    connect(this, &WheelPointTool::imageRearPointChanged, this, [this] { d->rear.sync = 1; });
    connect(this, &WheelPointTool::markerSizeChanged, this, &InteractiveTool::requestRender);
    connect(this, &WheelPointTool::imageFrontPointChanged, this, &InteractiveTool::requestRender);
    connect(this, &WheelPointTool::imageRearPointChanged, this, &InteractiveTool::requestRender);
    // The view repaints the tool only when asked, and a marker hidden or shown in place (its
    // key point deleted, or typed back at the point the tool kept) moves no point that would ask.
    connect(this, &WheelPointTool::frontPointSetChanged, this, &InteractiveTool::requestRender);
    connect(this, &WheelPointTool::rearPointSetChanged, this, &InteractiveTool::requestRender);
}

WheelPointTool::~WheelPointTool() = default;

QColor WheelPointTool::frontColor() const
{
    return d->frontColor;
}

void WheelPointTool::setFrontColor(const QColor& color)
{
    if (d->frontColor == color)
        return;
    d->frontColor = color;
    emit frontColorChanged(color);
}

QColor WheelPointTool::rearColor() const
{
    return d->rearColor;
}

void WheelPointTool::setRearColor(const QColor& color)
{
    if (d->rearColor == color)
        return;
    d->rearColor = color;
    emit rearColorChanged(color);
}

QPointF WheelPointTool::visualFrontPoint() const
{
    return d->front.visual;
}

QPointF WheelPointTool::imageFrontPoint() const
{
    return d->front.image;
}

void WheelPointTool::setImageFrontPoint(const QPointF& point)
{
    if (!isFinitePoint(point) || d->front.image == point)
        return;
    d->front.image = point;
    emit imageFrontPointChanged(point);
}

bool WheelPointTool::frontPointSet() const
{
    return d->front.set;
}

void WheelPointTool::setFrontPointSet(bool set)
{
    if (d->front.set == set)
        return;
    d->front.set = set;
    if (!set)
        d->hide(Front);
    emit frontPointSetChanged(set);
}

QPointF WheelPointTool::visualRearPoint() const
{
    return d->rear.visual;
}

QPointF WheelPointTool::imageRearPoint() const
{
    return d->rear.image;
}

void WheelPointTool::setImageRearPoint(const QPointF& point)
{
    if (!isFinitePoint(point) || d->rear.image == point)
        return;
    d->rear.image = point;
    emit imageRearPointChanged(point);
}

bool WheelPointTool::rearPointSet() const
{
    return d->rear.set;
}

void WheelPointTool::setRearPointSet(bool set)
{
    if (d->rear.set == set)
        return;
    d->rear.set = set;
    if (!set)
        d->hide(Rear);
    emit rearPointSetChanged(set);
}

float WheelPointTool::markerSize() const
{
    return d->markerSize;
}

void WheelPointTool::setMarkerSize(float size)
{
    if (d->markerSize == size)
        return;
    d->markerSize = size;
    emit markerSizeChanged(size);
}

void WheelPointTool::setPicking(Wheel wheel)
{
    d->pickedWheel = wheel;
    d->picking = true;
}

void WheelPointTool::stopPicking()
{
    d->picking = false;
    emit resetCursorShape();
}

bool WheelPointTool::isPicking() const
{
    return d->picking;
}

WheelPointTool::Wheel WheelPointTool::pickedWheel() const
{
    return d->pickedWheel;
}

bool WheelPointTool::isDragging() const
{
    return d->dragging;
}

void WheelPointTool::onContentSizeChanged()
{
    if (d->dragging || d->picking)
        return;
    d->front.sync = 1;
    d->rear.sync = 1;
}

void WheelPointTool::paint(QPainter* painter, const QTransform& viewToImage)
{
    QPointer<WheelPointTool> alive(this);
    bool invertible = false;
    const QTransform imageToView = viewToImage.inverted(&invertible);
    // Carries one marker's pending side over to the other. Without a picture the view hands a
    // transform that cannot be inverted: a stale view point then waits for one.
    const auto sync = [&](WheelPointMarkerState& m, void (WheelPointTool::*imageChanged)(const QPointF&),
                          void (WheelPointTool::*visualChanged)(const QPointF&)) {
        if (!m.set)
            return;
        if (m.sync == 2) {
            m.sync = 0;
            const QPointF image = viewToImage.map(m.visual);
            if (!isFinitePoint(image))
                return;
            m.image = image;
            emit(this->*imageChanged)(m.image);
        } else if (m.sync == 1 && invertible) {
            m.sync = 0;
            const QPointF visual = imageToView.map(m.image);
            if (!isFinitePoint(visual))
                return;
            m.visual = visual;
            emit(this->*visualChanged)(m.visual);
        }
    };
    sync(d->front, &WheelPointTool::imageFrontPointChanged, &WheelPointTool::visualFrontPointChanged);
    // A receiver (the toolbox writing a key point) may close what holds the tool.
    if (!alive)
        return;
    sync(d->rear, &WheelPointTool::imageRearPointChanged, &WheelPointTool::visualRearPointChanged);
    if (!alive)
        return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (d->front.set)
        paintMarker(painter, d->front.visual, d->frontColor, QStringLiteral("F"));
    if (d->rear.set)
        paintMarker(painter, d->rear.visual, d->rearColor, QStringLiteral("R"));
    painter->restore();
}

void WheelPointTool::paintMarker(QPainter* painter, const QPointF& centre, const QColor& color, const QString& label) const
{
    const WheelMarkerGeometry g = wheelMarkerGeometry(centre, d->markerSize);
    painter->save();
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(g.fontPixelSize);
    painter->setFont(font);
    painter->setPen(QPen(color));
    painter->setOpacity(0.8);
    painter->setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
    for (const QLineF& tick : g.ticks)
        painter->drawLine(tick);
    painter->drawPoint(centre);
    painter->drawEllipse(g.circle);
    painter->drawText(g.labelOrigin, label);
    painter->restore();
}

void WheelPointTool::mousePressEvent(QMouseEvent* event)
{
    // The buttons held, not the one that caused the press: a left press while the right
    // button is down does nothing either.
    if (event->buttons() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    if (d->picking) {
        d->picking = false;
        WheelPointMarkerState& m = d->marker(d->pickedWheel);
        m.visual = p;
        m.set = true;
        m.sync = 2;
        if (d->pickedWheel == Front) {
            emit visualFrontPointChanged(p);
            emit frontPointSetChanged(true);
        } else {
            emit visualRearPointChanged(p);
            emit rearPointSetChanged(true);
        }
        emit resetCursorShape();
        return;
    }
    const float size = d->markerSize;
    for (const Wheel wheel : {Front, Rear}) {
        const WheelPointMarkerState& m = d->marker(wheel);
        if (m.set && wheelMarkerHit(m.visual, size, p)) {
            d->draggedWheel = wheel;
            d->dragging = true;
            d->dragOffset = m.visual - p;
            emit updateCursorShape(Qt::ClosedHandCursor);
            return;
        }
    }
    d->dragging = false;
}

void WheelPointTool::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (d->dragging) {
        WheelPointMarkerState& m = d->marker(d->draggedWheel);
        m.visual = p + d->dragOffset;
        m.sync = 2;
        if (d->draggedWheel == Front)
            emit visualFrontPointChanged(m.visual);
        else
            emit visualRearPointChanged(m.visual);
        return;
    }
    if (d->picking) {
        emit updateCursorShape(Qt::CrossCursor);
        return;
    }
    for (const Wheel wheel : {Front, Rear}) {
        const WheelPointMarkerState& m = d->marker(wheel);
        if (m.set && wheelMarkerHit(m.visual, d->markerSize, p)) {
            emit updateCursorShape(Qt::OpenHandCursor);
            return;
        }
    }
    emit resetCursorShape();
}

void WheelPointTool::mouseReleaseEvent(QMouseEvent*)
{
    d->dragging = false;
    emit resetCursorShape();
}

void WheelPointTool::resizeEvent(QResizeEvent*)
{
    d->front.sync = 1;
    d->rear.sync = 1;
}
