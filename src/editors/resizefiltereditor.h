#pragma once

#include "editors/imagefiltereditor.h"

class ResizeFilter;
class ResizeFilterSizeParam;

// The target size as width "x" height with a lock that keeps the picture's proportion, then
// the interpolation. Opening the editor switches the lock on (without recomputing a side).
class ResizeFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    ResizeFilterEditor(ResizeFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~ResizeFilterEditor() override;
};

// The size row. While the lock is on, a new width derives the height, a new height the width,
// switching the lock on derives the width, and a new proportion the height; nothing is derived
// while the proportion is not yet known. The derivations also run on the processing thread
// when the filter fills in the first picture's size. The renderer is not used.
QWidget* makeSizeEditor(ResizeFilterSizeParam* param, Renderer* renderer);
