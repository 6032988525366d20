#include "editors/sharpenfiltereditor.h"

#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/sharpenfilter.h"

#include <QFormLayout>
#include <QPointer>

class SharpenFilterEditorPrivate
{
public:
    SharpenFilterEditor* q;
    // The filter may go before the editor (the stack drops an unapplied one); the rebuild is
    // only ever run by the filter's own signal or while it is alive.
    QPointer<SharpenFilter> filter;
    Renderer* renderer;
    // Rows present right after the method row: the method's rows start here.
    int baseRowCount = 0;
};

SharpenFilterEditor::SharpenFilterEditor(SharpenFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
    , d(std::make_unique<SharpenFilterEditorPrivate>(SharpenFilterEditorPrivate{this, filter, renderer}))
{
    addParameter(filter->filterTypeParam(), renderer, ENUM_AS_COMBO);
    d->baseRowCount = contentForm()->rowCount();
    connect(filter->filterTypeParam(), &FilterParameterEnum::valueChanged, this, &SharpenFilterEditor::rebuildRows);
    rebuildRows();
}

SharpenFilterEditor::~SharpenFilterEditor() = default;

void SharpenFilterEditor::rebuildRows()
{
    QFormLayout* form = contentForm();
    for (int row = form->rowCount() - 1; row >= d->baseRowCount; --row)
        form->removeRow(row);
    SharpenFilter* filter = d->filter;
    if (!filter)
        return;
    switch (filter->filterTypeParam()->value()) {
    case SharpenFilter::Mask:
        addParameter(filter->maskStrengthParam(), d->renderer, 52);
        addParameter(filter->maskSizeParam(), d->renderer, 52);
        break;
    case SharpenFilter::CAS:
        addParameter(filter->casStrengthParam(), d->renderer, 52);
        break;
    default:
        break;
    }
}
