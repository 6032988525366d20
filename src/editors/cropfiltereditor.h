#pragma once

#include "editors/editmodehold.h"
#include "editors/imagefiltereditor.h"
#include "view/installedtool.h"

#include <QPointer>

class CropFilter;
class CropRectFilterParameter;
class QAbstractButton;
class QComboBox;
class RectangleTool;

// The crop rectangle drawn on the picture with a rectangle tool, held to one of five
// proportions if wished (optionally upright), and typed as a width and a height. The tool,
// the parameter and the edits follow one another. While the editor is open and the filter
// not applied, the tool is on the picture and the filter lets the whole picture through so
// the rectangle can be placed on it; Apply takes the tool off and crops.
//
// Opening shows the proportion the parameter holds and writes nothing to it. GUI thread only.
class CropFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    CropFilterEditor(CropFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    // Takes the tool off the picture and clears the parameter's edit flag, for whichever of
    // the renderer and the filter is still there.
    ~CropFilterEditor() override;

    RectangleTool* tool() const { return m_tool; }

private:
    // Either may go before the editor: the stack drops an unapplied filter, the page its view.
    QPointer<CropFilter> m_filter;
    RectangleTool* m_tool = nullptr; // a Qt child of the editor
    // Holds the renderer; takes the tool off it before the tool is deleted.
    InstalledTool m_installedTool;
    // Keeps the edit mode on while a newer editor of the filter stands when this one goes.
    EditModeHold m_editHold;
};

// The constraint box, the presets ("16:9", "4:3", "1:1", "3:2", "5:4") and the box that turns
// the proportion upright, shown as the parameter holds them.
QWidget* makeCropProportionEditor(CropRectFilterParameter* param);
// Width "x" height. Typing a whole number writes it at each keystroke (under a proportion the
// other side follows); the edits show a changed rectangle's sides truncated toward zero.
QWidget* makeCropSizeEditor(CropRectFilterParameter* param);
// The checked preset's proportion, or none while the constraint box is unchecked.
void updateCropAspectRatio(CropRectFilterParameter* param, QComboBox* presets, QAbstractButton* constrain);
