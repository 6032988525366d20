#pragma once

#include "editors/imagefiltereditor.h"

#include <memory>

class PerspectiveRotation;
class PerspectiveRotationEditorPrivate;

// The rotation-and-perspective filter by numbers ("Adjust": angle and two shifts) or by
// drawing ("Draw": a quadrilateral on the picture along lines that should be straight, then
// "Solve" asks the filter to fit the numbers to it). The method is the editor's own state;
// every click on a method rebuilds its rows, so a second "Draw" starts an empty tool.
// GUI thread only.
class PerspectiveRotationEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    PerspectiveRotationEditor(PerspectiveRotation* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~PerspectiveRotationEditor() override;

    // 0 Adjust, 1 Draw; any other value leaves only the method row.
    void setMethod(int method);

private:
    void makeAdjustRows();
    void makeDrawRows();

    std::unique_ptr<PerspectiveRotationEditorPrivate> d;
};
