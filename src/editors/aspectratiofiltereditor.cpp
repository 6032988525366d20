#include "editors/aspectratiofiltereditor.h"

#include "editors/paramwidgets.h"
#include "filters/aspectratiofilter.h"
#include "filters/filterparameterenumt.h"
#include "filters/filterparameterintrange.h"
#include "widgets/hkcombobox.h"
#include "widgets/labelbody.h"
#include "widgets/styleclasses.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

class AspectRatioFilterEditorPrivate
{
public:
    AspectRatioFilterEditor* q;
    // The filter may go before the editor (the stack drops an unapplied one); the rebuild is
    // only ever run by the filter's own signal or while it is alive.
    QPointer<AspectRatioFilter> filter;
    Renderer* renderer;
    // Rows present right after the method row: the method's rows start here.
    int baseRowCount = 0;
};

void bindVisibleToCustomRatio(FilterParameterEnum* ratio, QWidget* widget)
{
    const auto follow = [widget](int value) { widget->setVisible(value == AspectRatioFilter::RATIO_CUSTOM); };
    QObject::connect(ratio, &FilterParameterEnum::valueChanged, widget, follow);
    follow(ratio->value());
}

AspectRatioFilterEditor::AspectRatioFilterEditor(AspectRatioFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
    , d(std::make_unique<AspectRatioFilterEditorPrivate>(AspectRatioFilterEditorPrivate{this, filter, renderer}))
{
    addParameter(filter->methodParam(), renderer, ENUM_AS_RADIO);
    d->baseRowCount = contentForm()->rowCount();
    connect(filter->methodParam(), &FilterParameterEnum::valueChanged, this, &AspectRatioFilterEditor::rebuildRows);
    rebuildRows();
}

AspectRatioFilterEditor::~AspectRatioFilterEditor() = default;

void AspectRatioFilterEditor::rebuildRows()
{
    QFormLayout* form = contentForm();
    for (int row = form->rowCount() - 1; row >= d->baseRowCount; --row)
        form->removeRow(row);
    AspectRatioFilter* filter = d->filter;
    if (!filter || filter->methodParam()->value() != AspectRatioFilter::METHOD_RESAMPLE)
        return;

    addParameter(filter->preserveParam(), d->renderer, ENUM_AS_RADIO);

    FilterParameterEnum* ratio = filter->ratioParam();
    auto* ratioRow = new QHBoxLayout;
    // The space ToolBox::addRow puts above a row's label.
    ratioRow->setContentsMargins(0, 22, 0, 0);
    ratioRow->setSpacing(8);
    ratioRow->addWidget(makeEnumCombo(ratio));
    QLineEdit* customWidth = makeIntLineEdit(filter->customRatioWParam());
    removeClass(customWidth, QStringLiteral("noVerticalPadding"));
    ratioRow->addWidget(customWidth);
    auto* by = new LabelBody(QStringLiteral("x"));
    by->setAlignment(Qt::AlignCenter);
    by->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ratioRow->addWidget(by);
    QLineEdit* customHeight = makeIntLineEdit(filter->customRatioHParam());
    removeClass(customHeight, QStringLiteral("noVerticalPadding"));
    ratioRow->addWidget(customHeight);
    ratioRow->addStretch(1);
    form->addRow(ratioRow);
    // Bound once in the form: shown without a parent, a widget would become a window.
    for (QWidget* custom : {static_cast<QWidget*>(customWidth), static_cast<QWidget*>(by), static_cast<QWidget*>(customHeight)})
        bindVisibleToCustomRatio(ratio, custom);

    addParameter(filter->interpolationParam(), d->renderer, ENUM_AS_COMBO);
}
