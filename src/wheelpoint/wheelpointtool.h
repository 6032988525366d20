#pragma once

#include "view/interactivetool.h"

#include <QColor>
#include <QPointF>

#include <memory>

class WheelPointToolPrivate;

// The two wheel markers of the speed measurement on the picture: the front wheel's contact
// point (red, "F") and the rear wheel's (white, "R"). A marker is placed by picking (the next
// left press puts the picked wheel there) or moved by dragging it. Each point is held in view
// coordinates and in picture pixels; the side written last is carried over to the other at the
// start of the next paint, so the shown point has always been through picture pixels. The
// tool knows nothing of frames or key points: the wheel-point toolbox feeds it and reads it.
//
// GUI thread only (the view calls every operation from its widget events).
class WheelPointTool : public InteractiveTool
{
    Q_OBJECT
    Q_PROPERTY(QColor frontColor READ frontColor WRITE setFrontColor NOTIFY frontColorChanged)
    Q_PROPERTY(QColor rearColor READ rearColor WRITE setRearColor NOTIFY rearColorChanged)
    Q_PROPERTY(QPointF visualFrontPoint READ visualFrontPoint NOTIFY visualFrontPointChanged)
    Q_PROPERTY(QPointF imageFrontPoint READ imageFrontPoint WRITE setImageFrontPoint NOTIFY imageFrontPointChanged)
    Q_PROPERTY(bool frontPointSet READ frontPointSet WRITE setFrontPointSet NOTIFY frontPointSetChanged)
    Q_PROPERTY(QPointF visualRearPoint READ visualRearPoint NOTIFY visualRearPointChanged)
    Q_PROPERTY(QPointF imageRearPoint READ imageRearPoint WRITE setImageRearPoint NOTIFY imageRearPointChanged)
    Q_PROPERTY(bool rearPointSet READ rearPointSet WRITE setRearPointSet NOTIFY rearPointSetChanged)
    Q_PROPERTY(float markerSize READ markerSize WRITE setMarkerSize NOTIFY markerSizeChanged)

public:
    enum Wheel { Front = 0, Rear = 1 };
    Q_ENUM(Wheel)

    explicit WheelPointTool(QObject* parent = nullptr);
    ~WheelPointTool() override;

    // Each setter stores and signals only on a change (points compare fuzzily, a NaN size
    // always differs).
    QColor frontColor() const;
    void setFrontColor(const QColor& color);
    QColor rearColor() const;
    void setRearColor(const QColor& color);
    QPointF visualFrontPoint() const;
    QPointF imageFrontPoint() const;
    // A point that is not finite is ignored: it cannot be drawn or measured.
    void setImageFrontPoint(const QPointF& point);
    bool frontPointSet() const;
    // Hiding a marker ends its drag and drops a view point not yet carried to picture pixels.
    void setFrontPointSet(bool set);
    QPointF visualRearPoint() const;
    QPointF imageRearPoint() const;
    void setImageRearPoint(const QPointF& point);
    bool rearPointSet() const;
    void setRearPointSet(bool set);
    float markerSize() const;
    void setMarkerSize(float size);

    // The next left press places `wheel`; the cursor becomes a cross at the next move.
    void setPicking(Wheel wheel);
    void stopPicking();
    bool isPicking() const;
    Wheel pickedWheel() const;
    bool isDragging() const;

    // Connected to Renderer::contentSizeChanged: both view points are rebuilt from the picture
    // points at the next paint, unless a drag or a pick is in progress.
    void onContentSizeChanged();

    void paint(QPainter* painter, const QTransform& viewToImage) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    void frontColorChanged(const QColor& color);
    void rearColorChanged(const QColor& color);
    void visualFrontPointChanged(const QPointF& point);
    void imageFrontPointChanged(const QPointF& point);
    void frontPointSetChanged(bool set);
    void visualRearPointChanged(const QPointF& point);
    void imageRearPointChanged(const QPointF& point);
    void rearPointSetChanged(bool set);
    void markerSizeChanged(float size);

private:
    void paintMarker(QPainter* painter, const QPointF& centre, const QColor& color, const QString& label) const;

    std::unique_ptr<WheelPointToolPrivate> d;
};
