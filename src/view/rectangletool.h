#pragma once

#include "view/interactivetool.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

// One rectangle drawn, moved and resized on the picture, optionally held to an aspect ratio,
// with everything outside it dimmed (the crop editor's tool). The rectangle is held in visual
// coordinates and in picture pixels; the side written last is carried over to the other at
// the start of the next paint. GUI thread only.
class RectangleTool : public InteractiveTool
{
    Q_OBJECT
    Q_PROPERTY(QRectF visualRect READ visualRect NOTIFY visualRectChanged)
    Q_PROPERTY(QRectF imageRect READ imageRect WRITE setImageRect NOTIFY imageRectChanged)
    Q_PROPERTY(QSize aspectRatio READ aspectRatio WRITE setAspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(bool resizabe READ resizabe WRITE setResizabe NOTIFY resizabeChanged)

public:
    explicit RectangleTool(QObject* parent = nullptr);
    ~RectangleTool() override;

    QRectF visualRect() const { return m_visualRect; }
    QRectF imageRect() const { return m_imageRect; }
    // Rectangles whose top-left points and sizes are equal within Qt's fuzzy comparison count
    // as unchanged.
    void setImageRect(const QRectF& rect);
    QSize aspectRatio() const { return m_aspectRatio; }
    // Width : height to keep; a ratio with a zero side leaves the rectangle free.
    void setAspectRatio(const QSize& ratio);
    bool resizabe() const { return m_resizabe; }
    void setResizabe(bool resizabe);

    // Connected by the editors to Renderer::contentSizeChanged: the visual rectangle is rebuilt
    // from the image rectangle unless a drag is in progress.
    void onContentSizeChanged();

    // Where a corner dragged to `moving` lands when the opposite corner is `anchor` and the
    // ratio is kept: the height follows the pointer, the width follows from the ratio on the
    // pointer's side. A pointer within 0.1 of the anchor's height, or a ratio with a zero
    // side, leaves the corner at the pointer.
    static QPointF constrain(const QPointF& anchor, const QPointF& moving, const QSize& ratio);

    void paint(QPainter* painter, const QTransform& visualToImage) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    void visualRectChanged(const QRectF& rect);
    void imageRectChanged(const QRectF& rect);
    void aspectRatioChanged(const QSize& ratio);
    void resizabeChanged(bool resizabe);

private:
    void moveCorner(const QPointF& pos);

    // All owned by the GUI thread.
    int m_dragMode = 0;   // 0 idle, 1 moving one corner, 2 moving the whole rectangle
    int m_dragCorner = 0; // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
    // 0 both sides agree; 1 the visual rectangle is stale; 2 the image rectangle is stale.
    int m_syncFlag = 0;
    QRectF m_visualRect;
    QRectF m_imageRect;
    QPointF m_mousePos;
    bool m_resizabe = true;
    QSize m_aspectRatio{0, 0};
};
