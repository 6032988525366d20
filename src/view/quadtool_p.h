#pragma once

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QPolygonF>

#include <cstdint>

// State of a QuadTool; MeasureTool derives its own part from it. GUI thread only.
class QuadToolPrivate
{
public:
    virtual ~QuadToolPrivate() = default;

    QColor color{0xCE, 0xF5, 0x3A};
    QBrush handleBrush{Qt::white};
    bool closePath = true;
    int maxPoints = 4; // -1: no limit
    int64_t dragIndex = -1;
    // 0 both sides agree; 1 visual points are stale (rebuilt from the image points at the next
    // paint); 2 image points are stale.
    int syncFlag = 0;
    int dragging = 0;
    QPolygonF visualQuad;
    QPolygonF imageQuad;
    QPointF mousePos; // last hover position, for the highlighted handle
};
