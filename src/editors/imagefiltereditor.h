#pragma once

#include "widgets/toolbox.h"

class FilterParameterBool;
class FilterParameterColor;
class FilterParameterEnum;
class FilterParameterFloatRange;
class FilterParameterIntRange;
class ImageFilter;
class QPushButton;
class Renderer;

// Base of every filter editor: the side-panel form in which the filter being edited is tuned.
// It adds a footer whose Apply/Remove button flips the filter's applied flag (the stack keeps
// an applied filter when editing moves on and drops one that is not) and whose Reset button
// returns every parameter to its default; addParameter turns one parameter into one labelled
// row bound both ways to it.
//
// The editor keeps no pointer to its filter: everything later done to the filter runs through
// connections whose context is the filter, and everything done to a widget through connections
// whose context is that widget, so either may go first. GUI thread only.
class ImageFilterEditor : public ToolBox
{
    Q_OBJECT

public:
    enum EnumDisplayStyle { ENUM_AS_COMBO = 0, ENUM_AS_RADIO = 1 };
    Q_ENUM(EnumDisplayStyle)

    // `filter` must not be null. A filter that is no user filter (the inserted colour
    // conversion), or that asks for neither button, gets no footer.
    ImageFilterEditor(ImageFilter* filter, QWidget* parent = nullptr);
    ~ImageFilterEditor() override;

    // One row labelled with the parameter's name; the renderer is handed to the builders.
    void addParameter(FilterParameterBool* param, Renderer* renderer);
    void addParameter(FilterParameterColor* param, Renderer* renderer);
    void addParameter(FilterParameterEnum* param, Renderer* renderer, EnumDisplayStyle style);
    void addParameter(FilterParameterFloatRange* param, Renderer* renderer, int editWidth);
    void addParameter(FilterParameterIntRange* param, Renderer* renderer);

    // The Apply/Remove button's text for an applied flag.
    static void updateApplyButton(QPushButton* button, bool applied);
};
