#pragma once

#include "editors/imagefiltereditor.h"

class LevelFilter;

// The channel, the LUT viewer with its handles, and the "Black", "Mid" and "White" fields; the
// handles and the fields edit the same parameters and follow each other. A black point typed
// at or above the white point (or a white point at or below the black point) is held one level
// inside it, as the handles are, before it reaches the filter. GUI thread only.
class LevelFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    LevelFilterEditor(LevelFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~LevelFilterEditor() override;
};
