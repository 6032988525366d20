#pragma once

#include "widgets/toolbox.h"

#include <gsl/pointers>

class MainCtx;

// Stand-in for the toolbox for converting the media with the outside converter: an empty toolbox until the export
// and conversion toolboxes are built.
class VideoConvertToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit VideoConvertToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    ~VideoConvertToolbox() override;
};
