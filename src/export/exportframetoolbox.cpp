#include "export/exportframetoolbox.h"

ExportFrameToolbox::ExportFrameToolbox(MainCtx* ctx, QWidget* parent)
    : ToolBox(parent)
    , m_ctx(ctx)
{
    setTitle(tr("Export Frame"));
}

ExportFrameToolbox::~ExportFrameToolbox() = default;
