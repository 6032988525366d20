// The quadrilateral and measuring tools driven through the player video view.
#include "paintrecorder.h"
#include "tooltestsupport.h"
#include "view/measuretool.h"
#include "view/quadtool.h"

#include <QPainter>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using viewtest::near;
using viewtest::PaintRecorder;

// Picture points at pixel centres, all on screen at zoom 2 with the pan used below.
const QPointF corners[4] = {{20.5, 14.5}, {44.5, 12.5}, {42.5, 34.5}, {22.5, 36.5}};

// Uses the view, the tool installation, the mouse helpers, paint() and the picture-to-widget
// mappings inherited from ToolViewTest.
class QuadToolTest : public viewtest::ToolViewTest
{
protected:
    // Paints after every press and release because a moved point reaches the image quad only at a
    // paint (see the drag test below).
    void placeCorners()
    {
        for (const QPointF& c : corners) {
            press(widgetAt(c));
            paint();
            release(widgetAt(c));
            paint();
        }
    }
    // Paints the tool as the view does, into a recorder.
    std::unique_ptr<PaintRecorder> record(QuadTool& t)
    {
        auto recorder = std::make_unique<PaintRecorder>(view.size());
        QPainter painter(recorder.get());
        // Passes the view's current visual-to-image mapping, the same one the view paints with.
        t.paint(&painter, visualToImage());
        return recorder;
    }

    QuadTool tool;
};

TEST_F(QuadToolTest, PointsNameThePicturePixelsUnderThePointer)
{
    const struct {
        float zoom;
        QPointF pan;
    } views[] = {{1.0f, {0, 0}}, {2.0f, {5, -4}}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "zoom " << v.zoom);
        // A fresh tool for each view, so points from the first round do not already fill it.
        QuadTool quad;
        install(&quad);
        setView(v.zoom, v.pan);
        for (const QPointF& c : corners) {
            press(widgetAt(c));
            paint();
            release(widgetAt(c));
            paint();
        }
        const QPolygonF image = quad.imageQuad();
        ASSERT_EQ(image.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(near(image[i], corners[i], 1e-4)) << i;
            // What the view shows under the pointer is the pixel the tool names.
            EXPECT_EQ(pixelShownAt(widgetAt(corners[i])), QPoint(int(image[i].x()), int(image[i].y()))) << i;
        }
        // Uninstalled before the loop's local tool is destroyed, so the view keeps no pointer to
        // it.
        view.setInteractiveTool(nullptr);
    }
}

TEST_F(QuadToolTest, AFullQuadOnlyGrabsItsPoints)
{
    install(&tool);
    placeCorners();
    const QPolygonF before = tool.imageQuad();
    // A fifth press away from every handle changes nothing.
    press(widgetAt({32, 24}));
    EXPECT_EQ(tool.dragIndex(), -1);
    drag(widgetAt({33, 25}));
    paint();
    EXPECT_EQ(tool.imageQuad(), before);
    release(widgetAt({33, 25}));
    // A press on a handle grabs and drags that point.
    press(widgetAt(corners[2]) + QPointF(3, -3));
    EXPECT_EQ(tool.dragIndex(), 2);
    // The grabbed point moves to the pointer itself, not kept at the press offset.
    drag(widgetAt({40.5, 30.5})); // the point jumps to the pointer
    paint();
    release(widgetAt({40.5, 30.5}));
    EXPECT_EQ(tool.dragIndex(), -1);
    EXPECT_TRUE(near(tool.imageQuad()[2], {40.5, 30.5}, 1e-4));
    EXPECT_EQ(tool.imageQuad().size(), 4);
}

TEST_F(QuadToolTest, OverlappingHandlesGrabTheEarlierPoint)
{
    install(&tool);
    // The handles overlap, and (20.5, 20) falls within both of them.
    tool.setImageQuad(QPolygonF({{20, 20}, {21, 20}})); // five view pixels apart
    paint();
    press(widgetAt({20.5, 20}));
    EXPECT_EQ(tool.dragIndex(), 0);
    drag(widgetAt({30, 30}));
    release(widgetAt({30, 30}));
    paint();
    EXPECT_TRUE(near(tool.imageQuad()[0], {30, 30}, 1e-4));
    EXPECT_TRUE(near(tool.imageQuad()[1], {21, 20}, 1e-4));
}

TEST_F(QuadToolTest, ADragReachesTheImageAtOnePaintAndComesBackAtTheNext)
{
    install(&tool);
    placeCorners();
    // The image quad changes at the first paint after a drag; its visual form follows at the paint
    // after that.
    QSignalSpy image(&tool, &QuadTool::imageQuadChanged);
    QSignalSpy visual(&tool, &QuadTool::visualQuadChanged);
    press(widgetAt(corners[0]));
    drag(widgetAt({10, 10}));
    EXPECT_EQ(image.count(), 0);
    EXPECT_TRUE(near(tool.imageQuad()[0], corners[0], 1e-4)); // not yet
    const int visualBefore = visual.count();
    paint();
    ASSERT_EQ(image.count(), 1);
    // The first argument of the first emission is the new quad.
    EXPECT_TRUE(near(image.at(0).at(0).value<QPolygonF>()[0], {10, 10}, 1e-4));
    EXPECT_EQ(visual.count(), visualBefore);
    paint();
    EXPECT_EQ(visual.count(), visualBefore + 1);
    EXPECT_TRUE(near(tool.visualQuad()[0], visualAt({10, 10}), 1e-4));
    EXPECT_EQ(image.count(), 1);
}

TEST_F(QuadToolTest, PointsStayOnTheirPixelsThroughResizesAndNewPictureSizes)
{
    install(&tool);
    setView(1.5f, {-8, 6});
    placeCorners();
    // The new size changes the fit, yet each corner must still lie over the same picture pixel.
    view.resize(420, 260); // now fitted to the height
    paint();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(tool.visualQuad()[i], visualAt(corners[i]), 1e-4)) << i;
        EXPECT_EQ(pixelShownAt(widgetAt(corners[i])), QPoint(int(corners[i].x()), int(corners[i].y())))
            << i;
    }
    // A press on a handle's new place grabs it.
    press(widgetAt(corners[3]));
    EXPECT_EQ(tool.dragIndex(), 3);
    release(widgetAt(corners[3]));
    paint();

    // A picture of another size: the same picture coordinates, mapped anew.
    fake->publish(codedPicture(128, 96));
    paint();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(tool.visualQuad()[i], visualAt(corners[i]), 1e-4)) << i;
    EXPECT_TRUE(near(tool.imageQuad()[1], corners[1], 1e-4));
}

TEST_F(QuadToolTest, ThePathClosesOnlyOnceTheQuadIsFull)
{
    install(&tool);
    for (int i = 0; i < 3; ++i) {
        press(widgetAt(corners[i]));
        release(widgetAt(corners[i]));
        paint();
    }
    auto three = record(tool);
    ASSERT_EQ(three->polygons.size(), 1u);
    EXPECT_TRUE(three->polygons[0].open);
    EXPECT_EQ(three->polygons[0].points.size(), 3);
    // With three of four points placed, the path is open, with one 10 x 10 handle per point.
    EXPECT_EQ(three->rects.size(), 3u); // the handles, 10 x 10
    EXPECT_EQ(three->rects[0].size(), QSizeF(10, 10));
    EXPECT_TRUE(near(three->rects[0].center(), visualAt(corners[0]), 1e-4));

    press(widgetAt(corners[3]));
    release(widgetAt(corners[3]));
    paint();
    auto four = record(tool);
    ASSERT_EQ(four->polygons.size(), 1u);
    EXPECT_FALSE(four->polygons[0].open);
    // Turning closing off reopens even a full quad.
    tool.setClosePath(false);
    EXPECT_TRUE(record(tool)->polygons[0].open);
}

TEST_F(QuadToolTest, OnlyAPressWithTheLeftButtonAloneActs)
{
    install(&tool);
    const QPointF p = widgetAt(corners[0]);
    // A right press, a left press with right held, and a Control-left press each add nothing, so
    // the quad stays empty after the release and paint.
    mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier); // pans
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    paint();
    EXPECT_TRUE(tool.imageQuad().isEmpty());

    // A release of any button ends the drag.
    press(p);
    EXPECT_EQ(tool.dragIndex(), 0);
    // Releasing the right button while left is held still ends the drag, so the following drag
    // leaves the point in place.
    mouse(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::LeftButton);
    EXPECT_EQ(tool.dragIndex(), -1);
    drag(widgetAt({30, 30}));
    paint();
    EXPECT_TRUE(near(tool.imageQuad()[0], corners[0], 1e-4));
}

TEST_F(QuadToolTest, CursorsFollowWhatAPressWouldDo)
{
    install(&tool);
    QWidget* w = view.cursorWidget();
    hover(widgetAt({30, 30}));
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
    placeCorners();
    hover(widgetAt(corners[1]));
    EXPECT_EQ(w->cursor().shape(), Qt::OpenHandCursor);
    press(widgetAt(corners[1]));
    EXPECT_EQ(w->cursor().shape(), Qt::ClosedHandCursor);
    release(widgetAt(corners[1]));
    // After a release the tool unsets the cursor; WA_SetCursor false means the widget has no
    // cursor of its own.
    EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
    // With four points the tool is full, so a press here would do nothing and no cross is shown.
    hover(widgetAt({30, 30})); // full: no cross
    EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
    // At -1 the four points no longer fill the tool, so the cross comes back.
    tool.setMaxPoints(-1);
    hover(widgetAt({30, 30}));
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
}

TEST_F(QuadToolTest, TheHandleUnderTheMouseIsFilledWhite)
{
    install(&tool);
    placeCorners();
    // An offset of 4 is within the handle's half-width of 5.
    hover(widgetAt(corners[1]) + QPointF(4, 4));
    auto r = record(tool);
    ASSERT_EQ(r->rectBrushes.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r->rectBrushes[i], i == 1 ? QBrush(Qt::white) : QBrush(Qt::NoBrush)) << i;
    EXPECT_EQ(tool.color(), QColor(0xCE, 0xF5, 0x3A));
}

TEST_F(QuadToolTest, ARestoredQuadShowsOnAToolWithoutPoints)
{
    install(&tool);
    // Counts render requests to show that an unchanged quad asks for none.
    QSignalSpy renders(&tool, &InteractiveTool::requestRender);
    const QPolygonF stored({{4, 4}, {60, 4}, {60, 44}, {4, 44}});
    tool.setImageQuad(stored);
    EXPECT_EQ(renders.count(), 1);
    // The last point differs by 1e-11, too little to count as a change, so no second render is
    // requested.
    tool.setImageQuad(QPolygonF({{4, 4}, {60, 4}, {60, 44}, {4, 44.00000000001}})); // fuzzily equal
    EXPECT_EQ(renders.count(), 1);
    paint();
    ASSERT_EQ(tool.visualQuad().size(), 4);
    EXPECT_TRUE(near(tool.visualQuad()[2], visualAt({60, 44}), 1e-4));
    auto r = record(tool);
    ASSERT_EQ(r->polygons.size(), 1u);
    EXPECT_FALSE(r->polygons[0].open);
    EXPECT_EQ(r->rects.size(), 4u);
    EXPECT_EQ(tool.imageQuad(), stored);
}

TEST_F(QuadToolTest, PointsThatAreNotNumbersAreNotDrawn)
{
    install(&tool);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Points 1 and 3 are not finite. Every side (0-1, 1-2, 2-3, 3-0) touches one of them, so no
    // side is drawn and only the two finite points get handles.
    tool.setImageQuad(QPolygonF({{4, 4}, {nan, 4}, {60, 44}, {4, inf}}));
    paint();
    auto r = record(tool);
    EXPECT_TRUE(r->polygons.empty());
    EXPECT_TRUE(r->lines.empty()); // every side has an end that is not a number
    EXPECT_EQ(r->rects.size(), 2u);
    // Only point 3 is bad: sides 0-1 and 1-2 are drawn, while 2-3 and 3-0 are not.
    tool.setImageQuad(QPolygonF({{4, 4}, {30, 4}, {60, 44}, {nan, nan}}));
    paint();
    r = record(tool);
    EXPECT_EQ(r->lines.size(), 2u);
    EXPECT_EQ(r->rects.size(), 3u);
    // Presses and drags go on around them.
    press(widgetAt({30, 4}));
    EXPECT_EQ(tool.dragIndex(), 1);
    drag(widgetAt({31, 5}));
    release(widgetAt({31, 5}));
    paint();
    EXPECT_TRUE(near(tool.imageQuad()[1], {31, 5}, 1e-4));
}

class MeasureToolTest : public viewtest::ToolViewTest
{
protected:
    std::unique_ptr<PaintRecorder> record()
    {
        auto recorder = std::make_unique<PaintRecorder>(view.size());
        QPainter painter(recorder.get());
        tool.paint(&painter, visualToImage());
        return recorder;
    }
    MeasureTool tool;
};

TEST_F(MeasureToolTest, IsATwoPointOpenSegmentTheMetaObjectCanMake)
{
    EXPECT_EQ(tool.maxPoints(), 2);
    EXPECT_FALSE(tool.closePath());
    // newInstance needs an invokable constructor taking the QObject* argument and returns null
    // otherwise. The object has no parent, so the test deletes it.
    QObject* made = MeasureTool::staticMetaObject.newInstance(Q_ARG(QObject*, nullptr));
    ASSERT_NE(qobject_cast<MeasureTool*>(made), nullptr);
    delete made;
}

TEST_F(MeasureToolTest, LabelsTheSegmentWithItsLengthInPicturePixels)
{
    install(&tool);
    // Zoom 2 with a pan; the label must still give picture pixels.
    setView(2.0f, {100, 70}); // the length does not depend on the zoom
    for (const QPointF p : {QPointF(10, 10), QPointF(13, 14)}) {
        press(widgetAt(p));
        release(widgetAt(p));
        paint();
    }
    auto r = record();
    ASSERT_EQ(r->texts.size(), 1u);
    // From (10,10) to (13,14) the sides are 3 and 4, so the length is 5.
    EXPECT_EQ(r->texts[0].text, QStringLiteral("5 px"));
    // Along the segment, at its middle, reading left to right: dx = -3 < 0 turns it by 180.
    const QTransform& t = r->texts[0].transform;
    // The text's origin is at the midpoint of the two points on screen.
    EXPECT_TRUE(near(t.map(QPointF(0, 0)), (visualAt({10, 10}) + visualAt({13, 14})) / 2, 1e-4));
    // The angle of the transform's x axis: atan2(-4, -3) is about -126.87 degrees, and adding 180
    // gives about 53.13.
    EXPECT_NEAR(std::atan2(t.m12(), t.m11()) * 180 / M_PI, std::atan2(-4.0, -3.0) * 180 / M_PI + 180, 1e-6);
    // The text starts left of and above that midpoint.
    EXPECT_LT(r->texts[0].origin.x(), 0);
    EXPECT_LT(r->texts[0].origin.y(), 0);
    EXPECT_TRUE(r->polygons[0].open);
}

TEST_F(MeasureToolTest, NoLabelWithoutTwoRealPoints)
{
    install(&tool);
    press(widgetAt({10, 10}));
    release(widgetAt({10, 10}));
    // A single point gives no label.
    paint();
    EXPECT_TRUE(record()->texts.empty());
    tool.setImageQuad(QPolygonF({{10, 10}, {std::numeric_limits<double>::quiet_NaN(), 3}}));
    paint();
    EXPECT_TRUE(record()->texts.empty());
    // 6 squared plus 8 squared is 100, so the label reads "10 px".
    tool.setImageQuad(QPolygonF({{0, 0}, {6, 8}}));
    paint();
    auto r = record();
    ASSERT_EQ(r->texts.size(), 1u);
    EXPECT_EQ(r->texts[0].text, QStringLiteral("10 px"));
    tool.setImageQuad(QPolygonF({{0, 0}, {1, 1}}));
    paint();
    // A length that is not a whole number is written with QString::arg's default formatting of
    // sqrt(2).
    EXPECT_EQ(record()->texts.at(0).text, QStringLiteral("%1 px").arg(std::sqrt(2.0)));
}

} // namespace
