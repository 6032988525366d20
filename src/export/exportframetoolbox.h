#pragma once

#include "widgets/toolbox.h"

#include <gsl/pointers>

class MainCtx;

// Stand-in for the toolbox for exporting frames as image files: an empty toolbox until the export
// and conversion toolboxes are built.
class ExportFrameToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit ExportFrameToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    ~ExportFrameToolbox() override;
};
