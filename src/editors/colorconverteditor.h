#pragma once

#include "editors/imagefiltereditor.h"

class ColorConvert;

// The form of an inserted colour conversion: one sentence naming the two pixel formats, no
// parameters and, the node being no user filter, no footer.
class ColorConvertEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    ColorConvertEditor(ColorConvert* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~ColorConvertEditor() override;
};
