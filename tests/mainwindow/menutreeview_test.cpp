/*
 * Drives a shown MenuTreeView over a MenuModel with real mouse clicks and keys, checking which
 * signal a leaf row emits and that at most one category stays expanded. The fixture shows the view
 * before each test. The helpers find a top-level category by its display text, click the centre of
 * a row's visual rectangle once pending events are handled, and list the titles of the expanded
 * top-level rows in row order.
 */
#include "context/menumodel.h"
#include "mainwindow/menutreeview.h"
#include "shownwidget.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MenuTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parented to the view, so the model is deleted along with the fixture's view.
        model = new MenuModel(&view);
        view.setModel(model);
        ASSERT_TRUE(testsupport::showExposed(view, QSize(300, 600)));
    }

    // The category with that title, and its child row.
    QModelIndex category(const QString& title) const
    {
        // Only top-level rows are searched, and the first exact match wins; with no match the
        // result is an invalid index.
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == title)
                return model->index(row, 0);
        return QModelIndex();
    }
    void click(const QModelIndex& index)
    {
        // Pending events are handled first so that an expansion from the previous click is laid
        // out before visualRect is read; otherwise the point could fall on a row's old position.
        QApplication::processEvents();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    }
    QStringList openSections() const
    {
        QStringList open;
        // Only top-level rows are checked, so the result lists the expanded categories in row
        // order, e.g. {"Edit"} after Edit is clicked.
        for (int row = 0; row < model->rowCount(); ++row)
            if (view.isExpanded(model->index(row, 0)))
                open << model->index(row, 0).data().toString();
        return open;
    }

    MenuTreeView view;
    MenuModel* model = nullptr;
};

TEST_F(MenuTreeTest, ClickOnALeafEmitsItsIdOnce)
{
    QSignalSpy actions(&view, &MenuTreeView::runAction);
    QSignalSpy filters(&view, &MenuTreeView::addFilter);
    EXPECT_EQ(view.hoverMode(), 3);

    // A leaf can only be clicked once its category is expanded, so Render is clicked first; its
    // row 1 is the Export Video leaf.
    click(category(QStringLiteral("Render")));
    const QModelIndex exportVideo = model->index(1, 0, category(QStringLiteral("Render")));
    ASSERT_EQ(exportVideo.data().toString(), QStringLiteral("Export Video"));
    click(exportVideo);
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.at(0).at(0).value<ActionModel::ActionId>(), ActionModel::ExportVideo);
    EXPECT_EQ(filters.count(), 0);

    click(category(QStringLiteral("Edit")));
    const QModelIndex crop = model->index(0, 0, category(QStringLiteral("Edit")));
    ASSERT_EQ(crop.data().toString(), QStringLiteral("Crop"));
    click(crop);
    ASSERT_EQ(filters.count(), 1);
    EXPECT_EQ(filters.at(0).at(0).value<ImageFilter::ImageFilterId>(), ImageFilter::CROP);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_EQ(openSections(), QStringList{QStringLiteral("Edit")}); // leaves change no expansion
}

TEST_F(MenuTreeTest, OneCategoryOpenAtATime)
{
    click(category(QStringLiteral("Analyze")));
    EXPECT_EQ(openSections(), QStringList{QStringLiteral("Analyze")});
    click(category(QStringLiteral("Adjust")));
    EXPECT_EQ(openSections(), QStringList{QStringLiteral("Adjust")});
    click(category(QStringLiteral("Adjust"))); // stays open
    EXPECT_EQ(openSections(), QStringList{QStringLiteral("Adjust")});

    // The branch indicator and the keyboard open a category through the same signal.
    view.expand(category(QStringLiteral("Process")));
    EXPECT_EQ(openSections(), QStringList{QStringLiteral("Process")});
    view.setFocus();
    view.setCurrentIndex(category(QStringLiteral("Edit")));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(openSections(), QStringList{QStringLiteral("Edit")});
}

TEST_F(MenuTreeTest, ClickBelowTheRowsEmitsNothing)
{
    QSignalSpy actions(&view, &MenuTreeView::runAction);
    QSignalSpy filters(&view, &MenuTreeView::addFilter);
    // With every category collapsed in a 600 pixel tall view, this point two pixels above the
    // viewport's bottom lies under the last row, so the click hits no index.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(100, view.viewport()->height() - 2));
    EXPECT_EQ(actions.count() + filters.count(), 0);
    EXPECT_TRUE(openSections().isEmpty());
}

} // namespace
