#pragma once

#include <QColor>
#include <QString>

#include <functional>

class FilterParameter;
class FilterParameterBool;
class FilterParameterColor;
class FilterParameterEnum;
class FilterParameterFloatRange;
class FilterParameterIntRange;
class HKComboBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;
class Renderer;

// Widgets for the typed filter parameters, each bound both ways to its parameter: the user's
// change writes the parameter, and a change from anywhere else (another widget, Reset, a
// session) moves the widget. One ParamLoopCtx per widget keeps a widget's own change from
// coming back into it, so a value the widget cannot show exactly (a float between two slider
// steps, a typed 1.234 in a two-decimal edit) is never rewritten rounded; every other widget
// bound to the same parameter still follows.
//
// Every builder returns a new widget without a parent; what else it makes is a Qt child of
// that widget. Connections from a widget to a parameter have the parameter as context and the
// other direction the widget, so whichever of the two dies first takes its connections along.
// GUI thread only.

// Text of the box is the parameter's name; a partial state counts as unchecked.
QCheckBox* makeCheckBox(FilterParameterBool* param);
// Shows the colour as upper-case "#RRGGBB" text on its own background; a click asks for a
// new colour.
QPushButton* makeColorButton(FilterParameterColor* param);
// One item per option (data: the option's value). Follows the parameter too: the item whose
// data equals the value becomes current, and a value without an item leaves it as it is.
HKComboBox* makeEnumCombo(FilterParameterEnum* param);
// A row of radio buttons, one per option (the option's value is the button's id); a value
// without a button logs a warning and changes nothing.
QWidget* makeEnumRadio(FilterParameterEnum* param);
// The value with two decimals; the user may type more, and what is typed is written when
// editing finishes. Numbers are read and validated in the C locale.
QLineEdit* makeFloatLineEdit(FilterParameterFloatRange* param, int width);
// The value in decimal, 52 pixels wide; not tied to the parameter's enabled flag.
QLineEdit* makeIntLineEdit(FilterParameterIntRange* param);
// Positions count the parameter's steps (see slidermath.h).
QSlider* makeFloatSlider(FilterParameterFloatRange* param);
QSlider* makeIntSlider(FilterParameterIntRange* param);
// A slider (stretch 3) and a line edit (stretch 1) in one row. The renderer is not used.
QWidget* makeEditor(FilterParameterFloatRange* param, Renderer* renderer, int editWidth);
QWidget* makeEditor(FilterParameterIntRange* param, Renderer* renderer);
// The widget's enabled state follows the parameter's enabled flag.
void bindEnabled(FilterParameter* param, QWidget* widget);

// Text and style sheet of a colour button for a colour.
void updateColorButton(QPushButton* button, const QColor& color);

// What a colour button asks for a new colour: an invalid colour means cancelled. The default
// runs the modal colour dialog; tests install their own. An empty function restores it.
using ColorChooser = std::function<QColor(const QColor& initial, QWidget* parent, const QString& title)>;
void setColorChooser(ColorChooser chooser);
