#pragma once

#include "widgets/toolbox.h"

class MainCtx;

// Stand-in for the toolbox for exporting frames as image files, until the exporters exist: an empty
// toolbox that holds the context.
class ExportFrameToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit ExportFrameToolbox(MainCtx* ctx, QWidget* parent = nullptr);
    ~ExportFrameToolbox() override;

    MainCtx* mainCtx() const { return m_ctx; }

private:
    MainCtx* m_ctx;
};
