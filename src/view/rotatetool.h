#pragma once

#include "view/interactivetool.h"

#include <memory>

class RotateToolPrivate;

// A square grid over the view and a handle, a line from the view's centre ending in a small
// circle, turned with the mouse to set an angle in degrees (the rotate editor's tool). It works
// in visual coordinates only: the grid zooms and pans with the picture. GUI thread only.
class RotateTool : public InteractiveTool
{
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY showGridChanged)

public:
    explicit RotateTool(QObject* parent = nullptr);
    ~RotateTool() override;

    double angle() const;
    // Stores and notifies when the value differs or either value is NaN.
    void setAngle(double angle);
    bool showGrid() const;
    // Switches the whole drawing, grid and handle, on or off.
    void setShowGrid(bool showGrid);

    // Connected by the editors to Renderer::contentSizeChanged.
    void onContentSizeChanged();

    void paint(QPainter* painter, const QTransform& visualToImage) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    void angleChanged(double angle);
    void showGridChanged(bool showGrid);

private:
    std::unique_ptr<RotateToolPrivate> d_ptr;
};
