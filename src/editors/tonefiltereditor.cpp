/*
 * Builds the tone editor as three parameter rows in brightness, contrast and gamma order, each
 * added with the same extra argument.
 */
#include "editors/tonefiltereditor.h"

#include "filters/filterparameterfloatrange.h"
#include "filters/tonefilter.h"

ToneFilterEditor::ToneFilterEditor(ToneFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    addParameter(filter->brightnessParam(), renderer, 52);
    addParameter(filter->contrastParam(), renderer, 52);
    addParameter(filter->gammaParam(), renderer, 52);
}

ToneFilterEditor::~ToneFilterEditor() = default;
