#pragma once

#include "editors/imagefiltereditor.h"

#include <memory>

class SharpenFilter;
class SharpenFilterEditorPrivate;

// The sharpening method, then the rows of that method: one strength for contrast-adaptive
// sharpening, strength and size for the unsharp mask. A change of method rebuilds the rows
// below the method row with new widgets; both methods' values stay in the filter.
class SharpenFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    SharpenFilterEditor(SharpenFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~SharpenFilterEditor() override;

    // Removes the method's rows and adds those of the current method.
    void rebuildRows();

private:
    std::unique_ptr<SharpenFilterEditorPrivate> d;
};
