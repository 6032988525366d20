// The rotation tool driven through the player video view.
#include "paintrecorder.h"
#include "tooltestsupport.h"
#include "view/rotatetool.h"

#include <QPainter>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using viewtest::near;
using viewtest::PaintRecorder;

class RotateToolTest : public viewtest::ToolViewTest
{
protected:
    // Paints with an identity transform, so recorded coordinates are in the given size's own
    // units. The centre, for example, is width/2.
    std::unique_ptr<PaintRecorder> record(QSize size)
    {
        auto recorder = std::make_unique<PaintRecorder>(size);
        QPainter painter(recorder.get());
        tool.paint(&painter, QTransform());
        return recorder;
    }
    // Where the view shows a visual point.
    QPointF onView(QPointF visual) const { return visualToWidget().map(visual); }

    RotateTool tool;
};

// With the view at 320 wide, the handle at angle 0 sits 80 left of the centre 160,150. The press
// at (+2,+2) is about 2.8 away, inside the grab radius. The angle follows the pointer's direction
// from the centre, and the pointer to the right gives -180.
TEST_F(RotateToolTest, TheHandleFollowsThePointerAtAnyZoom)
{
    const struct {
        float zoom;
        QPointF pan;
    } views[] = {{1.0f, {0, 0}}, {2.0f, {10, -6}}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "zoom " << v.zoom);
        RotateTool rotate;
        install(&rotate);
        setView(v.zoom, v.pan);
        paint();
        // At 0 the handle points left from the centre (160, 150), a quarter of the width long.
        const QPointF handle(80, 150);
        press(onView(handle) + QPointF(2, 2));
        QSignalSpy angles(&rotate, &RotateTool::angleChanged);
        drag(onView({160, 40})); // straight above the centre
        EXPECT_DOUBLE_EQ(rotate.angle(), -90.0);
        drag(onView({160, 260})); // straight below
        EXPECT_DOUBLE_EQ(rotate.angle(), 90.0);
        drag(onView({260, 150})); // right
        EXPECT_DOUBLE_EQ(rotate.angle(), -180.0);
        ASSERT_EQ(angles.count(), 3);
        EXPECT_DOUBLE_EQ(angles.at(0).at(0).toDouble(), -90.0);
        release(onView({260, 150}));
        paint();
        // The handle is drawn where the pointer left it: grab it there and turn it back.
        press(onView({240, 150}));
        drag(onView({40, 150}));
        EXPECT_DOUBLE_EQ(rotate.angle(), 0.0);
        release(onView({40, 150}));
        view.setInteractiveTool(nullptr);
    }
}

// The grab test is strictly under 8: 88,150 is exactly 8 from the handle at 80,150 and does
// nothing, while 87.9 grabs it.
TEST_F(RotateToolTest, GrabsOnlyWithinEightUnitsOfTheHandle)
{
    install(&tool);
    paint();
    QSignalSpy angles(&tool, &RotateTool::angleChanged);
    press({88, 150}); // exactly 8 away
    drag({160, 40});
    release({160, 40});
    EXPECT_EQ(angles.count(), 0);
    press({87.9, 150});
    EXPECT_EQ(view.cursorWidget()->cursor().shape(), Qt::ClosedHandCursor);
    drag({160, 40});
    EXPECT_EQ(angles.count(), 1);
    release({160, 40});
    EXPECT_FALSE(view.cursorWidget()->testAttribute(Qt::WA_SetCursor));
    // Hover feedback and only the left button alone.
    paint();
    // At -90 the handle is drawn at 160,70. At 73 the pointer is 3 away and gets the open hand; at
    // 60 it is 10 away and the cursor is unset.
    hover({160, 73});
    EXPECT_EQ(view.cursorWidget()->cursor().shape(), Qt::OpenHandCursor);
    hover({160, 60});
    EXPECT_FALSE(view.cursorWidget()->testAttribute(Qt::WA_SetCursor));
    // The press with right also held is ignored, so the drag adds no angle.
    mouse(QEvent::MouseButtonPress, {160, 70}, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    drag({100, 150});
    EXPECT_EQ(angles.count(), 1);
}

TEST_F(RotateToolTest, WithoutTheGridNothingIsDrawnYetTheOldHandleStillGrabs)
{
    install(&tool);
    paint();
    tool.setShowGrid(false);
    paint();
    const auto r = record(view.size());
    EXPECT_TRUE(r->lines.empty());
    EXPECT_TRUE(r->ellipses.empty());
    // The handle position kept from the earlier paint still grabs: 82,150 is 2 from 80,150.
    press({82, 150});
    drag({160, 40});
    EXPECT_DOUBLE_EQ(tool.angle(), -90.0);
    release({160, 40});
}

TEST_F(RotateToolTest, TheGridHasALineEveryThirtyUnitsIncludingTheEdges)
{
    // Width 301 gives vertical lines at 0 to 300 every 30 (11 lines). Height 150 gives horizontal
    // lines at 0 to 150 (6 lines). That is 17 grid lines before the handle line.
    const auto r = record(QSize(301, 150));
    std::vector<int> xs, ys;
    for (const QLineF& l : r->lines) {
        if (l.x1() == l.x2() && l.y1() == 0 && l.y2() == 150)
            xs.push_back(int(l.x1()));
        else if (l.y1() == l.y2() && l.x1() == 0 && l.x2() == 301)
            ys.push_back(int(l.y1()));
    }
    EXPECT_EQ(xs, (std::vector<int>{0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300}));
    EXPECT_EQ(ys, (std::vector<int>{0, 30, 60, 90, 120, 150}));
    // Then the handle: from the centre, a quarter of the width, to the left at angle 0.
    ASSERT_EQ(r->lines.size(), 17u + 1u);
    // The centre is 301/2 = 150.5, and the handle reaches a quarter of the width, 75.25, to the
    // left: 150.5-75.25 = 75.25.
    EXPECT_TRUE(near(r->lines.back().p1(), {150.5, 75}));
    EXPECT_TRUE(near(r->lines.back().p2(), {75.25, 75}, 1e-9));
    ASSERT_EQ(r->ellipses.size(), 1u);
    EXPECT_TRUE(near(r->ellipses[0].center(), {75.25, 75}, 1e-9));
    // A 16-unit circle, radius 8, the same as the grab distance.
    EXPECT_EQ(r->ellipses[0].size(), QSizeF(16, 16));
}

TEST_F(RotateToolTest, ANewAngleMovesTheHandleAtTheNextPaint)
{
    install(&tool);
    QSignalSpy angles(&tool, &RotateTool::angleChanged);
    QSignalSpy renders(&tool, &InteractiveTool::requestRender);
    // The repeated equal angle emits neither angleChanged nor requestRender again.
    tool.setAngle(90);
    tool.setAngle(90);
    EXPECT_EQ(angles.count(), 1);
    EXPECT_EQ(renders.count(), 1);
    paint();
    // 90 - 180 = -90 degrees: straight down from the centre.
    press({160, 230});
    drag({60, 150});
    EXPECT_DOUBLE_EQ(tool.angle(), 0.0);
    release({60, 150});
}

TEST_F(RotateToolTest, AnAngleThatIsNotANumberDrawsNoHandle)
{
    install(&tool);
    QSignalSpy angles(&tool, &RotateTool::angleChanged);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tool.setAngle(nan);
    tool.setAngle(nan); // NaN never equals itself: told each time
    EXPECT_EQ(angles.count(), 2);
    paint();
    const auto r = record(view.size());
    EXPECT_TRUE(r->ellipses.empty());
    EXPECT_FALSE(r->lines.empty()); // the grid
    // The press where the angle-0 handle would be does nothing: no handle was drawn, so the angle
    // stays NaN.
    press({80, 150});
    drag({160, 40});
    EXPECT_TRUE(std::isnan(tool.angle()));
    release({160, 40});
    tool.setAngle(std::numeric_limits<double>::infinity());
    paint();
    EXPECT_TRUE(record(view.size())->ellipses.empty());
    tool.setAngle(0);
    paint();
    EXPECT_EQ(record(view.size())->ellipses.size(), 1u);
}

// After the resize, the drag to the right leaves the angle at -90. Turning resumes only with a new
// press on the handle.
TEST_F(RotateToolTest, AResizeDuringATurnStopsItUntilTheNextPress)
{
    install(&tool);
    paint();
    press({80, 150});
    drag({160, 40});
    EXPECT_DOUBLE_EQ(tool.angle(), -90.0);
    view.resize(400, 300);
    drag({260, 150});
    EXPECT_DOUBLE_EQ(tool.angle(), -90.0);
    release({260, 150});
}

} // namespace
