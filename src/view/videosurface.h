#pragma once

#include <QImage>
#include <QPointF>

#include <memory>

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

enum class VideoSurfaceKind { OpenGL, Painter };

// OpenGL when a context can be made on this platform, else the painter surface. Platforms
// without windows (offscreen, minimal) always get the painter surface: a GL widget shown
// there brings the process down even when a context could be made.
VideoSurfaceKind preferredVideoSurfaceKind();

// Makes a surface of that kind as a child of `parent` (which owns it).
VideoSurface* createVideoSurface(VideoSurfaceKind kind, QWidget* parent);

namespace videosurface_detail {
// The image as a 32-bit image with blue, green, red, alpha bytes; shared, not copied, when it
// already is one.
QImage asBgra32(const QImage& image, QImage::Format wanted);
// Whether setting `next` over `current` needs an upload: a different image (a new frame view
// has a new cache key) or a null one that became valid.
bool imageChanged(const QImage& current, const QImage& next);
} // namespace videosurface_detail
