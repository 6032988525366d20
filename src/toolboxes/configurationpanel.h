#pragma once

#include "widgets/toolbox.h"

#include <gsl/pointers>

#include <memory>

class MainCtx;
class ConfigurationPanelPrivate;

// The configuration toolbox: the hardware decoding and encoding switches, each bound both ways
// to the context. A change takes effect in the context at once; there is no apply step.
class ConfigurationPanel : public ToolBox
{
    Q_OBJECT
public:
    explicit ConfigurationPanel(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    ~ConfigurationPanel() override;

private:
    std::unique_ptr<ConfigurationPanelPrivate> d;
};
