/*
 * Tests how Renderer holds one interactive tool at a time. Installing a tool connects its
 * requestRender signal to the virtual updateView and its cursor signals to the cursor widget.
 * Replacing or clearing the tool cuts those connections, and a deleted tool reads back as null.
 * CountingRenderer overrides updateView so the forwarded render requests can be counted. The plain
 * Renderer case checks the base class with no override: the renderer is its own cursor widget, and
 * render requests do not emit contentUpdated.
 */
#include "toolrecorder.h"
#include "view/renderer.h"
#include "view/renderer_p.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using viewtest::ToolRecorder;

// Counts repaint requests that reach the renderer.
class CountingRenderer : public Renderer
{
public:
    // Builds the base with a fresh private part, as a plain Renderer is built in the last test.
    CountingRenderer()
        : Renderer(std::make_unique<RendererPrivate>())
    {
    }
    // Replaces the base behaviour, so each forwarded requestRender shows up only as a count.
    void updateView() override { ++updates; }
    int updates = 0;
};

// Installing the same tool a second time emits nothing and adds no second connection.
TEST(Renderer, InstallsOneToolAndForwardsItsRequests)
{
    CountingRenderer renderer;
    ToolRecorder tool;
    QSignalSpy changed(&renderer, &Renderer::interactiveToolChanged);

    renderer.setInteractiveTool(&tool);
    renderer.setInteractiveTool(&tool); // the same tool again: nothing new
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<InteractiveTool*>(), &tool);
    EXPECT_EQ(renderer.interactiveTool(), &tool);

    emit tool.requestRender();
    // A count of 1 rather than 2 shows the repeated install did not connect the tool twice.
    EXPECT_EQ(renderer.updates, 1); // one connection, dispatched to the subclass

    emit tool.updateCursorShape(Qt::CrossCursor);
    // The cursor signal sets the shape on the widget, which raises WA_SetCursor. resetCursorShape
    // brings back the arrow.
    EXPECT_TRUE(renderer.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(renderer.cursor().shape(), Qt::CrossCursor);
    emit tool.resetCursorShape();
    EXPECT_EQ(renderer.cursor().shape(), Qt::ArrowCursor);
}

// After the switch to the second tool, the first tool's render and cursor signals reach neither
// updateView nor the cursor.
TEST(Renderer, ReplacingOrClearingTheToolDisconnectsTheOldOne)
{
    CountingRenderer renderer;
    ToolRecorder first;
    ToolRecorder second;
    renderer.setInteractiveTool(&first);
    renderer.setInteractiveTool(&second);
    emit first.requestRender();
    emit first.updateCursorShape(Qt::OpenHandCursor);
    EXPECT_EQ(renderer.updates, 0);
    EXPECT_EQ(renderer.cursor().shape(), Qt::ArrowCursor);
    emit second.requestRender();
    EXPECT_EQ(renderer.updates, 1);

    QSignalSpy changed(&renderer, &Renderer::interactiveToolChanged);
    // Clearing emits the change signal carrying null and disconnects the second tool.
    renderer.setInteractiveTool(nullptr);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<InteractiveTool*>(), nullptr);
    emit second.requestRender();
    EXPECT_EQ(renderer.updates, 1);
    // The renderer never owned them: both tools are still alive and unparented.
    EXPECT_EQ(first.parent(), nullptr);
}

// The renderer's pointer to the tool reads null once the tool is deleted, without any call to the
// renderer.
TEST(Renderer, ADeletedToolReadsNullAndReachesNothing)
{
    CountingRenderer renderer;
    auto* tool = new ToolRecorder;
    renderer.setInteractiveTool(tool);
    delete tool;
    EXPECT_EQ(renderer.interactiveTool(), nullptr);

    // Installing null now counts as "the same": the dead tool already reads null.
    QSignalSpy changed(&renderer, &Renderer::interactiveToolChanged);
    renderer.setInteractiveTool(nullptr);
    EXPECT_EQ(changed.count(), 0);

    // A new tool installs normally afterwards.
    ToolRecorder next;
    renderer.setInteractiveTool(&next);
    emit next.requestRender();
    EXPECT_EQ(renderer.updates, 1);
}

// The base Renderer uses itself as cursor widget and takes the cursor signals. It emits no
// contentUpdated for render requests.
TEST(Renderer, PlainRendererTakesTheCursorItselfAndIgnoresRenderRequests)
{
    Renderer renderer(std::make_unique<RendererPrivate>());
    ToolRecorder tool;
    renderer.setInteractiveTool(&tool);
    QSignalSpy updated(&renderer, &Renderer::contentUpdated);
    emit tool.updateCursorShape(Qt::SizeFDiagCursor);
    EXPECT_EQ(renderer.cursorWidget(), &renderer);
    EXPECT_EQ(renderer.cursor().shape(), Qt::SizeFDiagCursor);
    emit tool.requestRender();
    EXPECT_EQ(updated.count(), 0);
}

} // namespace
