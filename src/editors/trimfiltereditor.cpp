#include "editors/trimfiltereditor.h"

#include "editors/paramwidgets.h"
#include "context/trimfilter.h"
#include "widgets/hboxbase.h"
#include "widgets/labelheader.h"
#include "widgets/lineeditwidth.h"
#include "widgets/styleclasses.h"

#include <QLineEdit>

namespace trimfiltereditor_detail {

// Frame numbers grow past what the builder's fixed width holds: the edit keeps the normal
// padding and widens with its text, from four digits up.
QLineEdit* frameEdit(FilterParameterIntRange* param)
{
    QLineEdit* edit = makeIntLineEdit(param);
    removeClass(edit, QStringLiteral("noVerticalPadding"));
    fitLineEditWidth(edit, 4, 0);
    return edit;
}

} // namespace trimfiltereditor_detail

TrimFilterEditor::TrimFilterEditor(TrimFilter* filter, Renderer*, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    using trimfiltereditor_detail::frameEdit;
    auto* row = new HBoxBase;
    row->addWidget(frameEdit(filter->firstParam()));
    row->addSpacing(16);
    row->addWidget(new LabelHeader(QStringLiteral("to")));
    row->addSpacing(16);
    row->addWidget(frameEdit(filter->lastParam()));
    row->addStretch(1);
    addRow(tr("Frames"), row);
}

TrimFilterEditor::~TrimFilterEditor() = default;
