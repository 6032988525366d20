/*
 * Gathers the five overlay switches into one column of check boxes under a single "Data Overlay"
 * label, then adds the text colour, size and position as ordinary parameter rows, the position as
 * a combo box.
 */
#include "editors/frameinfofiltereditor.h"

#include "editors/paramwidgets.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterintrange.h"
#include "filters/frameinfofilter.h"

#include <QCheckBox>
#include <QVBoxLayout>

FrameInfoFilterEditor::FrameInfoFilterEditor(FrameInfoFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    auto* lines = new QVBoxLayout;
    // The column gets 8 pixels above and below, setting it apart from the rows around it.
    lines->setContentsMargins(0, 8, 0, 8);
    for (FilterParameterBool* line : {filter->showFrameNumberParam(), filter->showFrameDurationParam(), filter->showPtsParam(),
                                      filter->showFrameTypeParam(), filter->showFilenameParam()})
        lines->addWidget(makeCheckBox(line));
    addRow(tr("Data Overlay"), lines);
    addParameter(filter->textColorParam(), renderer);
    addParameter(filter->textSizeParam(), renderer);
    addParameter(filter->textPositionParam(), renderer, ENUM_AS_COMBO);
}

FrameInfoFilterEditor::~FrameInfoFilterEditor() = default;
