#pragma once

#include "core/actionmodel.h"
#include "mainwindow/hostedplaceholders.h"
#include "mainwindow/shortcutbindings.h"

#include <QBoxLayout>
#include <QModelIndex>
#include <QPointer>

#include <array>
#include <memory>

class InnerProgressDialog;
class MainCtx;
class MainWindow;
class NavigationBar;
class QStackedWidget;
class QWidget;
class ToolBox;

// Widgets hosted by the window that are built elsewhere. While they are not there, the
// placeholders of hostedplaceholders.h stand in under the real names; when a real class
// arrives, its line here gives way to its header.
using PlayerRenderer = PlayerRendererPlaceholder;
using PlayerControlbar = PlayerControlbarPlaceholder;
using MenuTreeView = MenuTreeViewPlaceholder;
using HistoryView = HistoryViewPlaceholder;
using ActionToolboxFactory = ActionToolboxPlaceholder;

// The main window's state and wiring. GUI thread only; not a QObject: connections use the
// window as their context.
class MainWindowPrivate
{
public:
    MainWindowPrivate(MainWindow* q, const std::shared_ptr<MainCtx>& ctx);
    ~MainWindowPrivate();

    void saveGeometry();
    void setToolbox(ToolBox* toolbox, const QString& title);
    void showEditor(const QModelIndex& index);
    void showFilter(int filterId);
    void closeEditor();
    void createIndexingOverlay(QWidget* centralWidget);

    QWidget* buildCentralWidget();
    void createShortcuts();
    void runShortcut(ShortcutCommand command);
    void onQuit();
    void connectContext();

    // Page position of each ActionModel::TabId, -1 where none.
    int pageForTab(int tab) const;

    MainWindow* q;
    QPointer<QWidget> toolboxPanel;
    QPointer<QBoxLayout> toolboxLayout;
    QPointer<ToolBox> currentToolbox;
    QPointer<PlayerRenderer> renderer;
    QPointer<MenuTreeView> menuView;
    QPointer<HistoryView> historyView;
    std::shared_ptr<MainCtx> ctx;
    ActionToolboxFactory actionToolbox;

    // Not in the window's data proper, kept for the wiring and the tests.
    QPointer<NavigationBar> navigationBar;
    QPointer<QStackedWidget> stack;
    QPointer<InnerProgressDialog> indexingOverlay;
    std::array<int, 7> pages{-1, -1, -1, -1, -1, -1, -1};
};

// The first row of `model` whose filter id (role 257) is `filterId`, or -1.
int findFilterRow(const QAbstractItemModel& model, int filterId);
