#pragma once

#include "editors/imagefiltereditor.h"

class ToneFilter;

// Brightness, contrast and gamma, each as a slider with an edit.
class ToneFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    ToneFilterEditor(ToneFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~ToneFilterEditor() override;
};
