/*
 * Checks that the HKComboBox size hint tracks the widest item text, the placeholder and the font,
 * whatever the current index or the model. It also checks that the open popup is at least
 * popupWidth wide, with a scroll bar extent added once rows exceed the visible limit. Other cases
 * paint rows through the combo's item delegate to confirm that only the current row gets a check
 * mark and that rows keep room for their full text. The ComboBoxSelectionDelegate geometry helpers
 * are checked against fixed numbers. The fixture applies the application appearance before each
 * test and restores it after.
 */
#include "appearance.h"

#include "widgets/comboboxselectiondelegate.h"
#include "widgets/hkcombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct HKComboBoxTest : ::testing::Test
{
    // An empty result from apply fails the test here, before any widget is built without the style
    // sheet.
    void SetUp() override { ASSERT_FALSE(appearance::apply().isEmpty()); }
    void TearDown() override { appearance::restore(); }
};

TEST_F(HKComboBoxTest, WidthFollowsWidestText)
{
    HKComboBox combo;
    combo.addItems({QStringLiteral("0.5x"), QStringLiteral("1x"), QStringLiteral("2x")});
    const int base = combo.sizeHint().width();
    // The minimum size hint equals the size hint, so a layout cannot shrink the box below its
    // widest entry.
    EXPECT_EQ(combo.minimumSizeHint(), combo.sizeHint());

    combo.addItem(QStringLiteral("A much longer speed entry"));
    const int wide = combo.sizeHint().width();
    EXPECT_GT(wide, base + 100);

    combo.setCurrentIndex(3);
    EXPECT_EQ(combo.sizeHint().width(), wide); // the current item alone changes nothing
    combo.setCurrentIndex(0);
    EXPECT_EQ(combo.sizeHint().width(), wide);

    combo.removeItem(3);
    // Removing the long entry brings the width back exactly to the three-item value; no earlier
    // maximum is kept.
    EXPECT_EQ(combo.sizeHint().width(), base);

    // A model set later is picked up at the next size computation.
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("x")));
    combo.setModel(&model);
    const int small = combo.sizeHint().width();
    EXPECT_LT(small, base);
    model.appendRow(new QStandardItem(QStringLiteral("A much longer speed entry")));
    // Appending a row to the external model widens the box to the same width the long entry gave
    // before.
    EXPECT_EQ(combo.sizeHint().width(), wide);
}

TEST_F(HKComboBoxTest, PlaceholderWidensEmptyCombo)
{
    HKComboBox empty;
    const int bare = empty.sizeHint().width();
    HKComboBox fresh;
    fresh.setPlaceholderText(QStringLiteral("Choose a digest algorithm"));
    // Both boxes are empty; only the placeholder differs, and it alone adds more than 100 px.
    EXPECT_GT(fresh.sizeHint().width(), bare + 100);
}

TEST_F(HKComboBoxTest, FontChangeRecomputes)
{
    HKComboBox combo;
    combo.addItems({QStringLiteral("SHA256"), QStringLiteral("MD5")});
    const int before = combo.sizeHint().width();
    QFont bigger = combo.font();
    bigger.setPixelSize(40);
    combo.setFont(bigger);
    EXPECT_GT(combo.sizeHint().width(), before);
}

TEST_F(HKComboBoxTest, PopupIsAtLeastAsWideAsWidestRow)
{
    HKComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.show();
    EXPECT_GE(combo.popupWidth(), combo.sizeHint().width());

    combo.showPopup();
    QWidget* container = combo.view()->window();
    EXPECT_GE(container->width(), combo.popupWidth());
    // Both the popup window and the view's minimum width reach popupWidth, so neither is laid out
    // narrower.
    EXPECT_GE(combo.view()->minimumWidth(), combo.popupWidth());
    combo.hidePopup();

    // A popup that the combo box already makes wider (a wide combo box) is not narrowed.
    HKComboBox wide;
    wide.addItems({QStringLiteral("a"), QStringLiteral("b")});
    wide.setFixedWidth(400);
    wide.show();
    wide.showPopup();
    // popupWidth stays at the content width here; it is the 400 px combo box itself that makes the
    // popup wider.
    EXPECT_LT(wide.popupWidth(), 400);
    EXPECT_GE(wide.view()->window()->width(), 400);
    wide.hidePopup();
}

// A plain TEST without the fixture, so the default style applies instead of the application
// appearance.
TEST(HKComboBoxPopup, ScrollBarExtentAddedWithMoreItemsThanVisible)
{
    // Plain style: the popup-content width decides here (long rows, narrow combo font).
    HKComboBox combo;
    combo.setMaxVisibleItems(2);
    // A 30-point view font against the smaller combo font makes the popup rows wider than the box,
    // as asserted below.
    combo.view()->setFont(QFont(combo.font().family(), 30));
    combo.addItems({QStringLiteral("long row number one"), QStringLiteral("long row number two")});
    (void)combo.sizeHint();
    const int two = combo.popupWidth();
    ASSERT_GT(two, combo.sizeHint().width());
    combo.addItem(QStringLiteral("x"));
    (void)combo.sizeHint();
    const int extent = combo.view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo.view());
    // Three rows against a limit of two: the popup gains exactly one scroll bar extent over the
    // two-row width.
    EXPECT_EQ(combo.popupWidth(), two + extent);
}

// Renders one popup row with the delegate and tells whether the check mark is there.
bool rowHasCheck(HKComboBox& combo, int row, QStyle::State state = QStyle::State_Enabled)
{
    // The black background means any light pixel (gray above 200) inside the check rectangle can
    // only come from a painted mark.
    QImage image(200, 30, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(combo.view());
    option.rect = QRect(0, 0, 200, 30);
    // The given state replaces the one from initFrom. By default the row is therefore neither
    // selected nor hovered, and the mark depends only on which row is current.
    option.state = state;
    option.font = combo.font();
    option.fontMetrics = QFontMetrics(option.font);
    combo.itemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
    painter.end();
    // The same checkRect the delegate uses, at the option's font height, bounds the scanned
    // pixels.
    const QRect check = ComboBoxSelectionDelegate::checkRect(option.rect, option.fontMetrics.height());
    for (int y = check.top(); y <= check.bottom(); ++y)
        for (int x = check.left(); x <= check.right(); ++x)
            if (qGray(image.pixel(x, y)) > 200)
                return true;
    return false;
}

TEST_F(HKComboBoxTest, CheckMarksOnlyTheCurrentRow)
{
    HKComboBox combo;
    combo.addItems({QStringLiteral("0.5x"), QStringLiteral("1x"), QStringLiteral("2x")});
    combo.setCurrentIndex(1);
    EXPECT_FALSE(rowHasCheck(combo, 0));
    EXPECT_TRUE(rowHasCheck(combo, 1));
    EXPECT_FALSE(rowHasCheck(combo, 2));
    combo.setCurrentIndex(2);
    EXPECT_FALSE(rowHasCheck(combo, 1));
    EXPECT_TRUE(rowHasCheck(combo, 2));

}

// A row is widened by what painting takes from its left for the check mark: 22 px up to a
// 14 px high font, more for taller fonts, so the text is never cut short.
TEST(ComboBoxSelectionDelegate, RowWidthMakesRoomForTheCheckMark)
{
    HKComboBox combo;
    combo.addItem(QStringLiteral("0.25x"));
    const QModelIndex index = combo.model()->index(0, 0);
    for (const int pixels : {8, 10, 16, 24}) {
        QStyleOptionViewItem option;
        option.font = combo.font();
        option.font.setPixelSize(pixels);
        option.fontMetrics = QFontMetrics(option.font);
        const int height = option.fontMetrics.height();
        const int inset = ComboBoxSelectionDelegate::textInset(height);
        // At every font size tried, the text inset is the check mark's width plus 10 px.
        EXPECT_EQ(inset, ComboBoxSelectionDelegate::checkRect(QRect(0, 0, 100, 30), height).width() + 10);
        const int plain = QStyledItemDelegate().sizeHint(option, index).width();
        // The delegate adds the larger of kExtraWidth and the inset to the standard row width.
        EXPECT_EQ(combo.itemDelegate()->sizeHint(option, index).width(),
                  plain + std::max(ComboBoxSelectionDelegate::kExtraWidth, inset))
            << pixels;
    }
}

// Under the style sheet (16 px text, padded rows) the open popup leaves every row room for its
// whole text beside the check mark.
TEST_F(HKComboBoxTest, PopupRowsKeepTheirWholeText)
{
    HKComboBox combo;
    combo.addItems({QStringLiteral("0.25x"), QStringLiteral("0.5x"), QStringLiteral("1x"), QStringLiteral("2x")});
    combo.setCurrentIndex(2);
    combo.show();
    combo.showPopup();
    // Processing events lets the popup lay out its rows before their rectangles are measured.
    QApplication::processEvents();
    QAbstractItemView* view = combo.view();
    for (int row = 0; row < combo.count(); ++row) {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.font = view->font();
        option.fontMetrics = QFontMetrics(option.font);
        const QModelIndex index = combo.model()->index(row, 0);
        const int text = QStyledItemDelegate().sizeHint(option, index).width();
        // What is left of the row after the inset must still hold the standard text width of that
        // row.
        EXPECT_GE(view->visualRect(index).width() - ComboBoxSelectionDelegate::textInset(option.fontMetrics.height()), text)
            << combo.itemText(row).toStdString();
    }
    combo.hidePopup();
}

TEST(ComboBoxSelectionDelegate, CheckRectTable)
{
    struct Case
    {
        QRect row;
        int fontHeight;
        QRect expected;
    };
    // Left is the row's left plus 4, and top is the row's vertical centre minus half the side. In
    // the 30 px row at y 0 the centre is 14, so a 17 px mark starts at 6. In the 25 px row at y 30
    // the centre is 42, so a 12 px mark starts at 36.
    for (const Case& c : {Case{{0, 0, 200, 30}, 19, {4, 14 - 8, 17, 17}}, Case{{10, 30, 100, 25}, 8, {14, 42 - 6, 12, 12}},
                          Case{{0, 0, 50, 26}, 15, {4, 12 - 6, 13, 13}}})
        EXPECT_EQ(ComboBoxSelectionDelegate::checkRect(c.row, c.fontHeight), c.expected) << c.fontHeight;
}

TEST_F(HKComboBoxTest, CurrentIndexChangeRepaintsOpenPopup)
{
    HKComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.show();
    combo.showPopup();
    ASSERT_TRUE(combo.view()->isVisible());
    int paints = 0;
    struct PaintCounter : QObject
    {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            // Returning false lets each paint event go on to the viewport.
            return false;
        }
    } counter(&paints);
    // The popup's pending paints are flushed before the filter is installed, so they are not
    // counted.
    QApplication::processEvents();
    combo.view()->viewport()->installEventFilter(&counter);
    paints = 0;
    combo.setCurrentIndex(1);
    QApplication::processEvents();
    // Changing the current index must repaint the open popup so that the check mark moves.
    EXPECT_GE(paints, 1);
    combo.hidePopup();
}

} // namespace
