/*
 * Keeps one tool on a renderer through two QPointers, so either end may be deleted first. reset
 * takes the old pair off before it installs the new one. remove clears the view's tool only when
 * isInstalled finds the view still showing the held tool.
 */
#include "view/installedtool.h"

#include "view/interactivetool.h"
#include "view/renderer.h"

InstalledTool::InstalledTool(Renderer* renderer, InteractiveTool* tool)
{
    reset(renderer, tool);
}

InstalledTool::~InstalledTool()
{
    remove();
}

void InstalledTool::reset(Renderer* renderer, InteractiveTool* tool)
{
    remove();
    m_renderer = renderer;
    m_tool = tool;
    install();
}

void InstalledTool::install()
{
    if (m_renderer && m_tool)
        m_renderer->setInteractiveTool(m_tool);
}

void InstalledTool::remove()
{
    // A tool already deleted is off the view by itself: the view's own pointer reads null.
    if (isInstalled())
        m_renderer->setInteractiveTool(nullptr);
}

bool InstalledTool::isInstalled() const
{
    // Both pointers must be live and the view must still hold this exact tool, not a newer one.
    return m_renderer && m_tool && m_renderer->interactiveTool() == m_tool.data();
}

Renderer* InstalledTool::renderer() const
{
    return m_renderer.data();
}

InteractiveTool* InstalledTool::tool() const
{
    return m_tool.data();
}
