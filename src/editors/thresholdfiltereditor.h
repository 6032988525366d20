#pragma once

#include "editors/imagefiltereditor.h"

class ThresholdFilter;

// The threshold as a slider with an edit.
class ThresholdFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    ThresholdFilterEditor(ThresholdFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~ThresholdFilterEditor() override;
};
