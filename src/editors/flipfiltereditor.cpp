/*
 * Builds one unlabelled form row holding the horizontal and vertical flip check boxes, spaced only
 * by a fixed 24-pixel gap and pushed left by a trailing stretch; the renderer is unused.
 */
#include "editors/flipfiltereditor.h"

#include "editors/paramwidgets.h"
#include "filters/filterparameterbool.h"
#include "filters/fliprotatefilter.h"
#include "widgets/hboxbase.h"

#include <QCheckBox>
#include <QFormLayout>

FlipFilterEditor::FlipFilterEditor(FlipRotateFilter* filter, Renderer*, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    auto* row = new HBoxBase;
    row->setSpacing(0);
    row->addWidget(makeCheckBox(filter->flipHzParam()));
    row->addSpacing(24);
    row->addWidget(makeCheckBox(filter->flipVtParam()));
    row->addStretch(1);
    contentForm()->addRow(row);
}

FlipFilterEditor::~FlipFilterEditor() = default;
