#pragma once

#include <QMenu>

// A menu whose checkable entries toggle without closing it, so several columns can be hidden
// or shown in one visit; other entries close it as usual. GUI thread only.
class StickyMenu : public QMenu
{
    Q_OBJECT
public:
    explicit StickyMenu(QWidget* parent = nullptr);
    ~StickyMenu() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A button went down inside the menu and has not come up yet. Only such a release is a
    // click: the button that opened the menu may come up over an entry of a menu moved to fit
    // the screen.
    bool m_pressedInside = false;
};
