/*
 * Turns resize, show and hide of a watched widget into signals. A resize reports the event's new
 * size, while show and hide report the widget's current size.
 */
#include "widgets/resizespyeventfilter.h"

#include <QResizeEvent>
#include <QWidget>

ResizeSpyEventFilter::ResizeSpyEventFilter(QObject* parent)
    : QObject(parent)
{
}

bool ResizeSpyEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Objects that are not widgets pass through unreported.
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        emit resized(static_cast<QResizeEvent*>(event)->size());
        return false;
    case QEvent::Show:
        emit visible(widget->size());
        return false;
    case QEvent::Hide:
        emit hidden(widget->size());
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}
