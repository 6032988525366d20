/*
 * Wires the base view to its tool. setInteractiveTool drops every connection from the old tool to
 * this view, keeps the new one as a non-owning guarded pointer, and routes its cursor requests to
 * cursorWidget() and its render requests to updateView().
 */
#include "view/renderer.h"

#include "view/interactivetool.h"
#include "view/renderer_p.h"

#include <QCursor>

Renderer::Renderer(std::unique_ptr<RendererPrivate> d, QWidget* parent)
    : QWidget(parent)
    , d_ptr(std::move(d))
{
    d_ptr->q = this;
}

Renderer::~Renderer() = default;

InteractiveTool* Renderer::interactiveTool() const
{
    return d_ptr->interactiveTool.data();
}

void Renderer::setInteractiveTool(InteractiveTool* tool)
{
    InteractiveTool* current = d_ptr->interactiveTool.data();
    if (tool == current)
        return;
    if (current)
        disconnect(current, nullptr, this, nullptr);
    d_ptr->interactiveTool = tool;
    if (tool) {
        connect(tool, &InteractiveTool::updateCursorShape, this, [this](Qt::CursorShape shape) {
            if (QWidget* w = cursorWidget())
                w->setCursor(QCursor(shape));
        });
        connect(tool, &InteractiveTool::resetCursorShape, this, [this] {
            if (QWidget* w = cursorWidget())
                w->unsetCursor();
        });
        connect(tool, &InteractiveTool::requestRender, this, &Renderer::updateView);
    }
    emit interactiveToolChanged(tool);
}

QWidget* Renderer::cursorWidget()
{
    return this;
}

void Renderer::updateView()
{
}
