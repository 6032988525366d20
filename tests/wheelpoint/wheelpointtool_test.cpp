// The wheel markers: their geometry, and the tool driven with synthetic mouse events and a
// known view-to-picture transform, as the view drives it.
#include "../view/paintrecorder.h"
#include "view/renderer.h"
#include "view/renderer_p.h"
#include "wheelpoint/wheelmarkergeometry.h"
#include "wheelpoint/wheelpointtool.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace wheelpointtooltest {

using viewtest::PaintRecorder;

::testing::AssertionResult near(QPointF a, QPointF b, double tolerance = 1e-9)
{
    // Compares each axis on its own against the tolerance, so it checks a square around b rather
    // than a distance; a difference equal to the tolerance still passes.
    if (std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance)
        return ::testing::AssertionSuccess();
    // The message carries both points, so a failed expectation shows where the geometry actually
    // landed.
    return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ") vs (" << b.x() << ", " << b.y() << ")";
}

// Every part scales linearly with the marker size. For size 3 around (100, 50) the ticks run from
// 24 to 18 off the centre (8 and 6 times the size), the circle is 42 across (14 times), the label
// sits at the centre plus (27, 3), that is (9 times size, size), giving (127, 53), the hit box
// side is 48 (16 times) and the font is 12 pixels (4 times).
TEST(WheelMarkerGeometry, PartsAroundTheCentre)
{
    const struct {
        float size;
        int pixelSize;
        double tickOuter, tickInner, diameter;
        QPointF label;
        double hitSide;
    } cases[] = {
        {3.0f, 12, 24, 18, 42, {127, 53}, 48},
        {0.5f, 2, 4, 3, 7, {104.5, 50.5}, 8},
        {1.0f, 4, 8, 6, 14, {109, 51}, 16},
        {15.0f, 60, 120, 90, 210, {235, 65}, 240},
        {0.1f, 1, 0.8, 0.6, 1.4, {100.9, 50.1}, 1.6}, // no font below one pixel
    };
    const QPointF c(100, 50);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.size);
        const WheelMarkerGeometry g = wheelMarkerGeometry(c, k.size);
        EXPECT_EQ(g.fontPixelSize, k.pixelSize);
        // The size is a float and 0.1f is not exactly 0.1, so lengths such as 1.4 only match
        // within this tolerance.
        const double eps = 1e-5;
        // Ticks come in a fixed order (left, right, top, bottom), each running from its outer end
        // p1 to its inner end p2; the drawing test below relies on this order.
        EXPECT_TRUE(near(g.ticks[0].p1(), c - QPointF(k.tickOuter, 0), eps));
        EXPECT_TRUE(near(g.ticks[0].p2(), c - QPointF(k.tickInner, 0), eps));
        EXPECT_TRUE(near(g.ticks[1].p1(), c + QPointF(k.tickOuter, 0), eps));
        EXPECT_TRUE(near(g.ticks[1].p2(), c + QPointF(k.tickInner, 0), eps));
        EXPECT_TRUE(near(g.ticks[2].p1(), c - QPointF(0, k.tickOuter), eps));
        EXPECT_TRUE(near(g.ticks[2].p2(), c - QPointF(0, k.tickInner), eps));
        EXPECT_TRUE(near(g.ticks[3].p1(), c + QPointF(0, k.tickOuter), eps));
        EXPECT_TRUE(near(g.ticks[3].p2(), c + QPointF(0, k.tickInner), eps));
        EXPECT_NEAR(g.circle.width(), k.diameter, eps);
        EXPECT_NEAR(g.circle.height(), k.diameter, eps);
        EXPECT_TRUE(near(g.circle.center(), c, eps));
        EXPECT_TRUE(near(g.labelOrigin, k.label, eps));
        EXPECT_NEAR(g.hitBox.width(), k.hitSide, eps);
        EXPECT_TRUE(near(g.hitBox.center(), c, eps));
    }
}

TEST(WheelMarkerGeometry, DamagedSizesGiveAUsableFont)
{
    // Zero, negative, NaN, infinite and huge sizes must all still give a font of at least one
    // pixel.
    for (float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f})
        EXPECT_GE(wheelMarkerGeometry({0, 0}, size).fontPixelSize, 1) << size;
    // A huge size is capped at a 1000 pixel font rather than following four times the size.
    EXPECT_EQ(wheelMarkerGeometry({0, 0}, 1e30f).fontPixelSize, 1000);
}

// For size 3 the box is 48 wide, so around (100, 50) it spans 76 to 124 in x and 26 to 74 in y.
// Its corners count as hits; 124.01 or 25.99 do not.
TEST(WheelMarkerGeometry, HitBoxIncludesItsEdges)
{
    const QPointF c(100, 50);
    const struct {
        QPointF p;
        bool hit;
    } cases[] = {
        {{100, 50}, true},  {{124, 74}, true},   {{76, 26}, true},   {{124, 26}, true},
        {{124.01, 50}, false}, {{100, 25.99}, false}, {{75.9, 74}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(wheelMarkerHit(c, 3.0f, k.p), k.hit) << k.p.x() << "," << k.p.y();
    // A NaN size hits nothing, not even the centre itself.
    EXPECT_FALSE(wheelMarkerHit(c, std::numeric_limits<float>::quiet_NaN(), c));
}

// A view that counts the repaints the tool asks for.
class FakeRenderer : public Renderer
{
public:
    FakeRenderer()
        : Renderer(std::make_unique<RendererPrivate>())
    {
    }
    // Counts each repaint the tool requests through its view, so tests compare renders before and
    // after a call.
    void updateView() override { ++renders; }
    int renders = 0;
};

class WheelPointToolTest : public ::testing::Test
{
protected:
    // The tool is attached to the view before any event: cursor() reads the cursor from the view,
    // and repaint requests land in FakeRenderer::renders.
    void SetUp() override { view.setInteractiveTool(&tool); }

    // Picture pixels are view coordinates less (10, 20), halved.
    static QTransform viewToImage() { return QTransform(0.5, 0, 0, 0.5, -5, -10); }
    // For example, view (110, 100) maps to picture (50, 40), and picture (60, 40) maps back to
    // view (130, 100).
    static QPointF toImage(QPointF view) { return viewToImage().map(view); }

    // Paints the tool into a recorder the size of the view, 400 by 300. Painting is also where the
    // tool reconciles its view points with its picture points, so tests call it to advance that
    // sync.
    std::unique_ptr<PaintRecorder> paint(const QTransform& t = viewToImage())
    {
        auto recorder = std::make_unique<PaintRecorder>(QSize(400, 300));
        QPainter painter(recorder.get());
        tool.paint(&painter, t);
        return recorder;
    }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Local, scene and global positions are all p, so whichever one the tool reads, it gets
        // the view point.
        QMouseEvent e(type, p, p, p, button, buttons, Qt::NoModifier);
        switch (type) {
        case QEvent::MouseButtonPress: tool.mousePressEvent(&e); break;
        case QEvent::MouseButtonRelease: tool.mouseReleaseEvent(&e); break;
        // Any other type, MouseMove included, goes to mouseMoveEvent.
        default: tool.mouseMoveEvent(&e); break;
        }
    }
    void press(QPointF p) { mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    // By default a move holds the left button, which makes it a drag step; hover tests pass
    // Qt::NoButton.
    void move(QPointF p, Qt::MouseButtons held = Qt::LeftButton) { mouse(QEvent::MouseMove, p, Qt::NoButton, held); }
    void release(QPointF p) { mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    // A marker placed by the toolbox at a picture point and shown.
    void place(WheelPointTool::Wheel wheel, QPointF image)
    {
        // The picture point is set before the flag. The paint that follows lets the tool derive
        // the marker's view point, which presses and hit tests need.
        if (wheel == WheelPointTool::Front) {
            tool.setImageFrontPoint(image);
            tool.setFrontPointSet(true);
        } else {
            tool.setImageRearPoint(image);
            tool.setRearPointSet(true);
        }
        paint();
    }
    // The tool sets its cursor on the view it is attached to, so the cursor is read from there.
    Qt::CursorShape cursor() const { return view.cursor().shape(); }

    FakeRenderer view;
    WheelPointTool tool;
};

// A fresh tool has no point set, so its first paint records no lines and no text.
TEST_F(WheelPointToolTest, StartsIdleWithRedFrontAndWhiteRear)
{
    EXPECT_EQ(tool.frontColor(), QColor(255, 0, 0));
    EXPECT_EQ(tool.rearColor(), QColor(255, 255, 255));
    EXPECT_EQ(tool.markerSize(), 3.0f);
    EXPECT_FALSE(tool.frontPointSet());
    EXPECT_FALSE(tool.rearPointSet());
    EXPECT_FALSE(tool.isPicking());
    const auto r = paint();
    EXPECT_TRUE(r->lines.empty());
    EXPECT_TRUE(r->texts.empty());
}

TEST_F(WheelPointToolTest, MarkersAreDrawnWhereTheirPicturePointsShow)
{
    place(WheelPointTool::Front, {50, 40}); // view (110, 100)
    place(WheelPointTool::Rear, {10, 40});  // view (30, 100)
    const auto r = paint();
    ASSERT_EQ(r->texts.size(), 2u);
    EXPECT_EQ(r->texts[0].text, QStringLiteral("F"));
    // The label origin is the centre plus (27, 3) at size 3, so (110 + 27, 100 + 3).
    EXPECT_TRUE(near(r->texts[0].origin, {137, 103}));
    EXPECT_EQ(r->texts[1].text, QStringLiteral("R"));
    EXPECT_TRUE(near(r->texts[1].origin, {57, 103}));
    // Four ticks per marker, from the outer end inward.
    std::vector<QLineF> ticks;
    // Zero-length lines are dropped, so only real ticks are counted.
    for (const QLineF& l : r->lines)
        if (l.length() > 0)
            ticks.push_back(l);
    ASSERT_EQ(ticks.size(), 8u);
    // The first tick is the front marker's left one, from 110 − 24 to 110 − 18 at y 100. The
    // fourth is its bottom one, from y 124 up to y 118. The front marker is drawn before the rear.
    EXPECT_EQ(ticks[0], QLineF(86, 100, 92, 100));
    EXPECT_EQ(ticks[3], QLineF(110, 124, 110, 118));
    int circles = 0;
    // Only ellipses 42 across (14 × 3) at one of the two centres count; any other ellipses in the
    // recording are ignored.
    for (const QRectF& e : r->ellipses)
        if (std::abs(e.width() - 42) < 1e-9 && (near(e.center(), {110, 100}) || near(e.center(), {30, 100})))
            ++circles;
    EXPECT_EQ(circles, 2);

    // At size 0.5 the circle is 7 across (14 × 0.5), and the new size shows at the next paint.
    tool.setMarkerSize(0.5f);
    const auto small = paint();
    bool found = false;
    for (const QRectF& e : small->ellipses)
        found = found || (std::abs(e.width() - 7) < 1e-9 && near(e.center(), {110, 100}));
    EXPECT_TRUE(found);
}

TEST_F(WheelPointToolTest, MarkersAreTranslucentInTheirColours)
{
    // Centres on pixel centres, so the ticks cover whole pixels.
    place(WheelPointTool::Front, toImage({110.5, 100.5}));
    place(WheelPointTool::Rear, toImage({230.5, 100.5}));
    QImage image(400, 300, QImage::Format_ARGB32);
    // On a black background a translucent colour shows as scaled channels: 204 is 255 × 0.8, so
    // red and white become (204, 0, 0) and (204, 204, 204), within 2 for antialiasing.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        tool.paint(&painter, viewToImage());
    }
    const auto close = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
    };
    // The left tick of each marker, 20 pixels off its centre.
    EXPECT_TRUE(close(image.pixelColor(90, 100), QColor(204, 0, 0))) << image.pixelColor(90, 100).name().toStdString();
    EXPECT_TRUE(close(image.pixelColor(210, 100), QColor(204, 204, 204))) << image.pixelColor(210, 100).name().toStdString();
    // Inside the circle, between the ticks and the centre: not filled.
    EXPECT_EQ(image.pixelColor(100, 95), QColor(Qt::black));
}

TEST_F(WheelPointToolTest, APickSetsTheViewPointAtOnceAndThePicturePointAtTheNextPaint)
{
    QSignalSpy visual(&tool, &WheelPointTool::visualRearPointChanged);
    QSignalSpy set(&tool, &WheelPointTool::rearPointSetChanged);
    QSignalSpy image(&tool, &WheelPointTool::imageRearPointChanged);
    // While picking the rear, the next left press anywhere becomes that marker's point, not only a
    // press on an existing marker.
    tool.setPicking(WheelPointTool::Rear);
    move({5, 5}, Qt::NoButton);
    EXPECT_EQ(cursor(), Qt::CrossCursor);
    // Left of and above the picture: kept as the pixel it maps to, negative as it is.
    const QPointF p(4, 7);
    press(p);
    EXPECT_FALSE(tool.isPicking());
    // The press at once sets the view point, raises the set flag and ends picking. The picture
    // point waits for paint, where the transform is known.
    EXPECT_EQ(tool.visualRearPoint(), p);
    EXPECT_TRUE(tool.rearPointSet());
    EXPECT_EQ(visual.count(), 1);
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(image.count(), 0);
    EXPECT_FALSE(tool.frontPointSet());

    const int rendersBefore = view.renders;
    paint();
    ASSERT_EQ(image.count(), 1);
    EXPECT_TRUE(near(image[0][0].toPointF(), toImage(p)));
    // (4, 7) maps to (4 × 0.5 − 5, 7 × 0.5 − 10) = (−3, −6.5), and is kept outside the picture
    // rather than clamped.
    EXPECT_TRUE(near(tool.imageRearPoint(), QPointF(-3, -6.5)));
    // Changing the picture point inside paint requests exactly one more repaint.
    EXPECT_EQ(view.renders, rendersBefore + 1);
    // The second paint brings the view point back from the picture point.
    paint();
    EXPECT_EQ(visual.count(), 2);
    EXPECT_TRUE(near(tool.visualRearPoint(), p));
    // By the third paint both points agree, so nothing more is emitted.
    paint();
    EXPECT_EQ(visual.count(), 2);
    EXPECT_EQ(image.count(), 1);
}

TEST_F(WheelPointToolTest, ADragStepCostsTwoPaints)
{
    place(WheelPointTool::Front, {50, 40}); // view (110, 100)
    QSignalSpy image(&tool, &WheelPointTool::imageFrontPointChanged);
    QSignalSpy visual(&tool, &WheelPointTool::visualFrontPointChanged);
    // (112, 101) falls in the front hit box (86 to 134, 76 to 124), two pixels right of and one
    // below the centre.
    press({112, 101});
    EXPECT_TRUE(tool.isDragging());
    EXPECT_EQ(cursor(), Qt::ClosedHandCursor);
    // Moving the mouse by (20, 20) moves the marker by the same amount, keeping the grab offset,
    // so the centre goes from (110, 100) to (130, 120).
    move({132, 121});
    EXPECT_TRUE(near(tool.visualFrontPoint(), {130, 120}));
    EXPECT_EQ(visual.count(), 1);
    const int rendersBefore = view.renders;
    paint();
    ASSERT_EQ(image.count(), 1);
    // (130, 120) maps to (130 × 0.5 − 5, 120 × 0.5 − 10) = (60, 50).
    EXPECT_TRUE(near(tool.imageFrontPoint(), {60, 50}));
    EXPECT_EQ(view.renders, rendersBefore + 1);
    // This second paint of the step derives the view point back from the new picture point and
    // emits once more.
    paint();
    EXPECT_EQ(visual.count(), 2);
    EXPECT_TRUE(near(tool.visualFrontPoint(), {130, 120}));
    release({132, 121});
    EXPECT_FALSE(tool.isDragging());
    EXPECT_EQ(cursor(), Qt::ArrowCursor);
}

TEST_F(WheelPointToolTest, TheFrontMarkerWinsWhereTheHitBoxesOverlap)
{
    place(WheelPointTool::Front, {50, 40}); // view (110, 100)
    place(WheelPointTool::Rear, {60, 40});  // view (130, 100): the boxes overlap from 106 to 134
    // x = 125 lies in both boxes, and the front marker takes the press. Moving down 10 view pixels
    // moves it down 5 picture pixels.
    press({125, 100});
    move({125, 110});
    paint();
    EXPECT_TRUE(near(tool.imageFrontPoint(), {50, 45}));
    EXPECT_TRUE(near(tool.imageRearPoint(), {60, 40}));
    release({125, 110});
    // Outside the front box, inside the rear one.
    press({150, 100});
    move({150, 90});
    paint();
    EXPECT_TRUE(near(tool.imageRearPoint(), {60, 35}));
}

TEST_F(WheelPointToolTest, OnlyALeftPressAloneActs)
{
    place(WheelPointTool::Front, {50, 40});
    tool.setPicking(WheelPointTool::Rear);
    // Neither a right press nor a left press with the right button also held picks a point.
    mouse(QEvent::MouseButtonPress, {20, 20}, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_TRUE(tool.isPicking());
    EXPECT_FALSE(tool.rearPointSet());
    tool.stopPicking();
    mouse(QEvent::MouseButtonPress, {110, 100}, Qt::RightButton, Qt::RightButton);
    // The same two presses on the front marker's centre do not grab it.
    mouse(QEvent::MouseButtonPress, {110, 100}, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(tool.isDragging());
    move({150, 150});
    paint();
    // The move after the ignored presses leaves the front marker where it was.
    EXPECT_TRUE(near(tool.imageFrontPoint(), {50, 40}));
}

TEST_F(WheelPointToolTest, HoverShowsWhatAPressWouldDo)
{
    place(WheelPointTool::Rear, {50, 40}); // view (110, 100)
    // (120, 110) is within 24 of the rear marker's centre (110, 100), so a press would grab it:
    // open hand.
    move({120, 110}, Qt::NoButton);
    EXPECT_EQ(cursor(), Qt::OpenHandCursor);
    move({200, 200}, Qt::NoButton);
    EXPECT_EQ(cursor(), Qt::ArrowCursor);
    tool.setPicking(WheelPointTool::Front);
    // While picking, the cross shows even over a marker, since a press would place the point
    // rather than drag it.
    move({120, 110}, Qt::NoButton);
    EXPECT_EQ(cursor(), Qt::CrossCursor);
    tool.stopPicking();
    // stopPicking resets the cursor at once, without waiting for a move.
    EXPECT_EQ(cursor(), Qt::ArrowCursor);
}

TEST_F(WheelPointToolTest, AResizeKeepsEachMarkerOnItsPixel)
{
    place(WheelPointTool::Front, {50, 40});
    // The rear point lies left of the picture and must survive the resize as it is.
    place(WheelPointTool::Rear, {-4, 70});
    QSignalSpy image(&tool, &WheelPointTool::imageFrontPointChanged);
    QResizeEvent resize(QSize(800, 600), QSize(400, 300));
    // After the resize, the next paint maps the picture points through the new transform and
    // leaves them unchanged. For example, (50, 40) goes to view ((50 + 2) × 4, (40 + 3) × 4) =
    // (208, 172).
    tool.resizeEvent(&resize);
    const QTransform bigger(0.25, 0, 0, 0.25, -2, -3);
    paint(bigger);
    EXPECT_TRUE(near(bigger.map(tool.visualFrontPoint()), {50, 40}));
    EXPECT_TRUE(near(bigger.map(tool.visualRearPoint()), {-4, 70}));
    EXPECT_EQ(image.count(), 0);
    EXPECT_EQ(tool.imageFrontPoint(), QPointF(50, 40));

    // The shown frame's size changes: the same, unless a drag is under way.
    tool.onContentSizeChanged();
    paint(viewToImage());
    EXPECT_TRUE(near(tool.visualFrontPoint(), {110, 100}));
    press({110, 100});
    // While the press holds the front marker, a content size change does not move it. Its view
    // point stays (110, 100), although the bigger transform would put it at (208, 172).
    tool.onContentSizeChanged();
    paint(bigger);
    EXPECT_TRUE(near(tool.visualFrontPoint(), {110, 100}));
}

TEST_F(WheelPointToolTest, AHiddenMarkerIsNeitherDrawnNorHitAndItsSyncWaits)
{
    place(WheelPointTool::Front, {50, 40});
    tool.setFrontPointSet(false);
    // A hidden marker's new picture point is not carried to its view point by paint.
    tool.setImageFrontPoint({20, 20});
    QSignalSpy visual(&tool, &WheelPointTool::visualFrontPointChanged);
    const auto r = paint();
    EXPECT_TRUE(r->texts.empty());
    EXPECT_EQ(visual.count(), 0);
    // The hidden marker's old spot is no longer hit.
    press({110, 100});
    EXPECT_FALSE(tool.isDragging());
    tool.setFrontPointSet(true);
    paint();
    EXPECT_EQ(visual.count(), 1);
    // Once shown, the next paint syncs (20, 20) to view ((20 + 5) × 2, (20 + 10) × 2) = (50, 60).
    EXPECT_TRUE(near(tool.visualFrontPoint(), {50, 60}));
}

TEST_F(WheelPointToolTest, HidingOrShowingAMarkerInPlaceAsksForARepaint)
{
    // The view repaints the tool's layer only when asked: a marker hidden where it stands (its
    // key point deleted from the toolbox) must not stay drawn until the mouse next moves.
    place(WheelPointTool::Front, {50, 40});
    place(WheelPointTool::Rear, {60, 40});
    int before = view.renders;
    // Each flip of a set flag costs exactly one repaint request.
    tool.setFrontPointSet(false);
    EXPECT_EQ(view.renders, before + 1);
    before = view.renders;
    tool.setRearPointSet(false);
    EXPECT_EQ(view.renders, before + 1);
    // Shown again at the point it kept: nothing else moves, so only the flag can ask.
    before = view.renders;
    // The picture point is unchanged, so this setter requests nothing, and the flag below accounts
    // for the single repaint.
    tool.setImageFrontPoint({50, 40});
    tool.setFrontPointSet(true);
    EXPECT_EQ(view.renders, before + 1);
    // No change, no repaint.
    before = view.renders;
    tool.setFrontPointSet(true);
    EXPECT_EQ(view.renders, before);
}

TEST_F(WheelPointToolTest, AMarkerHiddenMidDragDropsTheDrag)
{
    // A drag on one frame, the next frame (no key point) shown while the button is held: the
    // point where the drag ends belongs to no frame, and must not land on the key point that
    // shows the marker again at the point the tool kept.
    place(WheelPointTool::Front, {50, 40}); // view (110, 100)
    press({110, 100});
    ASSERT_TRUE(tool.isDragging());
    // Hiding the dragged marker ends the drag at once, so the move and release that follow find no
    // drag.
    tool.setFrontPointSet(false);
    EXPECT_FALSE(tool.isDragging());
    move({150, 150});
    release({150, 150});
    QSignalSpy image(&tool, &WheelPointTool::imageFrontPointChanged);
    tool.setImageFrontPoint({50, 40});
    tool.setFrontPointSet(true);
    paint();
    paint();
    // Even after two paints, the picture point is still the one the toolbox set; nothing from the
    // dropped drag lands.
    EXPECT_EQ(image.count(), 0);
    EXPECT_EQ(tool.imageFrontPoint(), QPointF(50, 40));
    EXPECT_TRUE(near(tool.visualFrontPoint(), {110, 100}));

    // The same when the frame changes between a drag step and the paint that would carry it.
    press({110, 100});
    move({130, 100});
    // The hide discards a drag step that paint has not yet carried to the picture.
    tool.setFrontPointSet(false);
    tool.setImageFrontPoint({50, 40});
    tool.setFrontPointSet(true);
    paint();
    EXPECT_EQ(image.count(), 0);
    EXPECT_TRUE(near(tool.visualFrontPoint(), {110, 100}));
    release({130, 100});
}

TEST_F(WheelPointToolTest, SettersSignalOnlyChangesAndRefuseWhatIsNotANumber)
{
    QSignalSpy image(&tool, &WheelPointTool::imageFrontPointChanged);
    QSignalSpy size(&tool, &WheelPointTool::markerSizeChanged);
    // The repeated value emits nothing, and the NaN and infinite coordinates are ignored, so (1,
    // 2) stays.
    tool.setImageFrontPoint({1, 2});
    tool.setImageFrontPoint({1, 2});
    tool.setImageFrontPoint({std::numeric_limits<double>::quiet_NaN(), 2});
    tool.setImageFrontPoint({1, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(image.count(), 1);
    EXPECT_EQ(tool.imageFrontPoint(), QPointF(1, 2));
    // 3.0 equals the starting size, so no signal is emitted.
    tool.setMarkerSize(3.0f);
    EXPECT_EQ(size.count(), 0);
    tool.setMarkerSize(std::numeric_limits<float>::quiet_NaN());
    tool.setMarkerSize(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(size.count(), 2);
}

TEST_F(WheelPointToolTest, WithoutAPictureAStalePointWaits)
{
    place(WheelPointTool::Front, {50, 40});
    tool.setImageFrontPoint({60, 40});
    // What the view hands over while it has no picture.
    paint(QTransform(0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(near(tool.visualFrontPoint(), {110, 100}));
    paint();
    // Through the real transform, (60, 40) becomes view ((60 + 5) × 2, (40 + 10) × 2) = (130,
    // 100).
    EXPECT_TRUE(near(tool.visualFrontPoint(), {130, 100}));
}

} // namespace wheelpointtooltest
