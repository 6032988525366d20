/*
 * Checks the client-side frame helper in two ways: first the static hit test and resize arithmetic
 * against tables of points and drags, then a shown FramedWindow whose caption, buttons and borders
 * are driven by synthetic mouse events sent to its QWindow. Each FrameTest builds a fresh 900 x
 * 500 window at (200, 150), so the border bands, corners and drag deltas below are worked against
 * that size. Drags press, move and release through the window handle, and most then process
 * pending events before reading geometry or state.
 */
#include "framedwindow.h"
#include "shownwidget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using Hit = CSDHelper::HitCode;

TEST(CSDHelper, BorderHitTestTable)
{
    const QSizeF size(800, 600);
    struct Case
    {
        QPointF p;
        bool resizable, maximized;
        Hit expected;
    };
    // With the 800 x 600 size the border band is 6 units wide: 5.9 is still inside it and 6 is
    // client. On the far side x must exceed 794, so 794.5 hits the right band and 794 does not,
    // while y 595 already lies in the bottom band. A corner needs both bands at once, and
    // maximised or non-resizable windows turn every point into client.
    const Case cases[] = {
        {{0, 0}, true, false, CSDHelper::HitTopLeft},
        {{5.9, 5.9}, true, false, CSDHelper::HitTopLeft},
        {{6, 6}, true, false, CSDHelper::HitClient},
        {{799, 0}, true, false, CSDHelper::HitTopRight},
        {{794.5, 3}, true, false, CSDHelper::HitTopRight},
        {{794, 3}, true, false, CSDHelper::HitTop}, // x > w - 6 is strict
        {{0, 599}, true, false, CSDHelper::HitBottomLeft},
        {{799, 599}, true, false, CSDHelper::HitBottomRight},
        {{400, 2}, true, false, CSDHelper::HitTop},
        {{400, 595}, true, false, CSDHelper::HitBottom},
        {{2, 300}, true, false, CSDHelper::HitLeft},
        {{797, 300}, true, false, CSDHelper::HitRight},
        {{400, 300}, true, false, CSDHelper::HitClient},
        {{0, 0}, true, true, CSDHelper::HitClient}, // maximised: no border
        {{799, 300}, false, false, CSDHelper::HitClient}, // not resizable
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSDHelper::borderHitTest(c.p, size, c.resizable, c.maximized), c.expected)
            << c.p.x() << "," << c.p.y() << " resizable " << c.resizable << " maximized " << c.maximized;
}

TEST(CSDHelper, EdgesAndResizedGeometryTable)
{
    // Border codes give the one or two sides they touch, and caption and close codes give an empty
    // edge set.
    EXPECT_EQ(CSDHelper::edgesOf(CSDHelper::HitTopLeft), Qt::TopEdge | Qt::LeftEdge);
    EXPECT_EQ(CSDHelper::edgesOf(CSDHelper::HitBottomRight), Qt::BottomEdge | Qt::RightEdge);
    EXPECT_EQ(CSDHelper::edgesOf(CSDHelper::HitRight), Qt::RightEdge);
    EXPECT_EQ(CSDHelper::edgesOf(CSDHelper::HitCaption), Qt::Edges());
    EXPECT_EQ(CSDHelper::edgesOf(CSDHelper::HitClose), Qt::Edges());

    const QRect start(100, 100, 400, 300);
    const QSize minimum(200, 150), maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    struct Case
    {
        Qt::Edges edges;
        QPoint delta;
        QRect expected;
    };
    // Start is 400 x 300 at (100, 100), right edge x 499. A left drag of 50 gives x 150 and width
    // 350, keeping 499. The bottom-right drag of -300 would give 100 x 0 and is clamped to the 200
    // x 150 minimum. A left drag of 300 would leave width 100, so width becomes 200 and x becomes
    // 300 to hold 499. In the top-right case width grows to 410, height -100 clamps to 150, and y
    // becomes 100 + 300 - 150 = 250.
    const Case cases[] = {
        {Qt::RightEdge, {50, 20}, {100, 100, 450, 300}},
        {Qt::BottomEdge, {50, 20}, {100, 100, 400, 320}},
        {Qt::LeftEdge, {50, 20}, {150, 100, 350, 300}},
        {Qt::TopEdge, {-10, -30}, {100, 70, 400, 330}},
        {Qt::TopEdge | Qt::LeftEdge, {-10, -30}, {90, 70, 410, 330}},
        {Qt::BottomEdge | Qt::RightEdge, {-300, -300}, {100, 100, 200, 150}}, // held at the minimum
        {Qt::LeftEdge, {300, 0}, {300, 100, 200, 300}}, // the right edge stays put
        {Qt::TopEdge | Qt::RightEdge, {10, 400}, {100, 250, 410, 150}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSDHelper::resizedGeometry(start, c.edges, c.delta, minimum, maximum), c.expected)
            << int(c.edges) << " " << c.delta.x() << "," << c.delta.y();
    // The maximum clamps too: a width of 400 + 500 = 900 is cut to 600.
    EXPECT_EQ(CSDHelper::resizedGeometry(start, Qt::RightEdge, {500, 0}, minimum, QSize(600, 600)).width(), 600);
}

// Each test gets a newly constructed FramedWindow that is shown and exposed before the body runs,
// so its window handle and mapped coordinates are valid.
struct FrameTest : ::testing::Test
{
    void SetUp() override
    {
        window.setGeometry(200, 150, 900, 500);
        ASSERT_TRUE(testsupport::showExposed(window));
    }
    // Maps a child's centre into window coordinates, the space that both hitTest and the synthetic
    // mouse events use.
    QPoint centreOf(QWidget* w) const { return w->mapTo(&window, w->rect().center()); }

    FramedWindow window;
};

TEST_F(FrameTest, HitTestFindsCaptionButtonsAndControls)
{
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    struct Case
    {
        const char* what;
        QPoint p;
        Hit expected;
    };
    // y 22 lies below the 6-unit top band but inside the caption row. emptyX is 20 past the search
    // box's right edge, an empty stretch of the caption.
    const int captionY = 22;
    const int emptyX = window.search->mapTo(&window, QPoint(0, 0)).x() + window.search->width() + 20;
    // Labels in the caption count as caption, while interactive children such as the tab bar and
    // line edit stay client. The border wins over the caption at y 2. x 898 is past 900 - 6 on the
    // right, and (1, 499) lies in both the left and bottom bands.
    const Case cases[] = {
        {"empty caption", {emptyX, captionY}, CSDHelper::HitCaption},
        {"caption label", centreOf(window.titleLabel), CSDHelper::HitCaption},
        {"tab bar", centreOf(window.tabs), CSDHelper::HitClient},
        {"line edit", centreOf(window.search), CSDHelper::HitClient},
        {"reduce", centreOf(window.reduceButton), CSDHelper::HitMinButton},
        {"maximise", centreOf(window.maximizeButton), CSDHelper::HitMaxButton},
        {"close", centreOf(window.closeButton), CSDHelper::HitClose},
        {"body", centreOf(window.body), CSDHelper::HitClient},
        {"top border over caption", {emptyX, 2}, CSDHelper::HitTop},
        {"right border", {898, 300}, CSDHelper::HitRight},
        {"bottom-left corner", {1, 499}, CSDHelper::HitBottomLeft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window.hitTest(c.p), c.expected) << c.what;

    // Without a title bar, the same empty caption point becomes plain client area.
    window.setTitleBar(nullptr);
    EXPECT_EQ(window.hitTest(QPointF(emptyX, captionY)), CSDHelper::HitClient);
}

TEST_F(FrameTest, CaptionDragMovesWindowByHandWhenTheSystemCannot)
{
    // 30 past the search box at y 20 is an empty caption spot, so the press starts a window move
    // rather than reaching a widget.
    const QPoint grab(window.search->mapTo(&window, QPoint(0, 0)).x() + window.search->width() + 30, 20);
    const QPoint before = window.pos();
    QWindow* handle = window.windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    // The pointer's global target is recorded before the window moves, so the release can be
    // mapped back into the window's new coordinates.
    const QPoint pointer = window.mapToGlobal(grab + QPoint(60, 35));
    QTest::mouseMove(handle, grab + QPoint(60, 35));
    // Events carry window coordinates: the pointer stays where it is while the window moves.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, window.mapFromGlobal(pointer));
    QApplication::processEvents();
    // The window follows the full (60, 35) drag and keeps its 900 x 500 size, so a caption drag
    // moves without resizing.
    EXPECT_EQ(window.pos(), before + QPoint(60, 35));
    EXPECT_EQ(window.size(), QSize(900, 500));
}

TEST_F(FrameTest, BorderDragResizesWindowByHand)
{
    QWindow* handle = window.windowHandle();
    const QRect before = window.geometry();
    // Bottom-right corner: grows by the drag.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(898, 498));
    QTest::mouseMove(handle, QPoint(938, 518));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(938, 518));
    QApplication::processEvents();
    // A bottom-right drag leaves the origin alone, so the release can reuse window coordinates;
    // the size becomes 900 + 40 by 500 + 20.
    EXPECT_EQ(window.geometry(), QRect(before.topLeft(), QSize(940, 520)));
    // Left edge: the right edge stays.
    const QRect wide = window.geometry();
    // A left-edge drag of 100 moves the origin, so the release point is re-mapped from the global
    // pointer; width drops by 100 while right() stays unchanged.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 250));
    const QPoint pointer = window.mapToGlobal(QPoint(102, 250));
    QTest::mouseMove(handle, QPoint(102, 250));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, window.mapFromGlobal(pointer));
    QApplication::processEvents();
    EXPECT_EQ(window.geometry().right(), wide.right());
    EXPECT_EQ(window.geometry().width(), wide.width() - 100);
}

TEST_F(FrameTest, PressOnCaptionDoesNotReachWidgetsButButtonsStillClick)
{
    // Both clicks land inside the caption row, yet the button's clicked signal and the tab bar's
    // currentChanged signal each fire once.
    QSignalSpy reduce(window.reduceButton, &QPushButton::clicked);
    QSignalSpy tab(window.tabs, &QTabBar::currentChanged);
    QWindow* handle = window.windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, {}, centreOf(window.reduceButton));
    EXPECT_EQ(reduce.count(), 1);
    const QRect second = window.tabs->tabRect(1);
    QTest::mouseClick(handle, Qt::LeftButton, {}, window.tabs->mapTo(&window, second.center()));
    EXPECT_EQ(tab.count(), 1);
}

TEST_F(FrameTest, MaximiseButtonFollowsWindowState)
{
    EXPECT_FALSE(window.maximizeButton->isChecked());
    // The qualified calls pick CSDHelper's showMaximized and showNormal rather than QWidget's.
    window.CSDHelper::showMaximized();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(window.maximizeButton->isChecked());
    window.CSDHelper::showNormal();
    EXPECT_FALSE(window.maximizeButton->isChecked());
    // Through any other path, too: full screen counts as maximised.
    window.setWindowState(Qt::WindowFullScreen);
    EXPECT_TRUE(window.maximizeButton->isChecked());
    window.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(window.maximizeButton->isChecked());
    // Clicking the button maximises and restores.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window.maximizeButton));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(window.maximizeButton->isChecked());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window.maximizeButton));
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(window.maximizeButton->isChecked());
}

TEST_F(FrameTest, DoubleClickOnCaptionMaximisesAndRestores)
{
    const QPoint caption = centreOf(window.titleLabel);
    // A double click on the caption label toggles the maximised state. The label's centre is
    // recomputed for the second click because the window's size has changed.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, caption);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(window.maximizeButton->isChecked());
    // A maximised window has no resize border.
    EXPECT_NE(window.hitTest(QPointF(1, 1)), CSDHelper::HitTopLeft);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window.titleLabel));
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(window.maximizeButton->isChecked());
    // Once restored, (1, 1) is back in the top-left corner band.
    EXPECT_EQ(window.hitTest(QPointF(1, 1)), CSDHelper::HitTopLeft);
}

TEST_F(FrameTest, CloseButtonClosesOnce)
{
    // closeEvents counts close events on the window: one click yields exactly one, and the window
    // ends up hidden.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window.closeButton));
    QApplication::processEvents();
    EXPECT_EQ(window.closeEvents, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(FrameTest, BorderShowsResizeCursor)
{
    QWindow* handle = window.windowHandle();
    // Moves with no button pressed update the cursor. x 897 is in the right band, (2, 2) is the
    // top-left corner, and (450, 250) is client.
    QTest::mouseMove(handle, QPoint(897, 250));
    EXPECT_EQ(window.cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(handle, QPoint(2, 2));
    EXPECT_EQ(window.cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(handle, QPoint(450, 250));
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
