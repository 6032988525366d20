/*
 * Tests the sectiontreegeometry helpers with fixed numbers: row heights, heading text and icon
 * offsets, item and pill rectangles, and fill and outline colours. It then tests a SectionTreeView
 * over two expanded sections. The view tests cover the delegate it installs, hover tracking by
 * hover mode, the pressed item through press, drag, release and row removal, clearCurrent, and the
 * pill colours actually painted. The fixture shows the view and processes events first, so
 * visualRect and the mouse positions refer to laid-out rows.
 */
#include "widgets/sectiontreegeometry.h"
#include "widgets/sectiontreeview.h"
#include "widgets/sectiontreeviewdelegate.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace sectiontreegeometry;

TEST(SectionTreeGeometry, RowHeights)
{
    struct Case {
        bool section;
        int base;
        int row;
        int expected;
    };
    // A worked item case: base 10 gives max(10 - 8, 18) + 4 = 22, and as the first child 6 more,
    // 28.
    const Case cases[] = {
        {true, 20, 0, 22},  {true, 20, 3, 22},   // sections gain 2 px wherever they are
        {false, 30, 1, 26}, {false, 30, 0, 32},  // items: h - 8 + 4, the first child 6 px more
        {false, 20, 1, 22}, {false, 10, 1, 22},  // never below 18 + 4
        {false, 10, 0, 28},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowHeight(c.section, c.base, c.row), c.expected) << c.section << " " << c.base << " " << c.row;
}

TEST(SectionTreeGeometry, SectionTextAndIcon)
{
    const QRect row(0, 40, 200, 24);
    const QRect heading = sectionRect(row);
    // The heading is the row with its height cut to 22.
    EXPECT_EQ(heading, QRect(0, 40, 200, 22));
    EXPECT_EQ(sectionTextLeft(heading, -1), 12);
    // Text starts 12 px in, then after the icon and 16 px more when there is one: 12 + 16 + 16 =
    // 44. An icon size of -1 means no icon.
    EXPECT_EQ(sectionTextLeft(heading, 16), 44);
    EXPECT_EQ(sectionTextLeft(heading.translated(5, 0), 20), 5 + 20 + 28);
    // The icon sits 12 px in and is centred vertically: 40 + (22 - 16) / 2 = 43.
    EXPECT_EQ(sectionIconRect(heading, 16), QRect(12, 43, 16, 16));
    // A row lower than its icon: the offset truncates toward zero.
    EXPECT_EQ(sectionIconRect(QRect(0, 0, 100, 13), 16), QRect(12, -1, 16, 16));
}

TEST(SectionTreeGeometry, ItemPills)
{
    // The first child sits 6 px lower than its siblings.
    EXPECT_EQ(itemRect(QRect(0, 0, 200, 32), 0, 50), QRect(22, 9, 70, 16));
    EXPECT_EQ(itemRect(QRect(0, 32, 200, 26), 1, 50), QRect(22, 35, 70, 16));
    EXPECT_EQ(itemRect(QRect(10, 32, 200, 26), 2, 0), QRect(32, 35, 20, 16));

    const QRect pill = pillRect(QRect(22, 35, 70, 16), 50, 14);
    // The pill keeps the item width, is 22 px high for a 14 px font and shares the item's centre.
    EXPECT_EQ(pill.size(), QSize(70, 22));
    EXPECT_EQ(pill.center(), QRect(22, 35, 70, 16).center());
    // The hover background starts 8 px further right, keeps the right edge and is 10 px high from
    // the item's top.
    EXPECT_EQ(hoverBackgroundRect(QRect(22, 35, 70, 16)), QRect(30, 35, 62, 10));
}

TEST(SectionTreeGeometry, Colours)
{
    struct Case {
        bool pressed, selected, hovered;
        QColor fill;
    };
    const Case cases[] = {
        {true, true, true, QColor(0x38, 0x38, 0x38)},   {true, false, false, QColor(0x38, 0x38, 0x38)},
        {false, true, false, QColor(0x82, 0x82, 0x82)}, {false, false, true, QColor(0x82, 0x82, 0x82)},
        {false, false, false, QColor()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pillFillColor(c.pressed, c.selected, c.hovered), c.fill) << c.pressed << c.selected << c.hovered;
    // The outline depends on both flags; with both off it matches the pressed fill colour.
    EXPECT_EQ(outlineColor(true, true), QColor(0xCE, 0xF5, 0x3A));
    EXPECT_EQ(outlineColor(false, true), QColor(0x63, 0x77, 0x1C));
    EXPECT_EQ(outlineColor(false, false), QColor(0x38, 0x38, 0x38));
}

// Two sections with three and two items.
class SectionTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"Adjust", "Render"}) {
            auto* section = new QStandardItem(QString::fromLatin1(name));
            // rowCount is 0 only while the first section is built, so that section gets three
            // items and the second gets two.
            for (int i = 0; i < (model.rowCount() == 0 ? 3 : 2); ++i)
                section->appendRow(new QStandardItem(QStringLiteral("Item %1").arg(i)));
            model.appendRow(section);
        }
        view.setModel(&model);
        view.resize(300, 400);
        // Expanding makes every item row visible, so each has a visualRect to aim the mouse at.
        view.expandAll();
        view.show();
        QApplication::processEvents();
    }

    QModelIndex item(int section, int row) const { return model.index(row, 0, model.index(section, 0)); }
    QPoint centre(const QModelIndex& index) const { return view.visualRect(index).center(); }
    void move(const QPoint& at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // The changed button is NoButton; the buttons held during the move come from the argument,
        // as in a drag.
        QMouseEvent event(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }

    QStandardItemModel model;
    SectionTreeView view;
};

TEST_F(SectionTreeTest, DelegateMeasuresSectionsAndItems)
{
    auto* delegate = qobject_cast<SectionTreeViewDelegate*>(view.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The delegate is parented to the view, which therefore owns it.
    EXPECT_EQ(delegate->parent(), &view);
    QStyledItemDelegate plain;
    QStyleOptionViewItem option;
    option.initFrom(&view);
    const int base = plain.sizeHint(option, item(0, 1)).height();
    // Sections measure as the standard delegate plus 2 px; items follow the rowHeight rules on the
    // standard height.
    EXPECT_EQ(delegate->sizeHint(option, model.index(0, 0)).height(), plain.sizeHint(option, model.index(0, 0)).height() + 2);
    EXPECT_EQ(delegate->sizeHint(option, item(0, 1)).height(), std::max(base - 8, 18) + 4);
    EXPECT_EQ(delegate->sizeHint(option, item(0, 0)).height(), std::max(base - 8, 18) + 10);
    // Without its view the delegate is the standard one.
    SectionTreeViewDelegate orphan(nullptr);
    EXPECT_EQ(orphan.sizeHint(option, item(0, 1)), plain.sizeHint(option, item(0, 1)));
    EXPECT_TRUE(view.isHeaderHidden());
    EXPECT_TRUE(view.viewport()->testAttribute(Qt::WA_Hover));
    // Hover mode 2 is what a fresh view starts with.
    EXPECT_EQ(view.hoverMode(), 2);
}

TEST_F(SectionTreeTest, HoverFollowsItemsOnlyInTrackingModes)
{
    move(centre(item(0, 1)));
    EXPECT_EQ(view.hoverIndex(), item(0, 1));
    // Moving onto a heading clears the hovered item rather than pointing at the section.
    move(centre(model.index(1, 0))); // a section is never the hovered item
    EXPECT_FALSE(view.hoverIndex().isValid());
    move(centre(item(1, 0)));
    QEvent leave(QEvent::Leave);
    // In the default mode, leaving the view also clears the hovered item.
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.hoverIndex().isValid());

    view.setHoverMode(0);
    move(centre(item(0, 2)));
    EXPECT_FALSE(view.hoverIndex().isValid());
    view.setHoverMode(3);
    move(centre(item(0, 2)));
    view.setHoverMode(0);
    QApplication::sendEvent(&view, &leave);
    move(centre(item(0, 0)));
    // In mode 0 neither the leave event nor the move changes the hovered item left over from mode
    // 3.
    EXPECT_EQ(view.hoverIndex(), item(0, 2)); // mode 0 leaves it as it was
}

TEST_F(SectionTreeTest, PressedItemEndsWithReleaseOrDragOff)
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(item(0, 1)));
    EXPECT_EQ(view.pressedIndex(), item(0, 1));
    move(centre(item(0, 2)), Qt::LeftButton);
    // Dragging onto another item drops the pressed item for good.
    EXPECT_FALSE(view.pressedIndex().isValid());
    move(centre(item(0, 1)), Qt::LeftButton); // it does not come back
    EXPECT_FALSE(view.pressedIndex().isValid());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, centre(item(0, 1)));

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(item(1, 0)));
    EXPECT_EQ(view.pressedIndex(), item(1, 0));
    QModelIndex pressedWhenClicked;
    QObject::connect(&view, &QAbstractItemView::clicked, &view, [&] { pressedWhenClicked = view.pressedIndex(); });
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, centre(item(1, 0)));
    // The clicked signal still sees the pressed item; it is cleared only afterwards.
    EXPECT_EQ(pressedWhenClicked, item(1, 0));
    EXPECT_FALSE(view.pressedIndex().isValid());

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(model.index(1, 0)));
    // A press on a heading leaves no pressed item.
    EXPECT_FALSE(view.pressedIndex().isValid());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, centre(model.index(1, 0)));
}

TEST_F(SectionTreeTest, PressedItemFollowsItsRow)
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(item(0, 1)));
    model.item(0)->removeRow(0);
    // The pressed item follows its row as rows above it are removed, and becomes invalid when its
    // own row goes.
    EXPECT_EQ(view.pressedIndex(), item(0, 0));
    model.item(0)->removeRow(0);
    EXPECT_FALSE(view.pressedIndex().isValid());
}

TEST_F(SectionTreeTest, ClearCurrentForgetsEverything)
{
    move(centre(item(0, 1)));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(item(0, 1)));
    ASSERT_TRUE(view.currentIndex().isValid());
    ASSERT_TRUE(view.selectionModel()->hasSelection());
    view.clearCurrent();
    EXPECT_FALSE(view.hoverIndex().isValid());
    EXPECT_FALSE(view.pressedIndex().isValid());
    EXPECT_FALSE(view.currentIndex().isValid());
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    // This release only ends the press started above.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, centre(item(0, 1)));
}

// The pill of an item is filled by state in modes 2 and 3; sampled just inside its left end.
TEST_F(SectionTreeTest, PillFillByModeAndState)
{
    struct Case {
        int mode;
        bool pressed;
        bool selected;
        QColor expected; // invalid: not filled
    };
    const Case cases[] = {
        {3, true, false, QColor(0x38, 0x38, 0x38)},
        {3, false, true, QColor(0x82, 0x82, 0x82)},
        {3, false, false, QColor()},
        {2, true, false, QColor(0x38, 0x38, 0x38)},
        {2, false, true, QColor()},
    };
    const QModelIndex target = item(0, 1);
    for (const Case& c : cases) {
        view.setHoverMode(c.mode);
        view.clearCurrent();
        if (c.selected)
            view.selectionModel()->select(target, QItemSelectionModel::Select);
        if (c.pressed)
            QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(target));
        // The press also selects the item, so the selection is cleared again for cases that expect
        // none.
        if (!c.selected)
            view.selectionModel()->clearSelection();
        // Moving to the far corner leaves no item hovered, so only the pressed and selected flags
        // decide the fill.
        move(QPoint(299, 399)); // nothing hovered
        const QImage image = view.viewport()->grab().toImage();
        const QFontMetrics metrics(view.font());
        const QString text = target.data().toString();
        const QRect row = view.visualRect(target);
        // The pill is rebuilt from the same geometry helpers and the view's font metrics.
        const QRect pill = pillRect(itemRect(row, target.row(), metrics.size(Qt::TextSingleLine, text).width()),
                                    metrics.horizontalAdvance(text), metrics.height());
        // The sample is taken 4 px inside the pill's left end, on its centre line.
        const QColor sampled = image.pixelColor(pill.left() + 4, pill.center().y());
        if (c.expected.isValid())
            EXPECT_EQ(sampled.name(), c.expected.name()) << c.mode << c.pressed << c.selected;
        else
            EXPECT_NE(sampled.name(), QColor(0x82, 0x82, 0x82).name()) << c.mode << c.pressed << c.selected;
        if (c.pressed)
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(299, 399));
    }
}

} // namespace
