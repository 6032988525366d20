#pragma once

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <Qt>

#include <memory>

class CSDHelperPrivate;
class QAbstractButton;
class QEvent;
class QWidget;

// Client-side window frame, second base of the frameless top-level windows. The window's own
// widgets serve as its caption (a registered title bar: its empty area moves the window and a
// double-click on it maximises or restores) and a 6 px border resizes it. Moves and resizes go
// through the window system (QWindow::startSystemMove/startSystemResize); where it cannot do
// them (an X server without window manager) the window is moved or resized by hand while the
// button is held.
//
// Mouse presses are hit-tested in an application event filter that looks only at the events
// of this window's QWindow, before any widget sees them: presses on the caption or the border
// never reach the widgets below, everything else passes unchanged. GUI thread only.
//
// The owner's event() override offers every event to handleEvent() first.
class CSDHelper
{
public:
    // Hit-test results; the values are those the native window messages use.
    enum HitCode {
        HitClient = 1,
        HitCaption = 2,
        HitMinButton = 8,
        HitMaxButton = 9,
        HitLeft = 10,
        HitRight = 11,
        HitTop = 12,
        HitTopLeft = 13,
        HitTopRight = 14,
        HitBottom = 15,
        HitBottomLeft = 16,
        HitBottomRight = 17,
        HitClose = 20,
    };

    static constexpr int kResizeBorder = 6;

    explicit CSDHelper(QWidget* window);
    virtual ~CSDHelper();
    CSDHelper(const CSDHelper&) = delete;
    CSDHelper& operator=(const CSDHelper&) = delete;

    void setResizable(bool resizable);
    bool isResizable() const;
    void setTitleBar(QWidget* titleBar);
    void setMinimizeButton(QAbstractButton* button);
    // Also checks the button exactly while the window is maximised or full screen.
    void setMaximizeButton(QAbstractButton* button);
    void setCloseButton(QAbstractButton* button);

    // Never consumes the event (always false): keeps the maximise button's check state equal
    // to the window's maximised state.
    bool handleEvent(QEvent* event);

    void showMaximized();
    void showMinimized();
    void showNormal();

    // What lies under a point in window coordinates (logical pixels).
    HitCode hitTest(QPointF position) const;

    // The resize border alone: the border code under `position` in a window of `size`, or
    // HitClient when the point is not on a border, resizing is off or the window is maximised.
    static HitCode borderHitTest(QPointF position, QSizeF size, bool resizable, bool maximized);
    // The window edges a border code moves (none for other codes).
    static Qt::Edges edgesOf(HitCode code);
    // The geometry after dragging `edges` of `start` by `delta`, kept within the size limits;
    // the opposite edges stay where they were.
    static QRect resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum);

private:
    friend class CSDHelperPrivate;
    std::unique_ptr<CSDHelperPrivate> d;
};
