#include "export/videoconverttoolbox.h"

VideoConvertToolbox::VideoConvertToolbox(MainCtx* ctx, QWidget* parent)
    : ToolBox(parent)
    , m_ctx(ctx)
{
    setTitle(tr("Convert Video"));
}

VideoConvertToolbox::~VideoConvertToolbox() = default;
