#pragma once

#include <QPointer>

class InteractiveTool;
class Renderer;

// Puts one tool on a video view and takes it off again, but only while it is still the
// view's tool. The main window builds the next editor before it deletes the last one, so by
// the time an editor goes another one may have put its own tool on the view: that one stays.
// Neither the view nor the tool is owned; either may go first. GUI thread only.
class InstalledTool
{
public:
    InstalledTool() = default;
    // Holds the pair and installs the tool at once.
    InstalledTool(Renderer* renderer, InteractiveTool* tool);
    // Takes the tool off the view when it is still the view's tool.
    ~InstalledTool();

    InstalledTool(const InstalledTool&) = delete;
    InstalledTool& operator=(const InstalledTool&) = delete;

    // Takes off the tool held so far (as remove does), then holds and installs the new one.
    void reset(Renderer* renderer, InteractiveTool* tool);
    // Puts the tool held on the view (again).
    void install();
    // Takes the tool held off the view, unless the view holds another tool by now.
    void remove();
    // The view shows the tool held.
    bool isInstalled() const;

    Renderer* renderer() const;
    InteractiveTool* tool() const;

private:
    QPointer<Renderer> m_renderer;
    QPointer<InteractiveTool> m_tool;
};
