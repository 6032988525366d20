/*
 * Clears the target widget's focus whenever a mouse button is pressed anywhere in the target's
 * window on a widget other than the target. It works as an application-wide event filter that
 * never consumes events.
 */
#include "widgets/unfocuseventfilter.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

UnfocusEventFilter::UnfocusEventFilter(QWidget* target, QObject* parent)
    : QObject(parent)
    , m_target(target)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool UnfocusEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    // With a null target, every event passes through untouched.
    if (!m_target)
        return false;
    if (event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* window = m_target->window();
    const QPoint local = window->mapFromGlobal(mouse->globalPosition().toPoint());
    // The hit test uses the global press position within the target's window, whichever object
    // actually received the event.
    QWidget* hit = window->childAt(local);
    if (hit != m_target)
        m_target->clearFocus();
    return false;
}
