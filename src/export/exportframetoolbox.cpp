#include "export/exportframetoolbox.h"

ExportFrameToolbox::ExportFrameToolbox(gsl::not_null<MainCtx*>, QWidget* parent)
    : ToolBox(parent)
{
}

ExportFrameToolbox::ExportFrameToolbox(gsl::not_null<ExportFrameFilter*>, QWidget* parent)
    : ToolBox(parent)
{
}

ExportFrameToolbox::~ExportFrameToolbox() = default;
