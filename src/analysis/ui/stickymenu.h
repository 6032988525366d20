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
    void mouseReleaseEvent(QMouseEvent* event) override;
};
