/*
 * Keeps the menu open when a checkable entry is clicked.
 */
#include "analysis/ui/stickymenu.h"

#include <QAction>
#include <QMouseEvent>

StickyMenu::StickyMenu(QWidget* parent)
    : QMenu(parent)
{
}

StickyMenu::~StickyMenu() = default;

void StickyMenu::mouseReleaseEvent(QMouseEvent* event)
{
    QAction* action = actionAt(event->position().toPoint());
    // Triggering here and returning skips QMenu's own release handling, which would close the
    // menu; disabled and non-checkable entries take the usual path.
    if (action && action->isEnabled() && action->isCheckable()) {
        action->trigger();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}
