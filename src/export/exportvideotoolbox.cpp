#include "export/exportvideotoolbox.h"

ExportVideoToolbox::ExportVideoToolbox(gsl::not_null<MainCtx*>, QWidget* parent)
    : ToolBox(parent)
{
}

ExportVideoToolbox::~ExportVideoToolbox() = default;
