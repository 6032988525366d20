#pragma once

#include "editors/imagefiltereditor.h"

class TrimFilter;

// The first and last frame of the play range as two edits that widen with their numbers.
class TrimFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    TrimFilterEditor(TrimFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~TrimFilterEditor() override;
};
