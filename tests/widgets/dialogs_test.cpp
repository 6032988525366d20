/*
 * Exercises the dialog widgets: InnerProgressDialog's switch between a busy sweep and a percent
 * readout, BaseDialog's frameless title bar, content holder, closing and placement, and
 * InnerWindow's title and close button. Most tests call setters and then read back text, flags,
 * children found by object name or type, and signal counts from QSignalSpy. One test installs the
 * style sheet through appearance::apply and calls appearance::restore only after its dialog has
 * been destroyed.
 */
#include "appearance.h"

#include "widgets/basedialog.h"
#include "widgets/innerprogressdialog.h"
#include "widgets/innerwindow.h"
#include "widgets/labelheader.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(InnerProgressDialog, ShowsBusyOrPercent)
{
    InnerProgressDialog dialog;
    // A new dialog has empty status text, a maximum of 100 and no sweep.
    EXPECT_EQ(dialog.statusText(), QString());
    EXPECT_EQ(dialog.progressMax(), 100);
    EXPECT_FALSE(dialog.isBusy());

    // A fresh dialog counts in percent at once.
    dialog.setProgress(30);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Progress - 30%"));

    // Maximum 0: busy, and progress values leave the sweep alone.
    dialog.setProgressMax(0);
    EXPECT_TRUE(dialog.isBusy());
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Processing"));
    dialog.setProgress(37);
    EXPECT_TRUE(dialog.isBusy());
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Processing"));

    // A maximum ends the sweep.
    dialog.setProgressMax(200);
    EXPECT_FALSE(dialog.isBusy());
    // 50 of a 200 maximum reads back as 50 and shows 25%.
    dialog.setProgress(50);
    EXPECT_EQ(dialog.progress(), 50);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Progress - 25%"));
}

TEST(InnerProgressDialog, PercentOfLargeByteCountsDoesNotOverflow)
{
    InnerProgressDialog dialog;
    // A 2 GB file: value x 100 exceeds 32 bits from 21,474,837 bytes on.
    dialog.setProgressMax(2'000'000'000);
    dialog.setProgress(1'500'000'000);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Progress - 75%"));
    // 21,474,837 x 100 = 2,147,483,700, just over 2,147,483,647. The percent is 21,474,837 /
    // 20,000,000 = 1.07, truncated to 1.
    dialog.setProgress(21'474'837);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Progress - 1%"));
    dialog.setProgress(2'000'000'000);
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Progress - 100%"));

    struct Case
    {
        qint64 value, maximum, percent;
    };
    // percent truncates (1 of 3 gives 33), handles a full signed 32-bit maximum, and returns 0 for
    // a maximum of 0.
    for (const Case& c : {Case{0, 100, 0}, Case{99, 100, 99}, Case{1, 3, 33}, Case{2'147'483'647, 2'147'483'647, 100},
                          Case{22'000'000, 44'000'000, 50}, Case{5, 0, 0}})
        EXPECT_EQ(InnerProgressDialog::percent(c.value, c.maximum), c.percent) << c.value << "/" << c.maximum;
}

TEST(InnerProgressDialog, NotifiesChanges)
{
    InnerProgressDialog dialog;
    QSignalSpy progress(&dialog, &InnerProgressDialog::progressChanged);
    QSignalSpy maximum(&dialog, &InnerProgressDialog::progressMaxChanged);
    dialog.setProgressMax(10);
    dialog.setProgress(4);
    // Setting the same progress a second time emits no further progressChanged, so each signal
    // marks a real change.
    dialog.setProgress(4);
    EXPECT_EQ(maximum.count(), 1);
    EXPECT_EQ(progress.count(), 1);
}

TEST(BaseDialog, BuildsTitleBarAndContent)
{
    BaseDialog dialog;
    // A fresh BaseDialog is frameless, application modal and not resizable. The title is copied
    // into both windowTitle and the LabelHeader named title.
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dialog.isResizable());
    dialog.setTitle(QStringLiteral("Exporting"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Exporting"));
    auto* title = dialog.findChild<LabelHeader*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Exporting"));
    // contentLayout stays null until setLayout is called. setLayout then installs the layout on
    // the child named content, so widgets added to it become children of content rather than of
    // the dialog.
    EXPECT_EQ(dialog.contentLayout(), nullptr);

    auto* layout = new QVBoxLayout;
    auto* text = new QTextEdit;
    layout->addWidget(text);
    dialog.setLayout(layout);
    EXPECT_EQ(dialog.contentLayout(), layout);
    EXPECT_EQ(text->parentWidget(), dialog.content());
    EXPECT_EQ(dialog.content()->objectName(), QStringLiteral("content"));
    // Hit testing: no border, no caption, anywhere.
    dialog.resize(300, 200);
    for (const QPointF p : {QPointF(1, 1), QPointF(150, 5), QPointF(299, 199), QPointF(150, 100)})
        EXPECT_EQ(dialog.hitTest(p), CSDHelper::HitClient);
}

TEST(BaseDialog, ClosabilityAndEscape)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    BaseDialog dialog(&parent);
    // The only QToolButton found is the close button. Clicking it rejects the dialog.
    auto* close = dialog.findChild<QToolButton*>();
    ASSERT_NE(close, nullptr);
    dialog.show();
    EXPECT_TRUE(close->isVisible());
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    close->click();
    EXPECT_EQ(rejected.count(), 1);

    // With closable off, the button is hidden on the next show, yet Escape still rejects and
    // raises the count to 2.
    dialog.setClosable(false);
    EXPECT_FALSE(dialog.closable());
    dialog.show();
    EXPECT_FALSE(close->isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 2);
}

TEST(BaseDialog, OpensCentredOverParentWindow)
{
    QWidget parent;
    // The odd sizes 801 x 601 and the extra 151 x 77 exercise integer halving. The parent's centre
    // is its global origin plus (400, 300), and the dialog's top-left is that point minus half the
    // dialog's own size.
    parent.setGeometry(100, 80, 801, 601);
    parent.show();
    QWidget inner(&parent);
    BaseDialog dialog(&inner); // the parent's window counts, not the inner widget
    dialog.content()->setMinimumSize(200, 100);
    for (const QSize extra : {QSize(0, 0), QSize(151, 77)}) {
        dialog.content()->setMinimumSize(QSize(200, 100) + extra);
        dialog.show();
        const QPoint centre = parent.mapToGlobal(QPoint(0, 0)) + QPoint(parent.width() / 2, parent.height() / 2);
        EXPECT_EQ(dialog.pos(), centre - QPoint(dialog.width() / 2, dialog.height() / 2)) << extra.width();
        EXPECT_GE(dialog.width(), 200 + extra.width());
        dialog.hide();
    }
}

TEST(BaseDialog, TitleBarKeepsItsHeightUnderTheStyleSheet)
{
    // apply must return a non-empty style sheet. The inner scope destroys the dialog before
    // restore runs.
    ASSERT_FALSE(appearance::apply().isEmpty());
    {
        InnerProgressDialog dialog;
        dialog.setTitle(QStringLiteral("Indexing Media"));
        dialog.setProgressMax(0);
        dialog.show();
        auto* titleBar = dialog.findChild<QWidget*>(QStringLiteral("titleBar"));
        ASSERT_NE(titleBar, nullptr);
        // Under the style sheet the title bar stays 32 high, the content starts right below it at
        // y 32, and the dialog is 400 wide.
        EXPECT_EQ(titleBar->height(), 32);
        EXPECT_EQ(dialog.width(), 400);
        EXPECT_GT(dialog.content()->height(), 0);
        EXPECT_EQ(dialog.content()->y(), 32);
    }
    appearance::restore();
}

TEST(InnerWindow, TitleAndCloseButton)
{
    InnerWindow window;
    // The title is set to an unchanged value the second time, so titleChanged fires only once.
    QSignalSpy title(&window, &InnerWindow::titleChanged);
    window.setTitle(QStringLiteral("Summary"));
    window.setTitle(QStringLiteral("Summary"));
    EXPECT_EQ(title.count(), 1);
    auto* label = window.findChild<LabelHeader*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Summary"));
    // The header carries the style class title through its class property.
    EXPECT_EQ(label->property("class").toStringList(), QStringList{QStringLiteral("title")});
    ASSERT_NE(window.contentLayout(), nullptr);
    EXPECT_EQ(window.contentLayout()->contentsMargins(), QMargins(0, 0, 0, 0));

    window.show();
    auto* close = window.findChild<QToolButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    // A click fires closeTrigerred. Hiding the button with setHasCloseButton emits
    // hasCloseButtonChanged once, and turning it back on shows the button again.
    QSignalSpy closed(&window, &InnerWindow::closeTrigerred);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    QSignalSpy has(&window, &InnerWindow::hasCloseButtonChanged);
    window.setHasCloseButton(false);
    EXPECT_EQ(has.count(), 1);
    EXPECT_FALSE(close->isVisible());
    window.setHasCloseButton(true);
    EXPECT_TRUE(close->isVisible());
}

} // namespace
