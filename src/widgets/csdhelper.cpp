/*
 * Implements the client-side frame. The constructor makes the window frameless and installs
 * CSDHelperPrivate as an application-wide event filter that acts only on mouse events sent to the
 * window's QWindow. hitTest sorts each press into border, registered button, caption or client;
 * edgesOf turns border codes into edges, and the window system is asked to move or resize. When
 * the system refuses, the drag fields record the press and dragTo moves or resizes the window on
 * each mouse move until release. updateCursor shows resize cursors over the border, and
 * handleEvent keeps the maximise button's check state in step with the window.
 */
#include "widgets/csdhelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// The event filter and the state of one window's frame. Lives on the GUI thread.
class CSDHelperPrivate : public QObject
{
public:
    enum class Drag { None, Move, Resize };

    CSDHelperPrivate(CSDHelper* q, QWidget* window)
        : q(q)
        , window(window)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool maximized() const
    {
        // Full screen counts as maximised, so the border and the manual move are both off in that
        // state too.
        return window && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    void syncMaximizeButton()
    {
        // A null QPointer (no button registered, or the button deleted) makes this a no-op.
        if (maximizeButton)
            maximizeButton->setChecked(maximized());
    }

    bool press(QMouseEvent* event);
    void dragTo(QPointF global);
    void updateCursor(QPointF position);

    CSDHelper* q;
    QPointer<QWidget> window;
    bool resizable = true;
    QPointer<QWidget> titleBar;
    QPointer<QAbstractButton> minimizeButton;
    QPointer<QAbstractButton> maximizeButton;
    QPointer<QAbstractButton> closeButton;

    // Manual move or resize, while the left button is held and the window system could not.
    Drag drag = Drag::None;
    // Meaningful only while drag is Resize.
    Qt::Edges dragEdges;
    QPointF dragStart; // global position of the press
    QRect dragGeometry; // window geometry at the press
    // Set only when updateCursor has set a cursor, so unsetCursor runs only after this code
    // changed it.
    bool cursorSet = false;
};

bool CSDHelperPrivate::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter receives every object's events; it handles only those whose receiver
    // is this window's native handle, and it does nothing before the handle exists or after the
    // window is gone.
    if (!window || !window->windowHandle() || watched != window->windowHandle())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other double-clicks pass to the widgets, except that they are swallowed while a manual
        // drag runs.
        if (mouse->button() != Qt::LeftButton || q->hitTest(mouse->position()) != CSDHelper::HitCaption)
            return drag != Drag::None;
        // Any manual drag ends before the toggle, so the next mouse move does not drag the resized
        // window.
        drag = Drag::None;
        if (maximized())
            q->showNormal();
        else
            q->showMaximized();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (drag != Drag::None) {
            dragTo(mouse->globalPosition());
            return true;
        }
        // The cursor is updated only on plain hover, so it stays unchanged while a button is held.
        if (mouse->buttons() == Qt::NoButton)
            updateCursor(mouse->position());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releases of other buttons during a drag pass through, and the drag continues.
        if (drag == Drag::None || mouse->button() != Qt::LeftButton)
            return false;
        // The last move placed the window; the release ends the drag where the pointer is.
        drag = Drag::None;
        return true;
    }
    // Resets a resize cursor that would otherwise stay after the pointer leaves across the border.
    case QEvent::Leave:
        if (cursorSet) {
            window->unsetCursor();
            cursorSet = false;
        }
        return false;
    default:
        return false;
    }
}

bool CSDHelperPrivate::press(QMouseEvent* event)
{
    // Non-left presses go to the widgets unless a manual drag is running, in which case they are
    // swallowed.
    if (event->button() != Qt::LeftButton)
        return drag != Drag::None;
    const CSDHelper::HitCode hit = q->hitTest(event->position());
    const Qt::Edges edges = CSDHelper::edgesOf(hit);
    QWindow* handle = window->windowHandle();
    // The border is tested before the caption, and the press is consumed whether or not the window
    // system takes over the resize.
    if (edges) {
        // If startSystemResize fails, the manual resize records the edges, the global press point
        // and the start geometry for dragTo.
        if (!handle->startSystemResize(edges)) {
            drag = Drag::Resize;
            dragEdges = edges;
            dragStart = event->globalPosition();
            dragGeometry = window->geometry();
        }
        return true;
    }
    if (hit == CSDHelper::HitCaption) {
        // A maximised window stays where it is; the window system may still move it.
        if (!handle->startSystemMove() && !maximized()) {
            drag = Drag::Move;
            dragStart = event->globalPosition();
            dragGeometry = window->geometry();
        }
        return true;
    }
    // Registered buttons and client areas are not consumed here, so those widgets still get their
    // clicks.
    return false;
}

void CSDHelperPrivate::dragTo(QPointF global)
{
    // Delta is measured from the press, not from the previous move, so rounding never accumulates;
    // a press at (100,50) with the pointer now at (130,45) moves the start top-left by (30,-5).
    const QPoint delta = (global - dragStart).toPoint();
    if (drag == Drag::Move) {
        window->move(dragGeometry.topLeft() + delta);
    } else if (drag == Drag::Resize) {
        // The lower limit is the larger of the explicit minimum size and the layout's minimum size
        // hint.
        const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
        window->setGeometry(CSDHelper::resizedGeometry(dragGeometry, dragEdges, delta, minimum, window->maximumSize()));
    }
}

void CSDHelperPrivate::updateCursor(QPointF position)
{
    const Qt::Edges edges = CSDHelper::edgesOf(CSDHelper::borderHitTest(position, window->size(), resizable, maximized()));
    if (!edges) {
        if (cursorSet) {
            window->unsetCursor();
            cursorSet = false;
        }
        return;
    }
    // Left and right edges keep the horizontal cursor; corners get diagonals; top or bottom alone
    // gets the vertical cursor.
    Qt::CursorShape shape = Qt::SizeHorCursor;
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    window->setCursor(shape);
    cursorSet = true;
}

CSDHelper::CSDHelper(QWidget* window)
    : d(std::make_unique<CSDHelperPrivate>(this, window))
{
    // The native frame is dropped; the window's own widgets draw the caption and the border.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    // Deleting d with the helper also removes it from the application's filters.
    qApp->installEventFilter(d.get());
}

CSDHelper::~CSDHelper() = default;

void CSDHelper::setResizable(bool resizable)
{
    d->resizable = resizable;
}

bool CSDHelper::isResizable() const
{
    return d->resizable;
}

void CSDHelper::setTitleBar(QWidget* titleBar)
{
    d->titleBar = titleBar;
}

void CSDHelper::setMinimizeButton(QAbstractButton* button)
{
    d->minimizeButton = button;
}

void CSDHelper::setMaximizeButton(QAbstractButton* button)
{
    d->maximizeButton = button;
    // Syncs at once so the new button shows the current state before any state change arrives.
    d->syncMaximizeButton();
}

void CSDHelper::setCloseButton(QAbstractButton* button)
{
    d->closeButton = button;
}

bool CSDHelper::handleEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        d->syncMaximizeButton();
    return false;
}

void CSDHelper::showMaximized()
{
    d->window->showMaximized();
}

void CSDHelper::showMinimized()
{
    d->window->showMinimized();
}

void CSDHelper::showNormal()
{
    d->window->showNormal();
}

CSDHelper::HitCode CSDHelper::hitTest(QPointF position) const
{
    // The border comes first, so the 6 px border wins over a button that sits at the window's
    // edge.
    const HitCode border = borderHitTest(position, d->window->size(), d->resizable, d->maximized());
    if (border != HitClient)
        return border;
    // childAt returns the deepest widget, and the button checks below require an exact match with
    // the registered buttons.
    QWidget* child = d->window->childAt(position.toPoint());
    if (!child)
        return HitClient;
    if (child == d->minimizeButton)
        return HitMinButton;
    if (child == d->maximizeButton)
        return HitMaxButton;
    if (child == d->closeButton)
        return HitClose;
    QWidget* titleBar = d->titleBar;
    if (!titleBar || (child != titleBar && !titleBar->isAncestorOf(child)))
        return HitClient;
    // The walk goes from the hit widget up to the title bar; any button, tab bar, menu, combo box
    // or line edit on the way keeps its clicks, so only the bar itself and passive children such
    // as labels act as the caption.
    for (QWidget* w = child; w && w != titleBar; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QMenu*>(w)
            || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w))
            return HitClient;
    }
    return HitCaption;
}

CSDHelper::HitCode CSDHelper::borderHitTest(QPointF position, QSizeF size, bool resizable, bool maximized)
{
    if (!resizable || maximized)
        return HitClient;
    const double x = position.x();
    const double y = position.y();
    // For a 400x300 window, point (2,298) is left (2 < 6) and bottom (298 > 294), giving
    // HitBottomLeft; (3,150) gives HitLeft. Corners are tested before single edges.
    const bool left = x < kResizeBorder;
    const bool right = x > size.width() - kResizeBorder;
    const bool top = y < kResizeBorder;
    const bool bottom = y > size.height() - kResizeBorder;
    if (top && left)
        return HitTopLeft;
    if (top && right)
        return HitTopRight;
    if (bottom && left)
        return HitBottomLeft;
    if (bottom && right)
        return HitBottomRight;
    if (top)
        return HitTop;
    if (bottom)
        return HitBottom;
    if (left)
        return HitLeft;
    if (right)
        return HitRight;
    return HitClient;
}

Qt::Edges CSDHelper::edgesOf(HitCode code)
{
    switch (code) {
    case HitLeft: return Qt::LeftEdge;
    case HitRight: return Qt::RightEdge;
    case HitTop: return Qt::TopEdge;
    case HitBottom: return Qt::BottomEdge;
    case HitTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case HitTopRight: return Qt::TopEdge | Qt::RightEdge;
    case HitBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case HitBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

QRect CSDHelper::resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum)
{
    // The lower bound is never below 0, and the upper bound is never below the minimum, so the
    // clamp's low ≤ high always holds.
    const auto clampWidth = [&](int w) { return std::clamp(w, std::max(0, minimum.width()), std::max(minimum.width(), maximum.width())); };
    const auto clampHeight = [&](int h) { return std::clamp(h, std::max(0, minimum.height()), std::max(minimum.height(), maximum.height())); };
    QRect r = start;
    if (edges & Qt::LeftEdge) {
        const int w = clampWidth(start.width() - delta.x());
        // The right edge stays fixed: start x 100, width 300 (right 399) with dx +50 gives width
        // 250 and left 150; with a minimum width of 280 it gives width 280 and left 120.
        r.setLeft(start.right() + 1 - w);
    } else if (edges & Qt::RightEdge) {
        // Dragging the right edge changes only the width, so the left edge stays put.
        r.setWidth(clampWidth(start.width() + delta.x()));
    }
    if (edges & Qt::TopEdge) {
        const int h = clampHeight(start.height() - delta.y());
        // Same rule as the left edge: the bottom stays fixed and the clamped height sets the top.
        r.setTop(start.bottom() + 1 - h);
    } else if (edges & Qt::BottomEdge) {
        r.setHeight(clampHeight(start.height() + delta.y()));
    }
    return r;
}
