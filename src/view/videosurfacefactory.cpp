/*
 * Decides once per process whether the video view gets an OpenGL or a painter surface, and builds
 * the chosen kind. Building needs no probe, so a caller may ask for either kind directly.
 */
#include "view/videosurfacefactory.h"

#include "view/glvideowidget.h"
#include "view/paintervideowidget.h"

#include <QGuiApplication>
#include <QOpenGLContext>

VideoSurfaceKind preferredVideoSurfaceKind()
{
    // Probing makes a context; the answer does not change while the process runs.
    static const VideoSurfaceKind kind = [] {
        // Windowless platforms are ruled out before any context is made.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return VideoSurfaceKind::Painter;
        QOpenGLContext probe;
        // If the context cannot be created, the painter surface is used. The probe context is
        // destroyed when the lambda returns.
        return probe.create() ? VideoSurfaceKind::OpenGL : VideoSurfaceKind::Painter;
    }();
    return kind;
}

VideoSurface* createVideoSurface(VideoSurfaceKind kind, QWidget* parent)
{
    if (kind == VideoSurfaceKind::OpenGL)
        return new GLVideoWidget(parent);
    return new PainterVideoWidget(parent);
}
