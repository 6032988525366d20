#pragma once

#include "context/actionmodel.h"

#include <QWidget>

#include <memory>

class MainCtx;
class QMenu;
class QPushButton;
class QTabBar;
class WheelPointSpeedModel;

// The strip across the top of the main window, which also serves as its caption: the home
// button with the home menu, the page tabs and the three window buttons. The tabs are enabled
// only while media is loaded; a "Speed" tab exists while the context has a speed model.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationBar(MainCtx* ctx, QWidget* parent = nullptr);
    ~NavigationBar() override;

    int addTab(ActionModel::TabId id, const QString& text);
    ActionModel::TabId tabIdAt(int index) const;
    void selectTab(ActionModel::TabId id);
    void updateSpeedTab(std::shared_ptr<WheelPointSpeedModel> model);

    QTabBar* tabBar() const { return m_tabBar; }
    QPushButton* homeButton() const { return m_homeButton; }
    QPushButton* reduceButton() const { return m_reduceButton; }
    QPushButton* maximizeButton() const { return m_maximizeButton; }
    QPushButton* closeButton() const { return m_closeButton; }

signals:
    void csdShowMaximized();
    void csdShowMinimized();
    void csdShowNormal();
    void leftPlayerTab();

private:
    void onCurrentChanged(int index);

    QTabBar* m_tabBar = nullptr;
    int m_lastTabIndex = 0;
    int m_playerTabIndex = 0;
    QPushButton* m_homeButton = nullptr;
    QPushButton* m_reduceButton = nullptr;
    QPushButton* m_maximizeButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    ActionModel* m_actionModel = nullptr;
};

// Opens the home menu just below the home button; it deletes itself when closed.
QMenu* showHomeMenu(NavigationBar* bar, QPushButton* homeButton, ActionModel* actionModel);
