// Needs a real X display: the main window's menu tree and history are clicked on screen, over
// the window's own filter chain.
#include "menuleaf.h"
#include "windowtestsupport.h"

#include "context/menumodel.h"
#include "filters/filterstack.h"
#include "mainwindow/historyview.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/menutreeview.h"
#include "shownwidget.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The stack's row holding a filter of that kind, or -1.
int stackRowOf(const FilterStack& stack, ImageFilter::ImageFilterId id)
{
    for (int row = 0; row < stack.rowCount(); ++row)
        if (stack.index(row).data(FilterStack::FilterIdRole).toInt() == int(id))
            return row;
    return -1;
}

// The history's row showing a filter of that kind, or an invalid index.
QModelIndex historyRowOf(const HistoryView& history, ImageFilter::ImageFilterId id)
{
    const QAbstractItemModel* model = history.model();
    const QModelIndex root = model->index(0, 0);
    for (int row = 0; row < model->rowCount(root); ++row)
        if (model->index(row, 0, root).data(FilterStack::FilterIdRole).toInt() == int(id))
            return model->index(row, 0, root);
    return {};
}

// The menu's leaf that adds a filter of that kind, or an invalid index.
void clickRow(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QApplication::processEvents();
    const QRect rect = view->visualRect(index);
    ASSERT_TRUE(rect.isValid()) << index.data().toString().toStdString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

enum class Removal { DeleteKey, ContextMenu };

TEST(MainWindowFilterHistoryOnScreen, MenuAddsToTheChainAndTheHistoryRemovesFromIt)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1200, 700)));
    auto* menu = window.findChild<MenuTreeView*>(QStringLiteral("menu"));
    auto* history = window.findChild<HistoryView*>(QStringLiteral("history"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(history, nullptr);
    FilterStack* stack = q.ctx->filterStack();
    const ImageFilter::ImageFilterId id = ImageFilter::FLIP;
    const QModelIndex leaf = menuLeafOf(*menu->model(), id);
    ASSERT_TRUE(leaf.isValid());

    for (const Removal removal : {Removal::DeleteKey, Removal::ContextMenu}) {
        SCOPED_TRACE(removal == Removal::DeleteKey ? "Delete key" : "context menu");
        menu->expand(leaf.parent());
        clickRow(menu, leaf);
        const int row = stackRowOf(*stack, id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(stack->editIndex(), row);
        // Being set up, it is not history yet; the editor applies it.
        QApplication::processEvents();
        EXPECT_FALSE(historyRowOf(*history, id).isValid());
        stack->filterAtRow(row)->setIsApplied(true);
        QApplication::processEvents();
        const QModelIndex shown = historyRowOf(*history, id);
        ASSERT_TRUE(shown.isValid());
        EXPECT_EQ(shown.data().toString(), stack->index(row).data().toString());

        clickRow(history, shown);
        if (removal == Removal::DeleteKey) {
            // No window manager hands out the focus on a bare X server: the test does.
            QApplication::setActiveWindow(&window);
            history->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(history->hasFocus());
            ASSERT_EQ(history->currentIndex(), historyRowOf(*history, id));
            QTest::keyClick(history, Qt::Key_Delete);
        } else {
            const QPoint at = history->visualRect(historyRowOf(*history, id)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, history->viewport()->mapToGlobal(at));
            QApplication::sendEvent(history->viewport(), &event);
            QMenu* popup = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<QMenu*>(widget); m && m->isVisible())
                        popup = m;
                return popup != nullptr;
            }, 5000));
            QAction* remove = nullptr;
            for (QAction* action : popup->actions())
                if (action->text() == QLatin1String("Remove node"))
                    remove = action;
            ASSERT_NE(remove, nullptr);
            remove->trigger();
            popup->close();
        }
        QApplication::processEvents();
        EXPECT_EQ(stackRowOf(*stack, id), -1);
        EXPECT_FALSE(historyRowOf(*history, id).isValid());
    }
}

} // namespace
