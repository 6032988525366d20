#pragma once

#include <QImage>
#include <QPointF>

class QWidget;

// The widget that puts the picture and its overlay image on screen, behind the video view.
// The view owns the images, zoom and pan and pushes them in; a surface only uploads what
// changed and draws: the picture letterboxed (fitImageRect), zoomed and panned
// (viewTransform), the overlay over it. Every setter requests a repaint. GUI thread only.
//
// Images are expected as 32-bit images whose bytes are blue, green, red, alpha (the frame as
// Format_ARGB32, the overlay as Format_ARGB32_Premultiplied); other formats are converted.
class VideoSurface
{
public:
    virtual ~VideoSurface() = default;

    virtual QWidget* widget() = 0;

    virtual void setFrameImage(const QImage& image) = 0;
    virtual void setOverlayImage(const QImage& image) = 0;
    virtual void clearOverlay() = 0;
    virtual void clearImages() = 0;
    virtual void setView(float zoom, const QPointF& pan) = 0;
};
