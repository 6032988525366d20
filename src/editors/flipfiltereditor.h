#pragma once

#include "editors/imagefiltereditor.h"

class FlipRotateFilter;

// The horizontal and vertical flips as two check boxes on one line.
class FlipFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    FlipFilterEditor(FlipRotateFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~FlipFilterEditor() override;
};
