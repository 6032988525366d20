/*
 * Builds the threshold editor as one parameter row added through the base editor's generic
 * parameter path.
 */
#include "editors/thresholdfiltereditor.h"

#include "filters/filterparameterintrange.h"
#include "filters/thresholdfilter.h"

ThresholdFilterEditor::ThresholdFilterEditor(ThresholdFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    addParameter(filter->thresholdParam(), renderer);
}

ThresholdFilterEditor::~ThresholdFilterEditor() = default;
