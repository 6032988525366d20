#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

// A 32 x 32 busy indicator that turns a picture for as long as it exists.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);

    double angle() const { return m_angle; }
    const QPixmap& pixmap() const { return m_pixmap; }

    // The angle after one tick: advanced by interval x speed, kept in [0, 360).
    static double advance(double angle, double degreesPerSecond, int intervalMs);

public slots:
    void onTimeout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setPixmap(const QPixmap& pixmap);

    QPixmap m_pixmap;
    QTimer m_timer;
    double m_angle = 0.0;
    double m_speed = 90.0; // degrees per second
    int m_interval = 16;   // milliseconds
};
