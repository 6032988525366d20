// The rectangle tool driven through the player video view.
#include "paintrecorder.h"
#include "tooltestsupport.h"
#include "view/rectangletool.h"

#include <QPainter>
#include <QSignalSpy>

#include <limits>
#include <memory>

namespace {

using viewtest::near;
using viewtest::PaintRecorder;

// Compares the two corners, each within 1e-4. A rectangle with negative width has its corners
// swapped, so it does not match its normalised twin.
bool nearRect(const QRectF& a, const QRectF& b)
{
    return near(a.topLeft(), b.topLeft(), 1e-4) && near(a.bottomRight(), b.bottomRight(), 1e-4);
}

class RectangleToolTest : public viewtest::ToolViewTest
{
protected:
    // Paints the tool onto a recorder the size of the view, mapped by visualToImage(). The
    // returned recorder lists every rectangle, brush and path drawn, which lets tests count
    // outlines and handles.
    std::unique_ptr<PaintRecorder> record()
    {
        auto recorder = std::make_unique<PaintRecorder>(view.size());
        QPainter painter(recorder.get());
        tool.paint(&painter, visualToImage());
        return recorder;
    }
    // A rectangle drawn by the user from one picture point to another.
    void draw(QPointF from, QPointF to) { dragFromTo(widgetAt(from), widgetAt(to)); }

    // Shared by the fixture's tests, each of which installs it itself before any input.
    RectangleTool tool;
};

// Worked case: anchor 0,0, pointer 50,90, ratio 16:9. The height follows the pointer (90), the
// width becomes 90*16/9 = 160, and the sign of dx is kept. A |dy| under 0.1, or a ratio with a
// zero side, returns the pointer unchanged.
TEST(RectangleToolConstrain, KeepsTheRatioOnThePointersSide)
{
    const struct {
        QPointF anchor, moving;
        QSize ratio;
        QPointF expected;
    } cases[] = {
        {{0, 0}, {50, 90}, {16, 9}, {160, 90}},
        {{0, 0}, {-50, 90}, {16, 9}, {-160, 90}},
        {{0, 0}, {50, -90}, {16, 9}, {160, -90}},
        {{0, 0}, {-50, -90}, {16, 9}, {-160, -90}},
        {{10, 20}, {0, 29}, {1, 1}, {1, 29}},
        {{10, 20}, {10, 29}, {1, 1}, {19, 29}},        // dx 0: the ratio's sign
        {{0, 0}, {50, 0.09}, {16, 9}, {50, 0.09}},     // |dy| < 0.1: the pointer
        {{0, 0}, {50, -0.099}, {16, 9}, {50, -0.099}},
        {{0, 0}, {50, 0.1}, {16, 9}, {16 * 0.1 / 9, 0.1}},
        {{0, 0}, {50, 90}, {0, 0}, {50, 90}},          // free
        {{0, 0}, {50, 90}, {16, 0}, {50, 90}},         // a zero side is free, never infinite
        {{0, 0}, {50, 90}, {0, 9}, {50, 90}},
    };
    // On failure, the message names the pointer and the ratio of the failing row.
    for (const auto& c : cases) {
        const QPointF got = RectangleTool::constrain(c.anchor, c.moving, c.ratio);
        EXPECT_TRUE(near(got, c.expected, 1e-9)) << c.moving.x() << "," << c.moving.y() << " ratio "
                                                 << c.ratio.width() << ":" << c.ratio.height();
    }
}

// The half-pixel points land inside pixels 20,14 and 44,36 at both zooms, so image coordinates are
// picture coordinates whatever the zoom and pan.
TEST_F(RectangleToolTest, TheRectangleNamesThePicturePixelsUnderThePointer)
{
    const struct {
        float zoom;
        QPointF pan;
    } views[] = {{1.0f, {0, 0}}, {2.0f, {5, -4}}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "zoom " << v.zoom);
        // A fresh tool for each view, so no rectangle carries over between iterations.
        RectangleTool rect;
        install(&rect);
        setView(v.zoom, v.pan);
        dragFromTo(widgetAt({20.5, 14.5}), widgetAt({44.5, 36.5}));
        EXPECT_TRUE(nearRect(rect.imageRect(), QRectF(QPointF(20.5, 14.5), QPointF(44.5, 36.5))));
        EXPECT_EQ(pixelShownAt(widgetAt({20.5, 14.5})), QPoint(20, 14));
        EXPECT_EQ(pixelShownAt(widgetAt({44.5, 36.5})), QPoint(44, 36));
        // Moved as a whole by three picture pixels right and two up.
        dragFromTo(widgetAt({30, 30}), widgetAt({33, 28}));
        // The old corners plus (3, -2): 20.5+3, 14.5-2 and 44.5+3, 36.5-2.
        EXPECT_TRUE(nearRect(rect.imageRect(), QRectF(QPointF(23.5, 12.5), QPointF(47.5, 34.5))));
        // Uninstalled before the loop-local tool goes out of scope at the end of the iteration.
        view.setInteractiveTool(nullptr);
    }
}

TEST_F(RectangleToolTest, ARectangleDrawnUpAndLeftIsKept)
{
    install(&tool);
    draw({40, 30}, {10, 5});
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(10, 5), QPointF(40, 30))));
    // The visual rectangle is checked only after a paint, which brings it up to date with the
    // image rectangle.
    paint();
    EXPECT_TRUE(nearRect(tool.visualRect(), QRectF(visualAt({10, 5}), visualAt({40, 30}))));
}

// The bottom-right handle of (10,10)-(30,20) is dragged to 5,4, so the visual width goes negative
// (x 10 to 5). The first paint normalises the image rectangle to (5,4)-(10,10) while the visual
// one stays reversed. Only the second paint flips the visual rectangle to positive.
TEST_F(RectangleToolTest, ACornerDraggedPastItsOppositeIsNormalisedImageFirst)
{
    install(&tool);
    draw({10, 10}, {30, 20});
    paint();
    press(widgetAt({30, 20}));           // the bottom-right handle
    drag(widgetAt({5, 4}));              // past the top-left corner
    EXPECT_LT(tool.visualRect().width(), 0);
    paint();
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(5, 4), QPointF(10, 10))));
    EXPECT_LT(tool.visualRect().width(), 0);
    paint();
    EXPECT_GT(tool.visualRect().width(), 0);
    EXPECT_GT(tool.visualRect().height(), 0);
    EXPECT_TRUE(nearRect(tool.visualRect(), QRectF(visualAt({5, 4}), visualAt({10, 10}))));
    release(widgetAt({5, 4}));
}

// A 20x10 rectangle already fits 2:1, so nothing moves. Under 1:1 it keeps its top-left and
// height, becoming 10x10. The top-left handle then anchors on 20,20: the pointer's y of 4 gives a
// height of 16, so the width is 16 and x is 20-16 = 4. The pointer's x of 17 is ignored.
TEST_F(RectangleToolTest, CornerHandlesResizeHeldToTheRatio)
{
    install(&tool);
    draw({10, 10}, {30, 20});
    paint();
    tool.setAspectRatio(QSize(2, 1));
    // The rectangle reshapes from its top-left at once: 20 wide for 10 high already.
    paint();
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(10, 10), QPointF(30, 20))));
    tool.setAspectRatio(QSize(1, 1));
    paint();
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(10, 10), QPointF(20, 20))));
    // The top-left handle: the height follows the pointer, the width the ratio.
    press(widgetAt({10, 10}));
    drag(widgetAt({17, 4}));
    paint();
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(4, 4), QPointF(20, 20))));
    release(widgetAt({17, 4}));
}

TEST_F(RectangleToolTest, ARatioSetRightAfterANewRectangleReshapesTheNewOne)
{
    // An editor restoring its crop writes the rectangle, then the ratio, before any paint.
    install(&tool);
    draw({10, 10}, {30, 20});
    paint();
    // At 2:1 the height of 30 is kept and the width becomes 60, so the right edge sits at 4+60 =
    // 64.
    tool.setImageRect(QRectF(4, 6, 40, 30));
    tool.setAspectRatio(QSize(2, 1));
    paint();
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(4, 6, 60, 30)));
    paint();
    EXPECT_TRUE(nearRect(tool.visualRect(), QRectF(visualAt({4, 6}), visualAt({64, 36}))));
}

// While resizable, five rectangles are painted. With resizing off, only the outline is left, and a
// press even inside the old rectangle starts a new one instead of moving it.
TEST_F(RectangleToolTest, NotResizableEveryPressStartsANewRectangleWithoutHandles)
{
    install(&tool);
    draw({10, 10}, {40, 30});
    paint();
    EXPECT_EQ(record()->rects.size(), 5u); // outline and four handles
    // The setter is spelled this way in the tool's interface.
    tool.setResizabe(false);
    paint();
    const auto r = record();
    EXPECT_EQ(r->rects.size(), 1u);
    draw({20, 20}, {50, 40}); // starts inside the old one
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(20, 20), QPointF(50, 40))));
}

// The press at 50,40 lies outside (10,10)-(30,20). It still emits visualRectChanged once with the
// same rectangle. After the drag and a paint, imageRectChanged fires once with the unchanged
// value.
TEST_F(RectangleToolTest, APressOutsideChangesNothingButStillSyncs)
{
    install(&tool);
    draw({10, 10}, {30, 20});
    paint();
    QSignalSpy visual(&tool, &RectangleTool::visualRectChanged);
    QSignalSpy image(&tool, &RectangleTool::imageRectChanged);
    const QRectF before = tool.visualRect();
    press(widgetAt({50, 40}));
    EXPECT_EQ(visual.count(), 1);
    EXPECT_EQ(tool.visualRect(), before);
    drag(widgetAt({55, 45}));
    paint();
    EXPECT_EQ(image.count(), 1); // written again, unchanged
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(10, 10), QPointF(30, 20))));
    release(widgetAt({55, 45}));
}

// The view is resized and a new picture size is published. In both cases the visual rectangle is
// recomputed from the image rectangle, so its handles are found at their new widget positions.
TEST_F(RectangleToolTest, TheRectangleStaysOnItsPixelsThroughResizesAndNewPictureSizes)
{
    install(&tool);
    setView(1.5f, {-8, 6});
    draw({20.5, 14.5}, {42.5, 34.5});
    view.resize(420, 260);
    paint();
    EXPECT_TRUE(nearRect(tool.visualRect(), QRectF(visualAt({20.5, 14.5}), visualAt({42.5, 34.5}))));
    EXPECT_EQ(pixelShownAt(widgetAt({42.5, 34.5})), QPoint(42, 34));
    // The bottom-right handle is grabbed at its new place.
    dragFromTo(widgetAt({42.5, 34.5}), widgetAt({40.5, 30.5}));
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(20.5, 14.5), QPointF(40.5, 30.5))));

    // A 128x96 picture replaces the old one. The rectangle's picture coordinates stay as they were
    // and only their mapping changes.
    fake->publish(codedPicture(128, 96));
    paint();
    EXPECT_TRUE(nearRect(tool.visualRect(), QRectF(visualAt({20.5, 14.5}), visualAt({40.5, 30.5}))));
}

// Zoomed out and panned, the rectangle covers little of the view. Every view corner must come out
// as half-transparent black (alpha about 128, red 0), while inside the rectangle nothing is drawn
// (alpha 0).
TEST_F(RectangleToolTest, DimsTheWholeViewOutsideTheRectangleWhenZoomedOutAndPanned)
{
    install(&tool);
    draw({20, 15}, {44, 35});
    setView(0.5f, {60, -50});
    paint();
    // The tool layer alone: dimmed is half-transparent black, the rectangle clear.
    const QImage layer = view.cursorWidget()->grab().toImage();
    for (const QPoint corner : {QPoint(1, 1), QPoint(318, 1), QPoint(1, 298), QPoint(318, 298)}) {
        const QColor c = layer.pixelColor(corner);
        EXPECT_NEAR(c.alpha(), 128, 2) << corner.x() << "," << corner.y();
        EXPECT_EQ(c.red(), 0);
    }
    const QPoint inside = widgetAt({32, 25}).toPoint();
    EXPECT_EQ(layer.pixelColor(inside).alpha(), 0);
}

// A right press, and a left press with the middle button also held, are both ignored, so no
// rectangle exists. In the second half, a right-button release ends the drag even though left is
// still held, so the later move to 40,30 changes nothing.
TEST_F(RectangleToolTest, OnlyAPressWithTheLeftButtonAloneActs)
{
    install(&tool);
    const QPointF p = widgetAt({10, 10});
    mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton);
    mouse(QEvent::MouseMove, widgetAt({30, 20}), Qt::NoButton, Qt::LeftButton | Qt::MiddleButton);
    paint();
    EXPECT_TRUE(tool.imageRect().isNull());
    EXPECT_TRUE(tool.visualRect().isNull());
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);

    // A release of any button ends the drag.
    press(p);
    drag(widgetAt({30, 20}));
    mouse(QEvent::MouseButtonRelease, widgetAt({30, 20}), Qt::RightButton, Qt::LeftButton);
    drag(widgetAt({40, 30}));
    paint();
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(10, 10), QPointF(30, 20))));
}

// Hover offsets of 2 or 3 units put the pointer just inside or just outside a corner. The first
// row shows that inside the rectangle, the hand cursor wins over a handle's inner half.
TEST_F(RectangleToolTest, CursorsShowWhatAPressWouldGrab)
{
    install(&tool);
    QWidget* w = view.cursorWidget();
    paint();
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor); // nothing yet
    draw({10, 10}, {40, 30});
    const struct {
        QPointF at; // visual, which is the view at zoom 1
        Qt::CursorShape shape;
    } hovers[] = {
        {visualAt({40, 10}) + QPointF(-2, 2), Qt::OpenHandCursor}, // inside wins over a handle's inner half
        {visualAt({40, 10}) + QPointF(3, -3), Qt::SizeBDiagCursor},
        {visualAt({10, 10}) + QPointF(-3, -3), Qt::SizeFDiagCursor},
        {visualAt({10, 30}) + QPointF(-3, 3), Qt::SizeBDiagCursor},
        {visualAt({40, 30}) + QPointF(3, 3), Qt::SizeFDiagCursor},
    };
    for (const auto& h : hovers) {
        hover(h.at);
        paint();
        EXPECT_EQ(w->cursor().shape(), h.shape) << h.at.x() << "," << h.at.y();
    }
    // The hovered handle (bottom-right, the last drawn) is filled white, the others not.
    const auto r = record();
    // Five brushes: the outline first, then the four handles, with the hovered bottom-right handle
    // drawn last.
    ASSERT_EQ(r->rectBrushes.size(), 5u);
    EXPECT_EQ(r->rectBrushes[0], QBrush(Qt::NoBrush)); // the outline
    EXPECT_EQ(r->rectBrushes[3], QBrush(Qt::NoBrush));
    EXPECT_EQ(r->rectBrushes[4], QBrush(Qt::white));
    hover(visualAt({55, 40}));
    paint();
    // Hovering outside at 55,40 unsets the cursor instead of choosing a shape.
    EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
    press(visualAt({40, 30}));
    EXPECT_EQ(w->cursor().shape(), Qt::SizeFDiagCursor);
    release(visualAt({40, 30}));
    press(visualAt({25, 20}));
    EXPECT_EQ(w->cursor().shape(), Qt::ClosedHandCursor);
    release(visualAt({25, 20}));
}

// For each NaN or infinite rectangle, nothing is painted. The rectangle is then pressed, dragged
// and painted again before the next row.
TEST_F(RectangleToolTest, RectanglesThatAreNotNumbersAreNotDrawn)
{
    install(&tool);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const QRectF& bad : {QRectF(nan, 0, 10, 10), QRectF(0, 0, inf, 10), QRectF(-inf, 0, inf, inf)}) {
        tool.setImageRect(bad);
        paint();
        const auto r = record();
        EXPECT_TRUE(r->rects.empty());
        EXPECT_TRUE(r->paths.empty());
        press(widgetAt({20, 20}));
        drag(widgetAt({21, 21}));
        release(widgetAt({21, 21}));
        paint();
    }
    // A press draws a new rectangle in place of one that is not a number.
    tool.setImageRect(QRectF(nan, nan, nan, nan));
    paint();
    draw({10, 10}, {30, 20});
    EXPECT_TRUE(nearRect(tool.imageRect(), QRectF(QPointF(10, 10), QPointF(30, 20))));
}

} // namespace
