#pragma once

#include <QObject>

class QMouseEvent;
class QPainter;
class QResizeEvent;
class QTransform;

// Base of every tool drawn over the picture of a video view. The view forwards mouse and
// resize events to the installed tool (positions already in un-zoomed "visual" coordinates)
// and lets it paint with a painter that is already zoomed and panned. GUI thread only.
class InteractiveTool : public QObject
{
    Q_OBJECT

public:
    explicit InteractiveTool(QObject* parent = nullptr);
    ~InteractiveTool() override;

    // `visualToImage` maps visual coordinates to pixels of the shown picture.
    virtual void paint(QPainter* painter, const QTransform& visualToImage) = 0;
    virtual void mousePressEvent(QMouseEvent* event) = 0;
    virtual void mouseReleaseEvent(QMouseEvent* event) = 0;
    // Also sent while no button is held, for hover feedback.
    virtual void mouseMoveEvent(QMouseEvent* event) = 0;
    virtual void resizeEvent(QResizeEvent* event) = 0;

signals:
    void updateCursorShape(Qt::CursorShape shape);
    void resetCursorShape();
    void requestRender();
};
