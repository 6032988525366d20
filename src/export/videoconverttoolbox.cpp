#include "export/videoconverttoolbox.h"

VideoConvertToolbox::VideoConvertToolbox(gsl::not_null<MainCtx*>, QWidget* parent)
    : ToolBox(parent)
{
}

VideoConvertToolbox::~VideoConvertToolbox() = default;
