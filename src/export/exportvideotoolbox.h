#pragma once

#include "widgets/toolbox.h"

class MainCtx;

// Stand-in for the toolbox for exporting the frame range as a video, until the exporters exist: an empty
// toolbox that holds the context.
class ExportVideoToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit ExportVideoToolbox(MainCtx* ctx, QWidget* parent = nullptr);
    ~ExportVideoToolbox() override;

    MainCtx* mainCtx() const { return m_ctx; }

private:
    MainCtx* m_ctx;
};
