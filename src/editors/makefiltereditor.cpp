/*
 * Returns an empty toolbox parented to `parent`, whatever the filter.
 */
#include "editors/makefiltereditor.h"

#include "widgets/toolbox.h"

ToolBox* makeFilterEditor(ImageFilter*, Renderer*, std::shared_ptr<MainCtx>, QWidget* parent)
{
    return new ToolBox(parent);
}
