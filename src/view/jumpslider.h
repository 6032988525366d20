#pragma once

#include <QSlider>

// A slider whose handle jumps straight to the pointer on a left click and follows it while
// the left button is held, instead of stepping a page at a time. Subclasses learn whether the
// handle is held and add their own step on release.
//
// GUI thread only.
class JumpSlider : public QSlider
{
    Q_OBJECT
public:
    explicit JumpSlider(QWidget* parent = nullptr);
    ~JumpSlider() override;

protected:
    // True from a left press until the left button is let go.
    bool isHandlePressed() const { return m_pressed; }
    // Called after the left button is let go; the handle is no longer held.
    virtual void handleReleased() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int valueAt(double x) const;

    bool m_pressed = false;
    // From the style at construction, so a click maps to the value under the handle's centre.
    int m_handleLength = 0;
};
