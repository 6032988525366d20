#pragma once

#include "context/actionmodel.h"
#include "toolboxes/actiontoolbox.h"
#include "mainwindow/historyview.h"
#include "mainwindow/menutreeview.h"
#include "view/playercontrolbar.h"
#include "view/playerrenderer.h"
#include "mainwindow/shortcutbindings.h"

#include <QBoxLayout>
#include <QModelIndex>
#include <QPointer>

#include <array>
#include <memory>

class ImageFilter;
class InnerProgressDialog;
class MainCtx;
class MainWindow;
class NavigationBar;
class QStackedWidget;
class QWidget;
class ToolBox;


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
    // The filter the shown toolbox edits; null for the home toolboxes. A toolbox whose filter
    // has left the chain (a new file, a session, a removal) edits nothing anyone sees, so it
    // closes. GUI thread.
    QPointer<ImageFilter> editedFilter;
    bool editorShown = false;
    void closeEditorOfAFilterGone();
    QPointer<PlayerRenderer> renderer;
    QPointer<MenuTreeView> menuView;
    QPointer<HistoryView> historyView;
    std::shared_ptr<MainCtx> ctx;
    ActionToolbox actionToolbox;

    // Not in the window's data proper, kept for the wiring and the tests.
    QPointer<NavigationBar> navigationBar;
    QPointer<QStackedWidget> stack;
    QPointer<InnerProgressDialog> indexingOverlay;
    std::array<int, 7> pages{-1, -1, -1, -1, -1, -1, -1};
};

// The first row of `model` whose filter id (role 257) is `filterId`, or -1.
int findFilterRow(const QAbstractItemModel& model, int filterId);
