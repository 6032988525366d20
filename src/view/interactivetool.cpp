/*
 * Out-of-line constructor and destructor of the abstract tool base; the event handlers and paint
 * are left to subclasses.
 */
#include "view/interactivetool.h"

InteractiveTool::InteractiveTool(QObject* parent)
    : QObject(parent)
{
}

InteractiveTool::~InteractiveTool() = default;
