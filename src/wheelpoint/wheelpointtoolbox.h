#pragma once

#include "editors/imagefiltereditor.h"

#include <gsl/pointers>

#include <memory>

class MainCtx;
class WheelPointFilter;

// Stand-in for the wheel-point speed toolbox until the speed measurement is built: the editor
// base with its Apply/Remove and Reset footer, so the filter can be applied, and nothing else.
class WheelPointToolbox : public ImageFilterEditor
{
    Q_OBJECT

public:
    WheelPointToolbox(gsl::not_null<WheelPointFilter*> filter, gsl::not_null<Renderer*> renderer,
                      std::shared_ptr<MainCtx> mainCtx, QWidget* parent = nullptr);
    ~WheelPointToolbox() override;

private:
    std::shared_ptr<MainCtx> m_mainCtx;
};
