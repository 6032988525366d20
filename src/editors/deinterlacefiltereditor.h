#pragma once

#include "editors/imagefiltereditor.h"

class DeinterlaceFilter;

// The deinterlace filter's field order as a row of radio buttons.
class DeinterlaceFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    DeinterlaceFilterEditor(DeinterlaceFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~DeinterlaceFilterEditor() override;
};
