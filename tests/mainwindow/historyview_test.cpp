/*
 * Tests HistoryView on a ChainModel holding a colour conversion at chain row 0 and two applied
 * filters, Crop at row 1 and Flip at row 2, with no filter edited and the Load Video row shown.
 * The view wraps the chain in a HistoryProxyModel that it owns. The proxy puts the filters under
 * one "History" root, newest first. The tests act through the viewport with mouse clicks, the
 * Delete key and synthetic context-menu events. The row helpers address children of the proxy's
 * root and hit their visual centres, so every test needs that root to be expanded.
 */
#include "chainmodel.h"
#include "filters/imagefilter.h"
#include "mainwindow/historyproxymodel.h"
#include "mainwindow/historyview.h"
#include "shownwidget.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tests have no other handle on the popup the view opens, so this scans the top-level widgets
// for a visible QMenu. A null return is how a test proves that no menu opened.
QMenu* openMenu()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

class HistoryViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each addFilter returns the new row, which setApplied then marks. The chain ends with
        // three rows: conversion, Crop, Flip.
        chain.insertConversion(0);
        chain.setApplied(chain.addFilter(QStringLiteral("Crop"), ImageFilter::CROP), true);
        chain.setApplied(chain.addFilter(QStringLiteral("Flip"), ImageFilter::FLIP), true);
        // Reset to -1 so that no row starts out as the edited one, whatever addFilter left behind.
        chain.setEditIndex(-1);
        view.setModel(&chain);
        // Adds a fourth display row below the conversion, so the rows read Flip, Crop, Color
        // Convert, Load Video.
        view.setShowLoadVideo(true);
        // Clicks and visualRect need real geometry, so the view must be shown and exposed before
        // any test runs.
        ASSERT_TRUE(testsupport::showExposed(view, QSize(300, 300)));
        // Lets queued work, such as the root opening, finish before the first click.
        QApplication::processEvents();
    }

    // Display row under "History": 0 Flip, 1 Crop, 2 Color Convert, 3 Load Video.
    QModelIndex row(int r) const { return view.model()->index(r, 0, view.model()->index(0, 0)); }
    // Clicks land on the row's centre, which only has a position while the root is expanded.
    QPoint at(const QModelIndex& index) const { return view.visualRect(index).center(); }
    void click(const QModelIndex& index) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(index)); }
    void contextMenuAt(const QModelIndex& index)
    {
        // A Mouse-reason event carries the viewport-local point and its global twin, so no real
        // right-click is needed.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at(index), view.viewport()->mapToGlobal(at(index)));
        QApplication::sendEvent(view.viewport(), &event);
    }

    ChainModel chain;
    HistoryView view;
};

TEST_F(HistoryViewTest, WrapsItsModelAndKeepsTheRootOpen)
{
    HistoryProxyModel* proxy = view.proxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(view.model(), proxy);
    EXPECT_EQ(proxy->sourceModel(), &chain);
    EXPECT_EQ(static_cast<QObject*>(proxy)->parent(), &view);
    // Checked as a bare value, exactly as the view reports it.
    EXPECT_EQ(view.hoverMode(), 2);
    EXPECT_TRUE(view.isExpanded(proxy->index(0, 0)));
    EXPECT_TRUE(proxy->showLoadVideo());

    view.setShowLoadVideo(false);
    EXPECT_FALSE(proxy->showLoadVideo());
    // Without Load Video, only the two filters and the conversion remain under the root.
    EXPECT_EQ(proxy->rowCount(proxy->index(0, 0)), 3);
    // Polled because the view may expand the root again only after the proxy's change has been
    // processed.
    QTRY_VERIFY_WITH_TIMEOUT(view.isExpanded(proxy->index(0, 0)), 2000);

    // The QPointer turns null once setModel deletes the old proxy.
    QPointer<HistoryProxyModel> old(proxy);
    view.setModel(&chain);
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(view.proxy(), nullptr);
    // The Load Video setting carries over to the new proxy.
    EXPECT_FALSE(view.proxy()->showLoadVideo());
}

TEST_F(HistoryViewTest, ClicksEditFiltersAndToggleLoadVideo)
{
    click(row(1));
    // Display row 1 is Crop, which is also chain row 1.
    EXPECT_EQ(chain.editIndex(), 1); // Crop
    click(view.model()->index(0, 0)); // "History" changes nothing
    EXPECT_EQ(chain.editIndex(), 1);
    const QModelIndex loadVideo = row(3);
    ASSERT_EQ(loadVideo.data().toString(), QStringLiteral("Load Video"));
    click(loadVideo);
    // A click on Load Video toggles its check state rather than editing anything; a second click
    // clears it again.
    EXPECT_TRUE(row(3).data(Qt::CheckStateRole).toBool());
    click(row(3));
    EXPECT_FALSE(row(3).data(Qt::CheckStateRole).toBool());
    EXPECT_EQ(chain.editIndex(), 1);
}

TEST_F(HistoryViewTest, DeleteKeyNeedsFocusAndARemovableRow)
{
    QSignalSpy unload(&view, &HistoryView::unloadVideo);
    view.setCurrentIndex(row(0)); // Flip
    // Without focus, Delete is ignored even on a removable row.
    view.clearFocus();
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(chain.rowCount(), 3);

    view.activateWindow();
    view.setFocus();
    // Focus arrives through the window system, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 2000));
    view.setCurrentIndex(row(2)); // the conversion may not go
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(chain.rowCount(), 3);

    view.setCurrentIndex(row(0));
    QTest::keyClick(&view, Qt::Key_Delete);
    // Flip was removed, so Crop stays at chain row 1.
    EXPECT_EQ(chain.rowCount(), 2);
    EXPECT_EQ(chain.nameAt(1), QStringLiteral("Crop"));

    QApplication::processEvents(); // the rebuilt tree opens again
    view.setCurrentIndex(row(2)); // Load Video
    ASSERT_EQ(view.currentIndex(), row(2));
    ASSERT_EQ(row(2).data().toString(), QStringLiteral("Load Video"));
    QTest::keyClick(&view, Qt::Key_Delete);
    // Delete on Load Video removes no row; it emits unloadVideo for the window to handle.
    EXPECT_EQ(unload.count(), 1);

    // With no current index, Delete does nothing.
    view.setCurrentIndex(QModelIndex());
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(chain.rowCount(), 2);
}

TEST_F(HistoryViewTest, ContextMenuOffersRemovalOnRemovableRowsOnly)
{
    // Neither the "History" root nor the conversion gets a menu.
    for (const QModelIndex& fixed : {view.model()->index(0, 0), row(2)}) {
        contextMenuAt(fixed);
        EXPECT_EQ(openMenu(), nullptr) << fixed.data().toString().toStdString();
    }
    contextMenuAt(row(1)); // Crop
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Remove node"));
    // trigger() runs the action directly; close() then takes down the popup so that openMenu does
    // not find it later.
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_EQ(chain.rowCount(), 2);
    EXPECT_EQ(chain.nameAt(1), QStringLiteral("Flip"));

    QSignalSpy unload(&view, &HistoryView::unloadVideo);
    QApplication::processEvents(); // the rebuilt tree opens again
    contextMenuAt(row(2)); // Load Video
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    menu->close();
    // On Load Video, the menu's action unloads the video instead of removing a row.
    EXPECT_EQ(unload.count(), 1);
}

// The history was rebuilt while the menu was open: the row it was opened on may show another
// filter by then, so nothing is removed.
TEST_F(HistoryViewTest, ContextMenuOutlivedByARebuildRemovesNothing)
{
    contextMenuAt(row(0)); // Flip
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The new filter becomes display row 0, where the menu was opened on Flip.
    chain.setApplied(chain.addFilter(QStringLiteral("Tone"), ImageFilter::TONE), true); // now row 0
    menu->actions().first()->trigger();
    menu->close();
    // The original three rows plus Tone means nothing was removed.
    EXPECT_EQ(chain.rowCount(), 4);
}

TEST_F(HistoryViewTest, EditedRowChangeRepaintsWithoutRebuilding)
{
    // Changing only the edited row must not reset the proxy, so the tree is not rebuilt and
    // collapsed.
    QSignalSpy resets(view.proxy(), &QAbstractItemModel::modelReset);
    chain.setEditIndex(2);
    chain.setEditIndex(1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(view.isExpanded(view.model()->index(0, 0)));
}

} // namespace
