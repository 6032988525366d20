#pragma once

class QWidget;
class VideoSurface;

// Chooses and makes the widget behind the video view. The only place that knows the concrete
// surfaces, so the widgets depend on nothing but the interface and its image helpers.
enum class VideoSurfaceKind { OpenGL, Painter };

// OpenGL when a context can be made on this platform, else the painter surface. Platforms
// without windows (offscreen, minimal) always get the painter surface: a GL widget shown
// there brings the process down even when a context could be made.
VideoSurfaceKind preferredVideoSurfaceKind();

// Makes a surface of that kind as a child of `parent` (which owns it).
VideoSurface* createVideoSurface(VideoSurfaceKind kind, QWidget* parent);
