// Needs a real X display: the menu tree and the history are clicked on screen.
#include "chainmodel.h"
#include "context/menumodel.h"
#include "mainwindow/historyview.h"
#include "mainwindow/menutreeview.h"
#include "shownwidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(LeftColumnOnScreen, FilterChosenInTheMenuAppearsInTheHistoryAndLeavesWithIt)
{
    // Only the offscreen platform is skipped, since the file's header comment needs a real X
    // display.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* menu = new MenuTreeView(&column);
    // Parented to the menu view, so the model is deleted along with it.
    auto* model = new MenuModel(menu);
    menu->setModel(model);
    auto* history = new HistoryView(&column);
    layout->addWidget(menu);
    layout->addWidget(history);
    ChainModel chain;
    history->setModel(&chain);
    // The chain adds the chosen filter as the edited one; applying it is the editor's part.
    QObject::connect(menu, &MenuTreeView::addFilter, &chain, [&](ImageFilter::ImageFilterId id) {
        // The display name holds the id's number, which is the text that the history row is
        // compared with further down.
        chain.setApplied(chain.addFilter(QStringLiteral("Filter %1").arg(int(id)), id), true);
    });
    ASSERT_TRUE(testsupport::showExposed(column, QSize(320, 700)));

    const auto click = [](QAbstractItemView* view, const QModelIndex& index) {
        QApplication::processEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    };
    QModelIndex edit;
    // Finds the top-level "Edit" row by its text; if several match, the last one wins.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == QLatin1String("Edit"))
            edit = model->index(row, 0);
    ASSERT_TRUE(edit.isValid());
    // The first click opens the Edit branch so that its child rows get geometry for the second
    // click.
    click(menu, edit);
    click(menu, model->index(1, 0, edit)); // Rotate
    ASSERT_EQ(chain.rowCount(), 1);
    // Role 257 is read as the row's filter id.
    EXPECT_EQ(chain.index(0, 0).data(257).toInt(), int(ImageFilter::ROTATE));

    // Lets the history catch up with the chain before its rows are measured.
    QApplication::processEvents();
    const QModelIndex root = history->model()->index(0, 0);
    ASSERT_EQ(history->model()->rowCount(root), 1);
    const QModelIndex shown = history->model()->index(0, 0, root);
    EXPECT_EQ(shown.data().toString(), QStringLiteral("Filter %1").arg(int(ImageFilter::ROTATE)));

    // Removed through the history's context menu.
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, history->visualRect(shown).center());
    // Same synthetic context event as in the history view test, built from the row's centre.
    QContextMenuEvent event(QContextMenuEvent::Mouse, history->visualRect(shown).center(),
                            history->viewport()->mapToGlobal(history->visualRect(shown).center()));
    QApplication::sendEvent(history->viewport(), &event);
    QMenu* popup = nullptr;
    // The popup may appear only after the event loop runs, so the top-level widgets are polled
    // until a visible menu shows up.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(widget); m && m->isVisible())
                popup = m;
        return popup != nullptr;
    }, 5000));
    // Down selects the menu's first entry, the removal action, and Return triggers it.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    // The removal can land after the key handling, so the chain is polled until it is empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chain.rowCount() == 0; }, 5000));
    QApplication::processEvents();
    // The history follows the chain down to an empty root.
    EXPECT_EQ(history->model()->rowCount(history->model()->index(0, 0)), 0);
}

} // namespace
