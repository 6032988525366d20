#pragma once

#include <QWidget>

#include <memory>

class InteractiveTool;
class RendererPrivate;

// Base of a video view. Holds at most one InteractiveTool (installed by editors and
// toolboxes), turns the tool's cursor requests into cursor changes on cursorWidget() and
// repaints when the tool asks. GUI thread only.
class Renderer : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(InteractiveTool* interactiveTool READ interactiveTool WRITE setInteractiveTool NOTIFY
                   interactiveToolChanged)

public:
    // Takes the private part (a subclass passes its own derived one).
    Renderer(std::unique_ptr<RendererPrivate> d, QWidget* parent = nullptr);
    ~Renderer() override;

    InteractiveTool* interactiveTool() const;
    void setInteractiveTool(InteractiveTool* tool);

    // The widget whose cursor the tool controls.
    virtual QWidget* cursorWidget();

public slots:
    // Push the current picture, zoom and pan to the screen and repaint; answers the tool's
    // requestRender. The base does nothing.
    virtual void updateView();

signals:
    void interactiveToolChanged(InteractiveTool* tool);
    // Emitted at the end of every updateView of a subclass.
    void contentUpdated();
    // The pixel size of the shown picture changed.
    void contentSizeChanged();

protected:
    std::unique_ptr<RendererPrivate> d_ptr;
};
