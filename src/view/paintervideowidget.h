#pragma once

#include "view/videosurface.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

// Draws the picture and its overlay image with QPainter, for platforms without OpenGL (and
// Qt's offscreen platform). Same geometry and blending as the OpenGL surface: the frame as
// straight alpha, the premultiplied overlay over it, black around. GUI thread only.
class PainterVideoWidget : public QWidget, public VideoSurface
{
    Q_OBJECT

public:
    explicit PainterVideoWidget(QWidget* parent = nullptr);
    ~PainterVideoWidget() override;

    QWidget* widget() override { return this; }
    void setFrameImage(const QImage& image) override;
    void setOverlayImage(const QImage& image) override;
    void clearOverlay() override;
    void clearImages() override;
    void setView(float zoom, const QPointF& pan) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frameImage;
    QImage m_overlayImage;
    float m_zoom = 1.0f;
    QPointF m_pan;
    bool m_warnedNoFrame = false; // logged once per stretch without a frame
};
