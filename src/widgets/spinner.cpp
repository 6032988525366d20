/*
 * Turns a picture about the widget's centre, driven by its own timer, which starts in the
 * constructor and runs as long as the widget exists. Every 16 ms the angle grows by 90 degrees per
 * second times 0.016 s, which is 1.44 degrees. A full turn therefore takes 250 ticks, about 4 s,
 * and each tick schedules a repaint.
 */
#include "widgets/spinner.h"

#include <QPainter>

#include <algorithm>

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(32, 32);
    setPixmap(QPixmap(QStringLiteral(":/pixmaps/spinner.png")));
    connect(&m_timer, &QTimer::timeout, this, &Spinner::onTimeout);
    m_timer.start(m_interval);
}

double Spinner::advance(double angle, double degreesPerSecond, int intervalMs)
{
    angle += intervalMs / 1000.0 * degreesPerSecond;
    // A single subtraction wraps the angle back. For example, 359.5 plus 1.44 gives 0.94.
    if (angle >= 360.0)
        angle -= 360.0;
    return angle;
}

void Spinner::onTimeout()
{
    m_angle = advance(m_angle, m_speed, m_interval);
    update();
}

void Spinner::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    update();
}

void Spinner::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() * 0.5, height() * 0.5);
    painter.rotate(m_angle);
    // The smaller ratio fits the whole pixmap inside the widget. For example, a 64 x 64 pixmap in
    // the 32 x 32 widget is drawn at scale 0.5.
    const double scale = std::min(double(height()) / m_pixmap.height(), double(width()) / m_pixmap.width());
    painter.scale(scale, scale);
    painter.drawPixmap(QPointF(-m_pixmap.width() / 2.0, -m_pixmap.height() / 2.0), m_pixmap);
}
