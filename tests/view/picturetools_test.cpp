// What every on-picture tool must survive: no picture, an empty view, resizes and deletions in
// the middle of a drag (the sanitizer build catches a use of freed state).
#include "paintrecorder.h"
#include "tooltestsupport.h"
#include "view/measuretool.h"
#include "view/quadtool.h"
#include "view/rectangletool.h"
#include "view/rotatetool.h"

#include <QPainter>
#include <QPointer>

#include <functional>
#include <memory>

namespace {

// Pairs a name, used only for SCOPED_TRACE, with a factory that builds one tool under the given
// parent. Every test passes a null parent, so the test alone decides when the tool dies.
struct ToolKind {
    const char* name;
    std::function<InteractiveTool*(QObject*)> make;
};

// Every test below loops over all four entries, so a tool added here is run through every case.
const ToolKind toolKinds[] = {
    {"quad", [](QObject* p) { return new QuadTool(p); }},
    {"measure", [](QObject* p) { return new MeasureTool(p); }},
    {"rectangle", [](QObject* p) { return new RectangleTool(p); }},
    {"rotate", [](QObject* p) { return new RotateTool(p); }},
};

class PictureToolsTest : public viewtest::ToolViewTest
{
protected:
    // Some points, a drag begun, and the rotation handle (left of the centre) grabbed.
    void scribble()
    {
        // Three complete press, drag and release strokes, each followed by a paint, so every tool
        // holds finished geometry before the open drag at the end.
        for (const QPointF p : {QPointF(100, 100), QPointF(200, 120), QPointF(220, 200)}) {
            press(p);
            drag(p + QPointF(10, 10));
            release(p + QPointF(10, 10));
            paint();
        }
        // No release follows: callers act while this drag is still in progress, with the press
        // left of the centre.
        press(QPointF(80, 150));
        drag(QPointF(90, 140));
    }
};

TEST_F(PictureToolsTest, WorkWithoutAPicture)
{
    // The picture is cleared before any tool is installed, so the strokes are made with no image
    // size known.
    fake->publish(nullptr);
    for (const ToolKind& kind : toolKinds) {
        SCOPED_TRACE(kind.name);
        // The unique_ptr owns the tool and the view gets only the raw pointer; the tool is deleted
        // at the end of each iteration, after the view has been given the next one.
        std::unique_ptr<InteractiveTool> tool(kind.make(nullptr));
        view.setInteractiveTool(tool.get());
        scribble();
        paint();
        release(QPointF(90, 140));
        // A picture arrives afterwards: the geometry is mapped onto it.
        fake->publish(codedPicture(PictureWidth, PictureHeight));
        paint();
        // The reverse change follows: the picture disappears while the tool already holds geometry
        // mapped onto it.
        fake->publish(nullptr);
        paint();
    }
}

TEST_F(PictureToolsTest, WorkOnAnEmptyView)
{
    for (const ToolKind& kind : toolKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<InteractiveTool> tool(kind.make(nullptr));
        view.setInteractiveTool(tool.get());
        // A 0x0 view, so any mapping that scales by the view size works with zero extents.
        view.resize(0, 0);
        scribble();
        paint();
        // Paints the tool directly onto a zero-size device with an identity transform, without
        // going through the view.
        viewtest::PaintRecorder empty(QSize(0, 0));
        QPainter painter(&empty);
        tool->paint(&painter, QTransform());
        painter.end();
        release(QPointF(90, 140));
        view.resize(320, 300);
        paint();
    }
}

TEST_F(PictureToolsTest, SurviveAResizeDuringADrag)
{
    for (const ToolKind& kind : toolKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<InteractiveTool> tool(kind.make(nullptr));
        view.setInteractiveTool(tool.get());
        scribble();
        // The view shrinks while the drag from scribble is still open, and the next move is mapped
        // against the new size.
        view.resize(200, 120);
        drag(QPointF(60, 50));
        paint();
        view.resize(320, 300);
        drag(QPointF(70, 60));
        paint();
        release(QPointF(70, 60));
        paint();
    }
}

TEST_F(PictureToolsTest, ADeletedToolLeavesTheViewWorking)
{
    for (const ToolKind& kind : toolKinds) {
        SCOPED_TRACE(kind.name);
        // QPointer turns null when the tool is deleted, and it converts to the raw pointer that
        // setInteractiveTool takes.
        QPointer<InteractiveTool> tool = kind.make(nullptr);
        view.setInteractiveTool(tool);
        scribble();
        delete tool.data(); // in the middle of a drag
        // The view must drop its pointer when the tool is destroyed, so that the drag, release and
        // paint below reach no freed tool.
        EXPECT_EQ(view.interactiveTool(), nullptr);
        drag(QPointF(100, 100));
        release(QPointF(100, 100));
        paint();
    }
}

// A plain TEST with its own view built inside a block, so the view is destroyed while the tool
// lives on.
TEST(PictureToolsLifetime, AToolOutlivesItsView)
{
    for (const ToolKind& kind : toolKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<InteractiveTool> tool(kind.make(nullptr));
        {
            PlayerRenderer view(nullptr);
            auto link = std::make_unique<viewtest::FakePlayerLink>();
            link->picture = viewtest::solidPicture(64, 48, Qt::gray);
            view.setPlayerLink(std::move(link));
            view.resize(320, 300);
            view.show();
            view.setInteractiveTool(tool.get());
            // This press starts a drag, so the tool is still mid-drag when the view goes away.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(80, 150), QPointF(80, 150), QPointF(80, 150),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.cursorWidget(), &press);
            view.grab();
        }
        // Its requests reach no one now.
        emit tool->requestRender();
        emit tool->updateCursorShape(Qt::CrossCursor);
        // A move delivered straight to the tool with the left button held continues the drag that
        // began while the view existed.
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 150), QPointF(90, 150), QPointF(90, 150), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        tool->mouseMoveEvent(&move);
    }
}

} // namespace
