/*
 * Builds the common part of every filter editor: a footer with Apply/Remove and Reset buttons,
 * made only for user filters that want at least one, and a family of addParameter overloads that
 * each turn one parameter into a labelled row through the shared widget builders.
 */
#include "editors/imagefiltereditor.h"

#include "editors/paramwidgets.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/imagefilter.h"
#include "widgets/hboxbase.h"
#include "widgets/hkcombobox.h"
#include "widgets/hzseparator.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>

ImageFilterEditor::ImageFilterEditor(ImageFilter* filter, QWidget* parent)
    : ToolBox(parent)
{
    const ImageFilter::FilterFlags flags = filter->flags();
    // Returns before the footer separator is shown or any button made.
    if (!filter->isUserFilter())
        return;
    if (flags.testFlag(ImageFilter::NoApplyButton) && flags.testFlag(ImageFilter::NoResetButton))
        return;

    footerSeparator()->show();
    auto* box = new HBoxBase;
    box->setSpacing(16);
    if (!flags.testFlag(ImageFilter::NoApplyButton)) {
        auto* apply = new QPushButton;
        updateApplyButton(apply, filter->isApplied());
        // The click toggles rather than sets, so one button both applies and removes; with the
        // filter as context the connection ends when the filter goes.
        connect(apply, &QPushButton::clicked, filter, [filter] { filter->setIsApplied(!filter->isApplied()); });
        // Keeps the text right however the flag changes, including changes made elsewhere.
        connect(filter, &ImageFilter::isAppliedChanged, apply, [apply](bool applied) { updateApplyButton(apply, applied); });
        box->addWidget(apply);
    }
    if (!flags.testFlag(ImageFilter::NoResetButton)) {
        auto* reset = new QPushButton(tr("Reset"));
        connect(reset, &QPushButton::clicked, filter, &ImageFilter::resetParameters);
        box->addWidget(reset);
    }
    box->addStretch(1);
    // The whole button line goes in as one spanning row of the footer form.
    footerForm()->addRow(box);
}

ImageFilterEditor::~ImageFilterEditor() = default;

void ImageFilterEditor::updateApplyButton(QPushButton* button, bool applied)
{
    button->setText(applied ? tr("Remove") : tr("Apply"));
}

void ImageFilterEditor::addParameter(FilterParameterBool* param, Renderer*)
{
    addRow(param->name(), makeCheckBox(param));
}

void ImageFilterEditor::addParameter(FilterParameterColor* param, Renderer*)
{
    addRow(param->name(), makeColorButton(param));
}

void ImageFilterEditor::addParameter(FilterParameterEnum* param, Renderer*, EnumDisplayStyle style)
{
    // Any style other than ENUM_AS_RADIO gives a combo box.
    QWidget* widget = style == ENUM_AS_RADIO ? makeEnumRadio(param) : static_cast<QWidget*>(makeEnumCombo(param));
    addRow(param->name(), widget);
}

void ImageFilterEditor::addParameter(FilterParameterFloatRange* param, Renderer* renderer, int editWidth)
{
    addRow(param->name(), makeEditor(param, renderer, editWidth));
}

void ImageFilterEditor::addParameter(FilterParameterIntRange* param, Renderer* renderer)
{
    addRow(param->name(), makeEditor(param, renderer));
}
