#pragma once

#include "editors/imagefiltereditor.h"

#include <memory>

class AspectRatioFilter;
class AspectRatioFilterEditorPrivate;
class FilterParameterEnum;

// The method, then that method's rows: none for Playback; for Resample the side to preserve,
// the ratio (with a width "x" height pair shown for the custom one) and the interpolation. A
// change of method rebuilds the rows below the method row with new widgets; every value stays
// in the filter.
class AspectRatioFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    AspectRatioFilterEditor(AspectRatioFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~AspectRatioFilterEditor() override;

    // Removes the method's rows and adds those of the current method.
    void rebuildRows();

private:
    std::unique_ptr<AspectRatioFilterEditorPrivate> d;
};

// Shows `widget` exactly while `ratio` holds the custom ratio. The widget must have a parent
// already: a parentless widget shown becomes a window.
void bindVisibleToCustomRatio(FilterParameterEnum* ratio, QWidget* widget);
