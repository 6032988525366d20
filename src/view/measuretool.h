#pragma once

#include "view/quadtool.h"

// A QuadTool of two points drawn as an open segment, labelled along it with its length in
// picture pixels. GUI thread only.
class MeasureTool : public QuadTool
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit MeasureTool(QObject* parent = nullptr);
    ~MeasureTool() override;

    void paint(QPainter* painter, const QTransform& visualToImage) override;
};
