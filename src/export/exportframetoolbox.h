#pragma once

#include "widgets/toolbox.h"

#include <gsl/pointers>

class ExportFrameFilter;
class MainCtx;

// Stand-in for the toolbox for exporting frames as image files: an empty toolbox until the export
// and conversion toolboxes are built.
class ExportFrameToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit ExportFrameToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    // The form of the export-frame filter in the chain, which holds the export's settings.
    explicit ExportFrameToolbox(gsl::not_null<ExportFrameFilter*> filter, QWidget* parent = nullptr);
    ~ExportFrameToolbox() override;
};
