#include "wheelpoint/wheelpointtoolbox.h"

#include "context/wheelpointfilter.h"

WheelPointToolbox::WheelPointToolbox(gsl::not_null<WheelPointFilter*> filter, gsl::not_null<Renderer*>,
                                     std::shared_ptr<MainCtx> mainCtx, QWidget* parent)
    : ImageFilterEditor(filter.get(), parent)
    , m_mainCtx(std::move(mainCtx))
{
}

WheelPointToolbox::~WheelPointToolbox() = default;
