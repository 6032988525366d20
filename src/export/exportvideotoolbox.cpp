#include "export/exportvideotoolbox.h"

ExportVideoToolbox::ExportVideoToolbox(MainCtx* ctx, QWidget* parent)
    : ToolBox(parent)
    , m_ctx(ctx)
{
    setTitle(tr("Export Video"));
}

ExportVideoToolbox::~ExportVideoToolbox() = default;
