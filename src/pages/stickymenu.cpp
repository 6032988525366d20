/*
 * Tracks whether the current press began inside the menu, so a release over a checkable entry
 * toggles it only for a real click and leaves the menu open; other releases go to QMenu.
 */
#include "pages/stickymenu.h"

#include <QAction>
#include <QHideEvent>
#include <QMouseEvent>

#include <utility>

StickyMenu::StickyMenu(QWidget* parent)
    : QMenu(parent)
{
}

StickyMenu::~StickyMenu() = default;

void StickyMenu::mousePressEvent(QMouseEvent* event)
{
    m_pressedInside = rect().contains(event->position().toPoint());
    QMenu::mousePressEvent(event);
}

void StickyMenu::mouseReleaseEvent(QMouseEvent* event)
{
    // Clears the flag on every release, so the next release needs a fresh press.
    const bool click = std::exchange(m_pressedInside, false);
    QAction* action = actionAt(event->position().toPoint());
    if (action && action->isCheckable()) {
        if (click && action->isEnabled())
            action->trigger();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

void StickyMenu::hideEvent(QHideEvent* event)
{
    m_pressedInside = false;
    QMenu::hideEvent(event);
}
