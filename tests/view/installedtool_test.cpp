#include "toolrecorder.h"
#include "view/installedtool.h"
#include "view/renderer.h"
#include "view/renderer_p.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using viewtest::ToolRecorder;

class PlainRenderer : public Renderer
{
public:
    PlainRenderer()
        : Renderer(std::make_unique<RendererPrivate>())
    {
    }
};

// The main window makes the next editor before it deletes the last one: whichever order the
// holders go in, the view keeps the tool of the one made last while that one lives.
TEST(InstalledTool, TheLastInstalledToolStaysWhenAnEarlierHolderGoes)
{
    PlainRenderer renderer;
    ToolRecorder first;
    ToolRecorder second;
    auto older = std::make_unique<InstalledTool>(&renderer, &first);
    EXPECT_EQ(renderer.interactiveTool(), &first);
    EXPECT_TRUE(older->isInstalled());
    auto newer = std::make_unique<InstalledTool>(&renderer, &second);
    EXPECT_EQ(renderer.interactiveTool(), &second);
    EXPECT_FALSE(older->isInstalled());
    older.reset();
    EXPECT_EQ(renderer.interactiveTool(), &second);
    newer.reset();
    EXPECT_EQ(renderer.interactiveTool(), nullptr);
}

TEST(InstalledTool, RemoveAndInstallAgainAsAnEditorDoesOnApply)
{
    PlainRenderer renderer;
    ToolRecorder mine;
    ToolRecorder other;
    InstalledTool installed(&renderer, &mine);
    installed.remove();
    EXPECT_EQ(renderer.interactiveTool(), nullptr);
    installed.install();
    EXPECT_EQ(renderer.interactiveTool(), &mine);
    // Another tool on the view since: removing leaves it.
    renderer.setInteractiveTool(&other);
    installed.remove();
    EXPECT_EQ(renderer.interactiveTool(), &other);
    // Holding a new tool takes off the old one only where it still shows.
    ToolRecorder next;
    installed.reset(&renderer, &next);
    EXPECT_EQ(renderer.interactiveTool(), &next);
    EXPECT_EQ(installed.tool(), &next);
    EXPECT_EQ(installed.renderer(), &renderer);
}

TEST(InstalledTool, TheToolOrTheViewGoingFirst)
{
    auto renderer = std::make_unique<PlainRenderer>();
    auto tool = std::make_unique<ToolRecorder>();
    ToolRecorder other;
    {
        InstalledTool installed(renderer.get(), tool.get());
        tool.reset();
        EXPECT_EQ(renderer->interactiveTool(), nullptr);
        EXPECT_FALSE(installed.isInstalled());
        renderer->setInteractiveTool(&other);
        installed.install(); // nothing left to install
        EXPECT_EQ(renderer->interactiveTool(), &other);
    }
    EXPECT_EQ(renderer->interactiveTool(), &other);
    {
        InstalledTool installed(renderer.get(), &other);
        renderer.reset();
        EXPECT_EQ(installed.renderer(), nullptr);
        installed.remove();
        installed.install();
    }
    // Nothing held: every call does nothing.
    InstalledTool empty;
    empty.install();
    empty.remove();
    EXPECT_FALSE(empty.isInstalled());
}

} // namespace
