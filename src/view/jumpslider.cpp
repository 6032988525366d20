/*
 * Turns left presses and drags into direct jumps of the value. Each press, and each move while
 * pressed, maps the pointer's x through controlbar::sliderValueAtX with the handle length read
 * once from the style. A release with the left button up clears the held flag, then calls
 * handleReleased. Other buttons and a disabled slider get QSlider's own behaviour.
 */
#include "view/jumpslider.h"

#include "view/controlbarrules.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

JumpSlider::JumpSlider(QWidget* parent)
    : QSlider(parent)
{
    // Move events arrive without a button held too; they go to QSlider.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    QStyleOptionSlider option;
    initStyleOption(&option);
    m_handleLength = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
}

JumpSlider::~JumpSlider() = default;

int JumpSlider::valueAt(double x) const
{
    return controlbar::sliderValueAtX(minimum(), maximum(), x, m_handleLength, width());
}

void JumpSlider::mousePressEvent(QMouseEvent* event)
{
    // The left button must be among those held; otherwise QSlider's own paging applies.
    if (!isEnabled() || !event->buttons().testFlag(Qt::LeftButton)) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    setValue(valueAt(event->position().x()));
    event->accept();
}

void JumpSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isEnabled() || !event->buttons().testFlag(Qt::LeftButton)) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    // A left drag whose press was not handled here moves nothing but is still accepted.
    if (m_pressed)
        setValue(valueAt(event->position().x()));
    event->accept();
}

void JumpSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Another button let go while the left is still held leaves the handle held.
    if (event->buttons().testFlag(Qt::LeftButton)) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    // Cleared before handleReleased, so subclasses see the handle as no longer held.
    m_pressed = false;
    handleReleased();
}
