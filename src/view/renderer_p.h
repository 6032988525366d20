#pragma once

#include "view/interactivetool.h"

#include <QPointer>

class Renderer;

// State of a video view; concrete views derive their private part from it.
class RendererPrivate
{
public:
    explicit RendererPrivate(Renderer* q = nullptr)
        : q(q)
    {
    }
    virtual ~RendererPrivate() = default;

    Renderer* q;
    // Never owned: the editor that made the tool deletes it, and the pointer reads null then.
    QPointer<InteractiveTool> interactiveTool;
};
