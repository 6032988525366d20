#pragma once

#include "editors/imagefiltereditor.h"

class ExposureFilter;

// Exposure and black level, each as a slider with an edit.
class ExposureFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    ExposureFilterEditor(ExposureFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~ExposureFilterEditor() override;
};
