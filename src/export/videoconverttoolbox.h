#pragma once

#include "widgets/toolbox.h"

class MainCtx;

// Stand-in for the toolbox for converting the media with the outside converter, until the exporters exist: an empty
// toolbox that holds the context.
class VideoConvertToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit VideoConvertToolbox(MainCtx* ctx, QWidget* parent = nullptr);
    ~VideoConvertToolbox() override;

    MainCtx* mainCtx() const { return m_ctx; }

private:
    MainCtx* m_ctx;
};
