#pragma once

#include "editors/imagefiltereditor.h"

#include <memory>

class RotateFilter;
class RotateFilterAngleParameter;
class RotateFilterEditorPrivate;

// The rotation tool on the picture, plus presets, a slider and a line edit, all bound to the
// filter's one angle. While the editor lives the tool is the renderer's and the angle's edit
// flag is set; the grid shows while the angle changes or the filter is not applied.
// GUI thread only.
class RotateFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    RotateFilterEditor(RotateFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~RotateFilterEditor() override;

private:
    std::unique_ptr<RotateFilterEditorPrivate> d;
};

// The presets "None", "180°", "90° L", "90° R" above a slider with a 65-pixel line edit, bound
// to the angle. A new parentless widget; no preset starts checked.
QWidget* makeRotateEditor(RotateFilterAngleParameter* angle, Renderer* renderer);
