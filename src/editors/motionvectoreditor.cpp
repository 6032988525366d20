/*
 * Builds the motion vector filter's editor: the analysis mode as radio buttons, then a rebuildable
 * block of rows for the current mode. That block holds check boxes bound to the filter's draw
 * parameters and a legend of colour swatches. The mode parameter's valueChanged drives
 * rebuildRows. It deletes every row from the stored index down, then adds rows for prediction mode
 * or for quantization mode. The helpers in the detail namespace turn a colour into a style sheet
 * and put a swatch and its label into one legend row.
 */
#include "editors/motionvectoreditor.h"

#include "editors/paramwidgets.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparameterenum.h"
#include "filters/motionvectorfilter.h"
#include "widgets/gridbase.h"
#include "widgets/hboxbase.h"
#include "widgets/labelbody.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QSpacerItem>

#include <iterator>

namespace motionvectoreditor_detail {

// The swatch's style sheet: the named colour when opaque, else the rgba form, whose border
// keeps a transparent swatch visible. `text` is empty for a swatch without a number.
QString swatchStyle(const QColor& fill, const QColor& text)
{
    // QColor::name() gives the "#rrggbb" form. An invalid text colour adds nothing, so the label
    // keeps its default text colour.
    const QString textPart = text.isValid() ? QStringLiteral("color: \"%1\"; ").arg(text.name()) : QString();
    if (fill.alpha() == 255)
        return QStringLiteral("background-color: \"%1\"; %2border-radius: 0px").arg(fill.name(), textPart);
    // The alpha is written with the 'g' format. A red fill with alpha 128 gives "rgba(255, 0, 0,
    // 0.501961)".
    return QStringLiteral("background-color: rgba(%1, %2, %3, %4); %5border-radius: 0px; border-color: white; "
                          "border-width: 1")
        .arg(fill.red())
        .arg(fill.green())
        .arg(fill.blue())
        .arg(fill.alphaF(), 0, 'g')
        .arg(textPart);
}

QHBoxLayout* legendRow(QWidget* swatch, const QString& label)
{
    // Fixing both the minimum and maximum size keeps every swatch a 24 by 24 square whatever its
    // content.
    swatch->setAutoFillBackground(true);
    swatch->setMinimumSize(24, 24);
    swatch->setMaximumSize(24, 24);
    // The row is returned without a parent. The caller's addRow takes it into the form.
    auto* row = new HBoxBase;
    row->setContentsMargins(0, 8, 0, 0);
    row->addWidget(swatch);
    row->addSpacing(16);
    row->addWidget(new LabelBody(label));
    row->addStretch(1);
    return row;
}

} // namespace motionvectoreditor_detail

using namespace motionvectoreditor_detail;

class MotionVectorEditorPrivate
{
public:
    MotionVectorFilter* filter;
    Renderer* renderer;
    // Rows from this index on depend on the mode.
    int firstModeRow = 0;
};

MotionVectorEditor::MotionVectorEditor(MotionVectorFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
    , d(std::make_unique<MotionVectorEditorPrivate>(MotionVectorEditorPrivate{filter, renderer}))
{
    addParameter(filter->analysisMode(), renderer, ENUM_AS_RADIO);
    addSpacerRow(12);
    // The count is taken after the mode row and its spacer, so a rebuild deletes only the
    // mode-dependent rows that follow.
    d->firstModeRow = contentForm()->rowCount();
    // The connection ends with the filter, the only caller of the rebuild after construction.
    connect(filter->analysisMode(), &FilterParameterEnum::valueChanged, this, &MotionVectorEditor::rebuildRows);
    // The first build has no signal behind it, so it is called here with the parameter's current
    // value.
    rebuildRows(filter->analysisMode()->value());
}

MotionVectorEditor::~MotionVectorEditor() = default;

void MotionVectorEditor::addSpacerRow(int height)
{
    // A fixed-height spacer with a minimum horizontal policy adds vertical space without claiming
    // width.
    contentForm()->addItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed));
}

void MotionVectorEditor::rebuildRows(int mode)
{
    QFormLayout* form = contentForm();
    // Rows are removed from the bottom up so the indices still to visit do not shift.
    // QFormLayout::removeRow deletes the row's widgets, and with them the old check boxes and
    // their connections.
    for (int row = form->rowCount() - 1; row >= d->firstModeRow; --row)
        form->removeRow(row);
    // Every mode other than PREDICTION gets the quantization rows.
    if (mode != MotionVectorFilter::PREDICTION)
        makeQuantizationRows();
    else
        makePredictionRows();
}

void MotionVectorEditor::makePredictionRows()
{
    MotionVectorFilter* filter = d->filter;
    addSpacerRow(12);
    addHeader(tr("Display"));
    addSpacerRow(4);
    auto* grid = new GridBase;
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(8);
    // The boxes fill a two-column grid with three rows, the last row holding one box. Stretching
    // the empty column 2 keeps them packed to the left.
    grid->addWidget(makeCheckBox(filter->drawMVBlockType()), 0, 0);
    grid->addWidget(makeCheckBox(filter->drawMVBlockId()), 0, 1);
    grid->addWidget(makeCheckBox(filter->drawMVPVector()), 1, 0);
    grid->addWidget(makeCheckBox(filter->drawMVBForwardVector()), 1, 1);
    grid->addWidget(makeCheckBox(filter->drawMVBBackwardVector()), 2, 0);
    grid->setColumnStretch(2, 1);
    contentForm()->addRow(grid);
    addSpacerRow(24);
    addHeader(tr("Legend"));
    struct Line {
        const char* label;
        int type;
    };
    // Each label is paired with the number given to MotionVectorFilter::blockTypeBrush. QT_TR_NOOP
    // only marks the text for translation, and tr translates it when the row is made.
    static constexpr Line lines[] = {
        {QT_TR_NOOP("I (Full)"), 0},
        {QT_TR_NOOP("I (Partition)"), 1},
        {QT_TR_NOOP("Lossless"), 3},
        {QT_TR_NOOP("P (Full)"), 4},
        {QT_TR_NOOP("P (Partition)"), 5},
        {QT_TR_NOOP("B (Uni-directional)"), 6},
        {QT_TR_NOOP("B (Bi-directional)"), 7},
        {QT_TR_NOOP("B-Direct"), 8},
        {QT_TR_NOOP("GMC"), 9},
        {QT_TR_NOOP("Skip"), 10},
        {QT_TR_NOOP("None"), 11},
    };
    // One legend row per entry, in table order.
    for (const Line& line : lines)
        contentForm()->addRow(makeBlockTypeLegendRow(tr(line.label), line.type));
}

void MotionVectorEditor::makeQuantizationRows()
{
    MotionVectorFilter* filter = d->filter;
    addSpacerRow(12);
    addHeader(tr("Display"));
    addSpacerRow(4);
    auto* boxes = new HBoxBase;
    boxes->setSpacing(0);
    boxes->addWidget(makeCheckBox(filter->drawQuantisationBlock()));
    boxes->addSpacing(24);
    boxes->addWidget(makeCheckBox(filter->drawQuantisationValue()));
    boxes->addStretch(1);
    contentForm()->addRow(boxes);
    addSpacerRow(24);
    addHeader(tr("Legend"));
    // The position of each range in this table is the index passed to quantisationColor, 0 to 4.
    static constexpr const char* ranges[] = {
        QT_TR_NOOP("0 - 10"), QT_TR_NOOP("11 - 20"), QT_TR_NOOP("21 - 30"), QT_TR_NOOP("31 - 40"), QT_TR_NOOP("41 - 50"),
    };
    for (int range = 0; range < int(std::size(ranges)); ++range)
        contentForm()->addRow(makeQuantizationLegendRow(tr(ranges[range]), range));
}

QHBoxLayout* MotionVectorEditor::makeBlockTypeLegendRow(const QString& label, int type)
{
    // The brush supplies the swatch's fill, its text colour and the number drawn on it.
    const MotionVectorFilter::BlockBrush brush = MotionVectorFilter::blockTypeBrush(type);
    auto* swatch = new QLabel(this);
    swatch->setFrameShape(QFrame::Panel);
    swatch->setFrameShadow(QFrame::Raised);
    swatch->setStyleSheet(swatchStyle(brush.fill, brush.text));
    swatch->setNum(brush.label);
    // setNum has already set the text. Plain text format keeps Qt from interpreting it as rich
    // text.
    swatch->setTextFormat(Qt::PlainText);
    swatch->setAlignment(Qt::AlignCenter);
    return legendRow(swatch, label);
}

QHBoxLayout* MotionVectorEditor::makeQuantizationLegendRow(const QString& label, int range)
{
    // A plain frame without text. The invalid QColor makes swatchStyle leave out the text colour.
    auto* swatch = new QFrame(this);
    swatch->setFrameShape(QFrame::Panel);
    swatch->setFrameShadow(QFrame::Raised);
    swatch->setStyleSheet(swatchStyle(MotionVectorFilter::quantisationColor(range), QColor()));
    return legendRow(swatch, label);
}
