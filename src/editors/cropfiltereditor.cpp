#include "editors/cropfiltereditor.h"

#include "editors/sizelinkmath.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "view/rectangletool.h"
#include "view/renderer.h"
#include "widgets/hkcombobox.h"
#include "widgets/labelheader.h"
#include "widgets/paramloopctx.h"
#include "widgets/styleclasses.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include <functional>

namespace cropfiltereditor_detail {

QString tr(const char* text)
{
    return QCoreApplication::translate("CropFilterEditor", text);
}

QHBoxLayout* plainRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// One side's edit: starts with the stored side in the general format, shows later sides
// truncated, and writes every whole number typed.
QLineEdit* sideEdit(CropRectFilterParameter* param, double (QRectF::*side)() const,
                    void (CropRectFilterParameter::*set)(int))
{
    auto* edit = new QLineEdit;
    edit->setMaximumWidth(60);
    edit->setAlignment(Qt::AlignCenter);
    auto* validator = new QIntValidator(edit);
    validator->setBottom(0);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    edit->setText(QString::number((param->value().*side)(), 'g', 6));
    QObject::connect(param, &CropRectFilterParameter::valueChanged, edit, [edit, side](const QRectF& rect) {
        // Showing a value never writes it back.
        const QSignalBlocker block(edit);
        edit->setText(sizelinkmath::truncatedText((rect.*side)()));
    });
    QObject::connect(edit, &QLineEdit::textChanged, param, [param, set](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        if (ok && value >= 0)
            (param->*set)(value);
    });
    return edit;
}

} // namespace cropfiltereditor_detail

using namespace cropfiltereditor_detail;

CropFilterEditor::CropFilterEditor(CropFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
    , m_filter(filter)
    , m_editHold(filter->cropRectParam(), [param = filter->cropRectParam()] { param->setEdit(false); })
{
    CropRectFilterParameter* param = filter->cropRectParam();
    param->setEdit(true);

    m_tool = new RectangleTool(this);
    // The proportion goes first: given after the rectangle, the tool would reshape the stored
    // rectangle to it and write that back, and opening must change nothing.
    m_tool->setAspectRatio(param->arFrac());
    m_installedTool.reset(renderer, m_tool);
    m_tool->setImageRect(param->value());

    if (renderer)
        connect(renderer, &Renderer::contentSizeChanged, m_tool, &RectangleTool::onContentSizeChanged);
    connect(filter, &ImageFilter::isAppliedChanged, this, [this](bool applied) {
        if (applied)
            m_installedTool.remove();
        else
            m_installedTool.install();
        if (m_filter)
            m_filter->cropRectParam()->setEdit(!applied);
    });
    // Both sides store and signal only on a change, but a rectangle that is not numbers (a
    // session's inf or NaN) never compares equal to itself: the echo is cut by a guard.
    auto* loop = new ParamLoopCtx(m_tool);
    connect(m_tool, &RectangleTool::imageRectChanged, param, [param, loop](const QRectF& rect) {
        const ParamLoopGuard guard = loop->enter();
        if (guard)
            param->setValue(rect);
    });
    connect(param, &CropRectFilterParameter::valueChanged, m_tool, [tool = m_tool, loop](const QRectF& rect) {
        const ParamLoopGuard guard = loop->enter();
        if (guard)
            tool->setImageRect(rect);
    });
    connect(param, &CropRectFilterParameter::arFracChanged, m_tool, &RectangleTool::setAspectRatio);

    addRow(tr("Constrain Proportion"), makeCropProportionEditor(param));
    addRow(tr("Custom"), makeCropSizeEditor(param));
}

CropFilterEditor::~CropFilterEditor()
{
    // Another form's tool, installed before this editor goes, stays.
    m_installedTool.remove();
    m_editHold.release();
}

void updateCropAspectRatio(CropRectFilterParameter* param, QComboBox* presets, QAbstractButton* constrain)
{
    const auto chosen = CropRectFilterParameter::AspectRatio(presets->currentData().toInt());
    param->setAspectRatio(constrain->isChecked() ? chosen : CropRectFilterParameter::AR_None);
}

QWidget* makeCropProportionEditor(CropRectFilterParameter* param)
{
    auto* row = new QWidget;
    QHBoxLayout* layout = plainRow(row);

    auto* constrain = new QCheckBox;
    auto* presets = new HKComboBox;
    const struct {
        const char* text;
        CropRectFilterParameter::AspectRatio ratio;
    } items[] = {{QT_TRANSLATE_NOOP("CropFilterEditor", "16:9"), CropRectFilterParameter::AR_16_9},
                 {QT_TRANSLATE_NOOP("CropFilterEditor", "4:3"), CropRectFilterParameter::AR_4_3},
                 {QT_TRANSLATE_NOOP("CropFilterEditor", "1:1"), CropRectFilterParameter::AR_1_1},
                 {QT_TRANSLATE_NOOP("CropFilterEditor", "3:2"), CropRectFilterParameter::AR_3_2},
                 {QT_TRANSLATE_NOOP("CropFilterEditor", "5:4"), CropRectFilterParameter::AR_5_4}};
    for (const auto& item : items)
        presets->addItem(tr(item.text), int(item.ratio));
    auto* upright = new QCheckBox;
    addClass(upright, QStringLiteral("flipAR"));

    // The row shows what the filter holds (a restored session, an earlier editing) before any
    // link is made, so that showing it writes nothing.
    const CropRectFilterParameter::AspectRatio stored = param->aspectRatio();
    const int storedIndex = presets->findData(int(stored));
    constrain->setChecked(stored != CropRectFilterParameter::AR_None && storedIndex >= 0);
    presets->setCurrentIndex(storedIndex >= 0 ? storedIndex : 0);
    upright->setChecked(param->invertAspectRatio());

    layout->addWidget(constrain);
    layout->addWidget(presets);
    layout->addWidget(upright);
    layout->addStretch(1);

    const auto update = [param, presets, constrain] { updateCropAspectRatio(param, presets, constrain); };
    QObject::connect(presets, &QComboBox::currentIndexChanged, param, update);
    QObject::connect(constrain, &QAbstractButton::clicked, param, update);
    // Stored even while unconstrained: it applies once a proportion is chosen.
    QObject::connect(upright, &QAbstractButton::clicked, param,
                     [param](bool checked) { param->setInvertAspectRatio(checked); });
    return row;
}

QWidget* makeCropSizeEditor(CropRectFilterParameter* param)
{
    auto* row = new QWidget;
    QHBoxLayout* layout = plainRow(row);
    layout->addWidget(sideEdit(param, &QRectF::width, &CropRectFilterParameter::setWidth));
    layout->addWidget(new LabelHeader(QStringLiteral("x")));
    layout->addWidget(sideEdit(param, &QRectF::height, &CropRectFilterParameter::setHeight));
    layout->addStretch(1);
    return row;
}
