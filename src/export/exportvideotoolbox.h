#pragma once

#include "widgets/toolbox.h"

#include <gsl/pointers>

class MainCtx;

// Stand-in for the toolbox for exporting the frame range as a video: an empty toolbox until the export
// and conversion toolboxes are built.
class ExportVideoToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit ExportVideoToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    ~ExportVideoToolbox() override;
};
