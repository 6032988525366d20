/*
 * Records each mouse event, paint and resize that the view delivers to an InteractiveTool. It
 * keeps counters and the last transform for tests to inspect. paint also fills `square` in green,
 * so a test can find where the tool layer is drawn.
 */
#pragma once

#include "view/interactivetool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <vector>

namespace viewtest {

// A tool that records what the view sends it and paints a filled square at a visual point.
class ToolRecorder : public InteractiveTool
{
public:
    using InteractiveTool::InteractiveTool;

    // Fields copied out of the event, so they can be checked after the handler has returned.
    struct Mouse {
        QEvent::Type type;
        QPointF position;
        QPointF scenePosition;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };

    void paint(QPainter* painter, const QTransform& visualToImage) override
    {
        ++paints;
        lastTransform = visualToImage;
        // A null square means nothing is drawn, so by default the tool only counts.
        if (!square.isNull())
            painter->fillRect(square, Qt::green);
    }
    void mousePressEvent(QMouseEvent* e) override { record(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { record(e); }
    void mouseMoveEvent(QMouseEvent* e) override { record(e); }
    void resizeEvent(QResizeEvent*) override { ++resizes; }

    std::vector<Mouse> events;
    int paints = 0;
    int resizes = 0;
    QTransform lastTransform;
    QRectF square; // in visual coordinates

private:
    void record(QMouseEvent* e)
    {
        events.push_back({e->type(), e->position(), e->scenePosition(), e->button(), e->buttons(), e->modifiers()});
    }
};

} // namespace viewtest
