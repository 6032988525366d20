/*
 * Tests the top bar: its tab bar, its window buttons and the home menu it opens. Each test builds
 * a QuietContext and a NavigationBar on that context's MainCtx. The test drives the bar by
 * emitting the context's sessionStateChanged or the action model's showTab, by setting tab
 * indexes, or by clicking. It reads the results back through spies, connected lambdas, and the
 * counters and scripted answers that QuietContext keeps for the save prompt and the file chooser.
 * Tabs react only after LOADED has been emitted, so most tests emit that first.
 */
#include "windowtestsupport.h"

#include "filters/wheelpointspeedmodel.h"
#include "mainwindow/navigationbar.h"
#include "toolboxes/actiontoolbox.h"
#include "widgets/styleclasses.h"
#include "shownwidget.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NavigationBarTest : public ::testing::Test
{
protected:
    // Declared before bar so it is built first and destroyed last: members are set up in
    // declaration order, and bar's constructor is handed q's live context.
    QuietContext q;
    NavigationBar bar{q.ctx.get()};
    QTabBar* tabs() { return bar.tabBar(); }
    // Gathers the labels in index order, so a test can compare the whole row at once or count how
    // often one label occurs.
    QStringList tabTexts()
    {
        QStringList out;
        for (int i = 0; i < tabs()->count(); ++i)
            out << tabs()->tabText(i);
        return out;
    }
};

TEST_F(NavigationBarTest, BuildsTabsAndButtonsDisabledOnPlayer)
{
    EXPECT_EQ(bar.objectName(), QStringLiteral("topBar"));
    EXPECT_EQ(tabs()->objectName(), QStringLiteral("mainNavigationTabBar"));
    EXPECT_EQ(tabTexts(), (QStringList{"Player", "Metadata", "Frame Analysis", "GOP", "Hex"}));
    // Each of the five fixed tabs has the id equal to its index: Player is 0 and Hex is 4.
    for (int i = 0; i < tabs()->count(); ++i)
        EXPECT_EQ(bar.tabIdAt(i), ActionModel::TabId(i));
    // No session state has been emitted yet, so the bar is in its unloaded form.
    EXPECT_FALSE(tabs()->isEnabled());
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(bar.reduceButton()->objectName(), QStringLiteral("windowReduceButton"));
    EXPECT_EQ(bar.maximizeButton()->objectName(), QStringLiteral("windowMaximizeButton"));
    EXPECT_TRUE(bar.maximizeButton()->isCheckable());
    EXPECT_EQ(bar.closeButton()->objectName(), QStringLiteral("windowCloseButton"));
    EXPECT_TRUE(styleClasses(bar.homeButton()).contains(QStringLiteral("HomeButton")));
    EXPECT_EQ(bar.homeButton()->iconSize(), QSize(71, 19));
    EXPECT_FALSE(bar.homeButton()->icon().isNull());
}

TEST_F(NavigationBarTest, TabsAreEnabledOnlyWhileLoaded)
{
    emit q.ctx->sessionStateChanged(MainCtx::LOADED);
    EXPECT_TRUE(tabs()->isEnabled());
    // Hex, at index 4, is chosen so that the later drop back to index 0 shows.
    tabs()->setCurrentIndex(4);
    emit q.ctx->sessionStateChanged(MainCtx::LOADING);
    EXPECT_FALSE(tabs()->isEnabled());
    EXPECT_EQ(tabs()->currentIndex(), 0);
    emit q.ctx->sessionStateChanged(MainCtx::LOADED);
    tabs()->setCurrentIndex(3);
    emit q.ctx->sessionStateChanged(MainCtx::EMPTY);
    EXPECT_FALSE(tabs()->isEnabled());
    EXPECT_EQ(tabs()->currentIndex(), 0);
}

TEST_F(NavigationBarTest, LeavingThePlayerTabIsAnnouncedOnceBeforeTheTabChange)
{
    emit q.ctx->sessionStateChanged(MainCtx::LOADED);
    QStringList order;
    // The spy on leftPlayerTab and the spy on showTab share one list, so the list records the
    // order in which the two fire.
    QObject::connect(&bar, &NavigationBar::leftPlayerTab, [&] { order << QStringLiteral("left"); });
    QObject::connect(q.ctx->actionModel(), &ActionModel::showTab, [&](ActionModel::TabId id) { order << QString::number(int(id)); });
    // Only this change starts on the Player tab, so "left" appears once, ahead of "4"; the move
    // from Hex to GOP adds just "3".
    tabs()->setCurrentIndex(4); // Player -> Hex
    tabs()->setCurrentIndex(3); // Hex -> GOP
    EXPECT_EQ(order, (QStringList{"left", "4", "3"}));
}

TEST_F(NavigationBarTest, ShowTabSelectsItsTabAndOneWithoutTabChangesNothing)
{
    emit q.ctx->sessionStateChanged(MainCtx::LOADED);
    emit q.ctx->actionModel()->showTab(ActionModel::TabGOP);
    EXPECT_EQ(tabs()->currentIndex(), 3);
    // TabStreamSelect has no tab in the bar, so the index stays at GOP's 3.
    emit q.ctx->actionModel()->showTab(ActionModel::TabStreamSelect);
    EXPECT_EQ(tabs()->currentIndex(), 3);
}

// A page without a tab (the track choice) can stand in front while the tab bar marks the
// player: a click on the marked tab brings its page back.
TEST_F(NavigationBarTest, ClickingTheCurrentTabShowsItsPageAgain)
{
    emit q.ctx->sessionStateChanged(MainCtx::LOADED);
    // The bar must be shown and exposed for the click, which aims at tabRect geometry, to land on
    // the tab.
    ASSERT_TRUE(testsupport::showExposed(bar, QSize(1200, 60)));
    emit q.ctx->actionModel()->showTab(ActionModel::TabStreamSelect);
    // Nothing has moved the index off Player, so the page in front and the marked tab differ here.
    ASSERT_EQ(tabs()->currentIndex(), 0);
    QSignalSpy shown(q.ctx->actionModel(), &ActionModel::showTab);
    // The index is already 0, so the tab bar reports no change; the bar must still emit showTab
    // exactly once.
    QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(0).center());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<ActionModel::TabId>(), ActionModel::TabPlayer);
    // Another tab still announces itself once.
    shown.clear();
    QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(3).center());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<ActionModel::TabId>(), ActionModel::TabGOP);
}

TEST_F(NavigationBarTest, SpeedTabFollowsTheModelAndIsNeverAddedTwice)
{
    q.ctx->setWheelPointSpeedModel(std::make_shared<WheelPointSpeedModel>());
    // The second model replaces the first, and the Speed tab must not be appended again.
    q.ctx->setWheelPointSpeedModel(std::make_shared<WheelPointSpeedModel>());
    EXPECT_EQ(tabTexts().count(QStringLiteral("Speed")), 1);
    // The Speed tab follows the five fixed tabs, at index 5.
    EXPECT_EQ(bar.tabIdAt(5), ActionModel::TabWheelPointSpeed);
    q.ctx->setWheelPointSpeedModel(nullptr);
    EXPECT_EQ(tabTexts().count(QStringLiteral("Speed")), 0);
}

TEST_F(NavigationBarTest, MaximizeButtonRestoresOrMaximizes)
{
    QSignalSpy normal(&bar, &NavigationBar::csdShowNormal);
    QSignalSpy maximized(&bar, &NavigationBar::csdShowMaximized);
    QSignalSpy minimized(&bar, &NavigationBar::csdShowMinimized);
    bar.show();
    // On a bar in normal state, the button asks for maximizing.
    bar.maximizeButton()->click();
    EXPECT_EQ(maximized.count(), 1);
    // The test maximizes the bar itself, so the next click sees the maximized state and asks for
    // restoring.
    bar.showMaximized();
    bar.maximizeButton()->click();
    EXPECT_EQ(normal.count(), 1);
    bar.reduceButton()->click();
    EXPECT_EQ(minimized.count(), 1);
}

TEST_F(NavigationBarTest, HomeMenuEntriesInOrderAndWhatTheyDo)
{
    // A QPointer is used so the menu's deletion after close can be observed at the end of the
    // test.
    QPointer<QMenu> menu = showHomeMenu(&bar, bar.homeButton(), q.ctx->actionModel());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("mainFileMenu"));
    EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"New", "Open", "Save", "Save as", "Settings", "Hotkeys", "About", "Exit"}));

    QSignalSpy toolboxes(q.ctx->actionModel(), &ActionModel::showToolbox);
    QSignalSpy quit(q.ctx->actionModel(), &ActionModel::quit);
    // Indexes 4 to 7 are Settings, Hotkeys, About and Exit. The first three go through showToolbox
    // with their ids, and Exit goes through quit.
    menu->actions()[4]->trigger();
    menu->actions()[5]->trigger();
    menu->actions()[6]->trigger();
    menu->actions()[7]->trigger();
    ASSERT_EQ(toolboxes.count(), 3);
    EXPECT_EQ(toolboxes[0][0].value<ActionToolbox::ToolboxId>(), ActionToolbox::Configuration);
    EXPECT_EQ(toolboxes[1][0].value<ActionToolbox::ToolboxId>(), ActionToolbox::Hotkeys);
    EXPECT_EQ(toolboxes[2][0].value<ActionToolbox::ToolboxId>(), ActionToolbox::About);
    EXPECT_EQ(quit.count(), 1);

    // "Open" with nothing open asks nothing and runs the dialog; "Save as" always the dialog.
    menu->actions()[1]->trigger();
    // chooserCalls counts how often the file chooser ran. No media is open, so Open reaches the
    // chooser without a prompt.
    EXPECT_EQ(q.chooserCalls, 1);
    menu->actions()[3]->trigger();
    EXPECT_EQ(q.chooserCalls, 2);
    menu->close();
    // WA_DeleteOnClose turns close into deleteLater, and this delivers the pending deferred delete
    // so the QPointer goes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
}

TEST_F(NavigationBarTest, NewAndOpenWithCancelInThePromptKeepTheMedia)
{
    QTemporaryFile file;
    // Opening creates the file on disk, so the bar has a real path to hand to openVideo.
    ASSERT_TRUE(file.open());
    q.ctx->openVideo(file.fileName());
    ASSERT_FALSE(q.ctx->url().isEmpty());
    QPointer<QMenu> menu = showHomeMenu(&bar, bar.homeButton(), q.ctx->actionModel());
    q.answer = SaveSessionPrompt::Cancel;
    // With Cancel scripted, both New and Open ask once and stop: the url stays set and the chooser
    // never runs.
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(q.questions.size(), 2);
    EXPECT_FALSE(q.ctx->url().isEmpty());
    EXPECT_EQ(q.chooserCalls, 0);
    q.answer = SaveSessionPrompt::DontSave;
    // DontSave lets New go on, and New clears the open media.
    menu->actions()[0]->trigger();
    EXPECT_TRUE(q.ctx->url().isEmpty());
    menu->close();
}

} // namespace
