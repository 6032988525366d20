/*
 * Tests the UI builder record, which holds outer, layout and widget pointers and builds widget
 * trees through add, hbox, vbox and vlayout, each taking a setup callback. Callbacks run after the
 * new widget is parented and inserted, so they can see and change its place in the outer layout.
 * Each test reads the finished tree back: parents, item order, stretch, margins and spacing. A
 * record with null pointers makes parentless widgets that the caller must own, and a record for a
 * stacked widget returns page indices from add.
 */
#include "widgets/labelheader.h"
#include "widgets/ui.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

bool hasZeroMargins(const QLayout* layout)
{
    return layout->contentsMargins() == QMargins(0, 0, 0, 0);
}

TEST(UI, BuildsNestedTreeInCallOrder)
{
    QWidget root;
    // A record that holds only its widget, with no outer layout and no layout.
    UI<QWidget> record{nullptr, nullptr, &root};
    QLabel* header = nullptr;
    QPushButton* button = nullptr;
    QWidget* row = nullptr;
    // vlayout installs a vertical layout on root and returns it; the callback's record has that
    // layout as its layout.
    QVBoxLayout* column = record.vlayout([&](UI<QWidget>& ui) {
        EXPECT_EQ(ui.outer, nullptr);
        EXPECT_EQ(ui.widget, &root);
        // Extra arguments after the setup go to the widget's constructor, here the header text.
        header = ui.add<LabelHeader>(
            [&](UI<LabelHeader>& h) {
                // The callback runs after parenting and insertion.
                EXPECT_EQ(h.widget->parentWidget(), &root);
                EXPECT_EQ(h.outer, ui.layout);
                EXPECT_GE(h.outer->indexOf(h.widget), 0);
                EXPECT_EQ(h.layout, nullptr);
            },
            QStringLiteral("Source"));
        // hbox makes a child widget with a horizontal layout and adds it to the outer layout.
        row = ui.hbox([&](UI<QWidget>& r) {
            EXPECT_EQ(r.outer, ui.layout);
            button = r.add<QPushButton>({});
            r.layout->addStretch(1);
            // Setting the stretch from inside the callback works because the row is already in its
            // outer layout.
            r.outer->setStretchFactor(r.widget, 1);
        });
        ui.add<QLabel>({});
    });

    ASSERT_EQ(root.layout(), column);
    EXPECT_TRUE(hasZeroMargins(column));
    EXPECT_EQ(header->text(), QStringLiteral("Source"));
    ASSERT_EQ(column->count(), 3);
    EXPECT_EQ(column->itemAt(0)->widget(), header);
    EXPECT_EQ(column->itemAt(1)->widget(), row);
    // Only the node whose callback changed it has stretch 1.
    EXPECT_EQ(column->stretch(0), 0);
    EXPECT_EQ(column->stretch(1), 1);
    EXPECT_EQ(column->stretch(2), 0);
    auto* rowLayout = qobject_cast<QHBoxLayout*>(row->layout());
    ASSERT_NE(rowLayout, nullptr);
    EXPECT_TRUE(hasZeroMargins(rowLayout));
    QWidget plain;
    // The layout created on plain belongs to plain and serves only to read the style's default
    // spacing.
    EXPECT_EQ(rowLayout->spacing(), (new QHBoxLayout(&plain))->spacing()); // the style's default
    EXPECT_EQ(rowLayout->itemAt(0)->widget(), button);
    EXPECT_EQ(button->parentWidget(), row);
    EXPECT_EQ(rowLayout->itemAt(0)->alignment(), Qt::Alignment());
}

TEST(UI, LeafAndRootRecordsParentWithoutLayout)
{
    QWidget parent;
    UI<QWidget> leaf{nullptr, nullptr, &parent};
    // A record with no layout only parents the child and never creates a layout on the parent.
    auto* child = leaf.add<QLabel>({});
    EXPECT_EQ(child->parentWidget(), &parent);
    EXPECT_EQ(parent.layout(), nullptr);

    // An all-null root record: parentless widgets, inserted nowhere, containers still laid out.
    UI<QWidget> none;
    // Nothing else owns a parentless widget, so unique_ptr frees it.
    std::unique_ptr<QLabel> orphan(none.add<QLabel>({}));
    EXPECT_EQ(orphan->parentWidget(), nullptr);
    bool ran = false;
    std::unique_ptr<QWidget> column(none.vbox([&](UI<QWidget>& ui) {
        ran = true;
        EXPECT_EQ(ui.outer, nullptr);
    }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(column->parentWidget(), nullptr);
    ASSERT_NE(qobject_cast<QVBoxLayout*>(column->layout()), nullptr);
    EXPECT_TRUE(hasZeroMargins(column->layout()));
    std::unique_ptr<QWidget> row(none.hbox({}));
    ASSERT_NE(qobject_cast<QHBoxLayout*>(row->layout()), nullptr);
    EXPECT_TRUE(hasZeroMargins(row->layout()));
}

TEST(UI, StackedWidgetPagesReturnConsecutiveIndices)
{
    QStackedWidget stack;
    UI<QStackedWidget> record{nullptr, nullptr, &stack};
    QWidget* seenParent = nullptr;
    // On a stacked widget, add returns the index of the new page instead of the widget.
    const int first = record.add<QWidget>([&](UI<QWidget>& page) {
        seenParent = page.widget->parentWidget();
        EXPECT_EQ(page.outer, nullptr);
    });
    const int second = record.add<QLabel>({});
    const int third = record.add<LabelHeader>({}, QStringLiteral("Page"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 2);
    EXPECT_EQ(seenParent, &stack);
    EXPECT_EQ(stack.count(), 3);
    // The constructor argument reached the third page.
    EXPECT_EQ(qobject_cast<LabelHeader*>(stack.widget(2))->text(), QStringLiteral("Page"));
}

// A setup may be a plain function.
void fixedSeparatorSize(UI<QLabel>& ui)
{
    // Fixes a 1 x 14 size, which the test reads back after the add.
    ui.widget->setFixedSize(1, 14);
}

TEST(UI, SetupMayBeAPlainFunction)
{
    QWidget root;
    UI<QWidget> record{nullptr, nullptr, &root};
    QLabel* label = nullptr;
    // A plain function takes the place of a lambda as the setup.
    record.vlayout([&](UI<QWidget>& ui) { label = ui.add<QLabel>(fixedSeparatorSize); });
    EXPECT_EQ(label->size(), QSize(1, 14));
}

} // namespace
