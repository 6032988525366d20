#include "editors/deinterlacefiltereditor.h"

#include "filters/deinterlacefilter.h"
#include "filters/filterparameterenum.h"

DeinterlaceFilterEditor::DeinterlaceFilterEditor(DeinterlaceFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    // The filter's method has no row: it keeps its default.
    addParameter(filter->parityParam(), renderer, ENUM_AS_RADIO);
}

DeinterlaceFilterEditor::~DeinterlaceFilterEditor() = default;
