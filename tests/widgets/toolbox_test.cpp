/*
 * Tests the tool box panel and the overlay and event filter helpers used with it. The tool box
 * tests check label margins by row order, that the close button only emits a signal, and that the
 * scroll bar policy switches to as-needed one event-loop turn after showing. The pin tests check
 * the position table of pinnedPosition, then that pinToParent re-places a child when its parent is
 * resized or shown, and places a dialog in screen coordinates. The filter tests check that resize,
 * show and hide are reported and that a press elsewhere takes the focus without being consumed.
 */
#include "widgets/hzseparator.h"
#include "widgets/labelheader.h"
#include "widgets/pintoparent.h"
#include "widgets/resizespyeventfilter.h"
#include "widgets/toolbox.h"
#include "widgets/unfocuseventfilter.h"
#include "shownwidget.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Lifts protected accessors to public so the tests can reach the form, the footer separator and
// the scroll area.
class TestToolBox : public ToolBox
{
public:
    using ToolBox::contentForm;
    using ToolBox::footerSeparator;
    using ToolBox::scrollArea;
};

// Headers and row labels are both LabelHeader, so the list interleaves them in the form's item
// order.
QList<LabelHeader*> formLabels(QFormLayout* form)
{
    QList<LabelHeader*> labels;
    for (int i = 0; i < form->count(); ++i)
        if (auto* label = qobject_cast<LabelHeader*>(form->itemAt(i)->widget()))
            labels.append(label);
    return labels;
}

TEST(ToolBox, RowMarginsDependOnlyOnRowOrder)
{
    TestToolBox box;
    box.addHeader(QStringLiteral("Source"));
    box.addRow(QStringLiteral("Width"), new QLineEdit);
    box.addHeader(QStringLiteral("Analysis Mode"));
    // The second row passes a layout rather than a widget, covering the other addRow overload.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLineEdit);
    box.addRow(QStringLiteral("Height"), row);
    const QList<LabelHeader*> labels = formLabels(box.contentForm());
    ASSERT_EQ(labels.size(), 4);
    EXPECT_EQ(labels[0]->contentsMargins(), QMargins(0, 0, 0, 0)); // header
    EXPECT_EQ(labels[1]->contentsMargins(), QMargins(0, 0, 0, 8)); // first row
    EXPECT_EQ(labels[2]->contentsMargins(), QMargins(0, 0, 0, 0)); // header
    // Only the second row gets the top margin of 22, whatever precedes it; headers keep zero
    // margins.
    EXPECT_EQ(labels[3]->contentsMargins(), QMargins(0, 22, 0, 8)); // later row
    EXPECT_EQ(labels[1]->indent(), 0);
    // WrapAllRows puts each label above its field rather than beside it.
    EXPECT_EQ(box.contentForm()->rowWrapPolicy(), QFormLayout::WrapAllRows);
}

TEST(ToolBox, CloseButtonOnlyEmits)
{
    TestToolBox box;
    box.setTitle(QStringLiteral("Export Frame"));
    EXPECT_EQ(box.title(), QStringLiteral("Export Frame"));
    box.show();
    QSignalSpy closed(&box, &ToolBox::closeToolbox);
    // Takes the first QToolButton found, which the test expects to be the close button.
    auto* close = box.findChild<QToolButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->property("class").toStringList(), QStringList{QStringLiteral("toolboxCloseBtn")});
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    // Closing is left to whoever handles closeToolbox; the box itself stays visible.
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(box.footerSeparator()->isVisible());
    // isHidden is true only when a widget was hidden explicitly, so the box hides the separator
    // itself rather than merely not showing it.
    EXPECT_TRUE(box.footerSeparator()->isHidden());
}

TEST(ToolBox, ScrollBarOnlyWhenContentDoesNotFit)
{
    // Two rows fit in 500 px and thirty do not, so the scroll bar should appear only in the second
    // pass.
    for (const bool tall : {false, true}) {
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        auto* box = new TestToolBox;
        layout->addWidget(box);
        for (int i = 0; i < (tall ? 30 : 2); ++i)
            box->addRow(QStringLiteral("Row %1").arg(i), new QLineEdit);
        panel.resize(320, 500);
        panel.show();
        QScrollBar* bar = box->scrollArea()->verticalScrollBar();
        // Right after show the policy is still AlwaysOff.
        EXPECT_EQ(box->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // One event-loop turn later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->scrollArea()->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded; }, 5000));
        // One more turn so that the scroll bar's visibility follows the new policy.
        QApplication::processEvents();
        EXPECT_EQ(bar->isVisible(), tall) << tall;
        if (!tall) { // the scroll area is as tall as its content
            EXPECT_EQ(box->scrollArea()->sizeHint(), box->scrollArea()->widget()->sizeHint());
        }
    }
}

TEST(PinToParent, PositionTable)
{
    struct Case
    {
        int h, v;
        QPoint expected;
    };
    // Odd sizes test the rounding: (1001 - 400) / 2 = 300 and (600 - 151) / 2 = 224, while right
    // and bottom give 601 and 449. Both 0,0 and 3,7 yield the origin.
    const QSize parent(1001, 600), child(400, 151);
    for (const Case& c : {Case{PinHCenter, PinVCenter, {300, 224}}, Case{PinRight, PinBottom, {601, 449}},
                          Case{0, 0, {0, 0}}, Case{3, 7, {0, 0}}, Case{PinHCenter, PinBottom, {300, 449}}})
        EXPECT_EQ(pinnedPosition(parent, child, c.h, c.v), c.expected) << c.h << "," << c.v;
    // An overlay larger than its parent sticks out evenly.
    EXPECT_EQ(pinnedPosition(QSize(100, 100), QSize(301, 100), PinHCenter, PinVCenter), QPoint(-100, 0));
}

TEST(PinToParent, FollowsParentResizeAndShow)
{
    QWidget parent;
    parent.resize(800, 600);
    auto* overlay = new QWidget(&parent);
    overlay->resize(400, 100);
    // Placed at once: (800 - 400) / 2 = 200 and (600 - 100) / 2 = 250.
    pinToParent(overlay, PinHCenter, PinVCenter);
    EXPECT_EQ(overlay->pos(), QPoint(200, 250));
    parent.show();
    parent.resize(1000, 400);
    QApplication::processEvents();
    // After the resize to 1000 x 400: 600 / 2 = 300 and 300 / 2 = 150.
    EXPECT_EQ(overlay->pos(), QPoint(300, 150));
    parent.hide();
    // The overlay is moved while the parent is hidden; showing the parent puts it back at its
    // pinned place.
    overlay->move(0, 0);
    parent.show();
    EXPECT_EQ(overlay->pos(), QPoint(300, 150));

    auto* corner = new QWidget(&parent);
    corner->resize(50, 40);
    pinToParent(corner, PinRight, PinBottom);
    // 1000 - 50 = 950 and 400 - 40 = 360 against the parent's current size.
    EXPECT_EQ(corner->pos(), QPoint(950, 360));
}

// A dialog is a window of its own: it is placed in screen coordinates, over where the parent
// is on screen, and follows the parent there.
TEST(PinToParent, DialogIsPlacedOverTheParentOnScreen)
{
    QWidget window;
    window.setGeometry(300, 200, 800, 600);
    auto* parent = new QWidget(&window);
    parent->setGeometry(100, 50, 600, 500);
    // The test stops unless the window is shown and exposed.
    ASSERT_TRUE(testsupport::showExposed(window));
    auto* dialog = new QDialog(parent);
    dialog->resize(200, 100);
    pinToParent(dialog, PinHCenter, PinVCenter);
    ASSERT_TRUE(dialog->isWindow());
    // A function rather than a value, because the parent's size and the window's position change
    // later in the test.
    const auto expected = [parent, dialog] {
        return parent->mapToGlobal(QPoint((parent->width() - dialog->width()) / 2, (parent->height() - dialog->height()) / 2));
    };
    EXPECT_EQ(dialog->pos(), expected());
    // (600 - 200) / 2 = 200 and (500 - 100) / 2 = 200, so (200, 200) would be the parent-local
    // result.
    EXPECT_NE(dialog->pos(), QPoint(200, 200)); // not the parent-local position
    dialog->show();
    EXPECT_EQ(dialog->pos(), expected());

    // The new expected point maps (100, 100) to the screen.
    parent->resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(dialog->pos(), expected());

    // The parent's window moved while the dialog was hidden: showing it places it again.
    dialog->hide();
    window.move(500, 250);
    QApplication::processEvents();
    dialog->show();
    EXPECT_EQ(dialog->pos(), expected());
}

TEST(ResizeSpyEventFilter, ReportsWithoutConsuming)
{
    QWidget widget;
    ResizeSpyEventFilter spy;
    widget.installEventFilter(&spy);
    QSignalSpy resized(&spy, &ResizeSpyEventFilter::resized);
    QSignalSpy visible(&spy, &ResizeSpyEventFilter::visible);
    QSignalSpy hidden(&spy, &ResizeSpyEventFilter::hidden);
    widget.resize(120, 80);
    widget.show();
    widget.hide();
    ASSERT_FALSE(resized.isEmpty());
    // Only the last report is checked, which must carry the final size.
    EXPECT_EQ(resized.last().at(0).toSize(), QSize(120, 80));
    ASSERT_EQ(visible.count(), 1);
    // The show is reported once, with the size the widget has at that moment.
    EXPECT_EQ(visible.at(0).at(0).toSize(), QSize(120, 80));
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(widget.size(), QSize(120, 80)); // the widget still got its resize
}

TEST(UnfocusEventFilter, PressElsewhereTakesTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("Other"));
    layout->addWidget(edit);
    layout->addWidget(button);
    new UnfocusEventFilter(edit, edit);
    window.show();
    // The window must be active before setFocus can give the edit the focus.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));

    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // A press on the edit itself leaves its focus alone.
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus());

    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    // A press on another widget takes the focus away from the edit.
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(clicked.count(), 1); // the press was not consumed
}

} // namespace
