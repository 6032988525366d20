/*
 * Builds two rows, exposure then black level, handing each range builder the renderer and an edit
 * width of 52.
 */
#include "editors/exposurefiltereditor.h"

#include "filters/exposurefilter.h"
#include "filters/filterparameterfloatrange.h"

ExposureFilterEditor::ExposureFilterEditor(ExposureFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    addParameter(filter->exposureParam(), renderer, 52);
    addParameter(filter->blackParam(), renderer, 52);
}

ExposureFilterEditor::~ExposureFilterEditor() = default;
