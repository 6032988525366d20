/*
 * Builds the window's top bar. On the left is a 300-px area whose home button pops up the file
 * menu, then a tab bar whose tabs carry ActionModel tab ids as data, then the minimize, maximize
 * and close buttons. The current tab and the action model's showTab requests follow each other in
 * both directions. While no session is loaded, the tab bar sits on the player tab and is disabled.
 * A Speed tab is present while the context has a wheel point speed model, and showHomeMenu builds
 * a self-deleting menu whose New and Open entries ask to save the session first.
 */
#include "mainwindow/navigationbar.h"

#include "context/mainctx.h"
#include "mainwindow/savesessionprompt.h"
#include "toolboxes/actiontoolbox.h"
#include "widgets/hboxbase.h"
#include "widgets/styleclasses.h"
#include "widgets/vboxbase.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

namespace {
QString navText(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

NavigationBar::NavigationBar(MainCtx* ctx, QWidget* parent)
    : QWidget(parent)
    , m_actionModel(ctx->actionModel())
{
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* top = new HBoxBase;
    top->setSpacing(0);
    setLayout(top);

    auto* menuContainer = new QWidget(this);
    menuContainer->setObjectName(QStringLiteral("menuContainer"));
    menuContainer->setFixedWidth(300);
    menuContainer->setAttribute(Qt::WA_StyledBackground);
    auto* menuLayout = new QHBoxLayout(menuContainer);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    top->addWidget(menuContainer);
    m_homeButton = new QPushButton(menuContainer);
    m_homeButton->setObjectName(QStringLiteral("homeButton"));
    QIcon homeIcon;
    homeIcon.addFile(QStringLiteral(":/pixmaps/holvik_home_button_menu.svg"), QSize(), QIcon::Normal, QIcon::Off);
    m_homeButton->setIcon(homeIcon);
    m_homeButton->setIconSize(QSize(71, 19));
    m_homeButton->setFlat(true);
    addClass(m_homeButton, QStringLiteral("HomeButton"));
    menuLayout->addWidget(m_homeButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_homeButton, &QPushButton::clicked, this, [this] { showHomeMenu(this, m_homeButton, m_actionModel); });

    auto* tabArea = new VBoxBase;
    top->addLayout(tabArea);
    tabArea->addStretch(1);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("mainNavigationTabBar"));
    tabArea->addWidget(m_tabBar);
    // The player tab's index is kept so that the bar can detect leaving it and can return to it.
    m_playerTabIndex = addTab(ActionModel::TabPlayer, navText("Player"));
    addTab(ActionModel::TabMetadata, navText("Metadata"));
    addTab(ActionModel::TabFrameAnalysis, navText("Frame Analysis"));
    addTab(ActionModel::TabGOP, navText("GOP"));
    addTab(ActionModel::TabHex, navText("Hex"));

    // Adds or removes the Speed tab as the context's model appears or goes away.
    connect(ctx, &MainCtx::wheelPointSpeedModelChanged, m_tabBar,
            [this](std::shared_ptr<WheelPointSpeedModel> model) { updateSpeedTab(std::move(model)); });
    connect(m_tabBar, &QTabBar::currentChanged, m_actionModel, [this](int index) { onCurrentChanged(index); });
    // A click on the current tab shows its page again: pages without a tab (the track choice)
    // can stand in front while the tab bar still marks another one.
    connect(m_tabBar, &QTabBar::tabBarClicked, m_actionModel, [this](int index) {
        if (index >= 0 && index == m_tabBar->currentIndex())
            emit m_actionModel->showTab(tabIdAt(index));
    });
    connect(m_actionModel, &ActionModel::showTab, m_tabBar, [this](ActionModel::TabId id) { selectTab(id); });
    // EMPTY and LOADING move the bar to the player tab before disabling it. The move emits
    // currentChanged, and so showTab for the player, whenever another tab was current.
    connect(ctx, &MainCtx::sessionStateChanged, m_tabBar, [this](MainCtx::SessionState state) {
        switch (state) {
        case MainCtx::EMPTY:
        case MainCtx::LOADING:
            m_tabBar->setCurrentIndex(m_playerTabIndex);
            m_tabBar->setEnabled(false);
            break;
        case MainCtx::LOADED:
            m_tabBar->setEnabled(true);
            break;
        }
    });
    // Starts disabled, as for an empty session, before any state signal arrives.
    m_tabBar->setEnabled(false);

    top->addStretch(1);

    auto* buttons = new HBoxBase;
    buttons->setSpacing(4);
    top->addLayout(buttons);
    const auto windowButton = [this, buttons](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        return button;
    };
    m_reduceButton = windowButton("windowReduceButton");
    m_maximizeButton = windowButton("windowMaximizeButton");
    m_maximizeButton->setCheckable(true);
    m_maximizeButton->setChecked(false);
    m_closeButton = windowButton("windowCloseButton");
    connect(m_reduceButton, &QPushButton::clicked, this, [this] { emit csdShowMinimized(); });
    // Chooses by the window's current state, so the same button both maximizes and restores.
    connect(m_maximizeButton, &QPushButton::clicked, this, [this] {
        if (window()->isMaximized())
            emit csdShowNormal();
        else
            emit csdShowMaximized();
    });
    // Goes through window()->close() so the window's closeEvent runs, as it does for any other
    // close.
    connect(m_closeButton, &QPushButton::clicked, this, [this] { window()->close(); });
}

NavigationBar::~NavigationBar() = default;

int NavigationBar::addTab(ActionModel::TabId id, const QString& text)
{
    // The tab id is stored as an int in the tab's data, and tabIdAt casts it back.
    const int index = m_tabBar->addTab(text);
    m_tabBar->setTabData(index, QVariant::fromValue(int(id)));
    return index;
}

ActionModel::TabId NavigationBar::tabIdAt(int index) const
{
    // An index with no tab gives an empty variant, which reads as id 0.
    return ActionModel::TabId(m_tabBar->tabData(index).toInt());
}

void NavigationBar::selectTab(ActionModel::TabId id)
{
    // Returns early when the tab is already current. This ends the round trip in which
    // onCurrentChanged emits showTab, which calls back here.
    if (m_tabBar->currentIndex() >= 0 && tabIdAt(m_tabBar->currentIndex()) == id)
        return;
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (tabIdAt(i) == id) {
            m_tabBar->setCurrentIndex(i);
            return;
        }
    }
}

void NavigationBar::updateSpeedTab(std::shared_ptr<WheelPointSpeedModel> model)
{
    int existing = -1;
    // Finds the first Speed tab, if there is one.
    for (int i = 0; i < m_tabBar->count() && existing < 0; ++i)
        if (tabIdAt(i) == ActionModel::TabWheelPointSpeed)
            existing = i;
    if (model) {
        // One model replacing another keeps its one tab.
        if (existing < 0)
            addTab(ActionModel::TabWheelPointSpeed, navText("Speed"));
    } else if (existing >= 0) {
        // With no model, the tab goes; a missing model and a missing tab need no change.
        m_tabBar->removeTab(existing);
    }
}

void NavigationBar::onCurrentChanged(int index)
{
    // leftPlayerTab fires only on a move away from the player tab, not on every tab change.
    if (m_lastTabIndex == m_playerTabIndex && index != m_playerTabIndex)
        emit leftPlayerTab();
    m_lastTabIndex = index;
    emit m_actionModel->showTab(tabIdAt(index));
}

QMenu* showHomeMenu(NavigationBar* bar, QPushButton* homeButton, ActionModel* actionModel)
{
    // The menu has no parent and deletes itself once closed, so the returned pointer is valid only
    // while it is open.
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("mainFileMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu, actionModel](const char* text, auto handler) {
        QAction* action = menu->addAction(navText(text));
        QObject::connect(action, &QAction::triggered, actionModel, handler);
    };
    add("New", [bar, actionModel] {
        if (maybeSaveSession(bar, actionModel))
            actionModel->closeMedia();
    });
    add("Open", [bar, actionModel] {
        if (maybeSaveSession(bar, actionModel))
            actionModel->openVideoOrSessionDialog();
    });
    add("Save", [actionModel] { actionModel->overwriteSession(); });
    add("Save as", [actionModel] { actionModel->saveSessionAs(); });
    add("Settings", [actionModel] { emit actionModel->showToolbox(ActionToolbox::Configuration); });
    add("Hotkeys", [actionModel] { emit actionModel->showToolbox(ActionToolbox::Hotkeys); });
    add("About", [actionModel] { emit actionModel->showToolbox(ActionToolbox::About); });
    add("Exit", [actionModel] { emit actionModel->quit(); });
    // popup() returns at once; the menu opens below the home button, 18 px from its left edge.
    menu->popup(homeButton->mapToGlobal(QPoint(18, homeButton->height())));
    return menu;
}
