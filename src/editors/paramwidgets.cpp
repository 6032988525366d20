/*
 * Builds one widget per typed filter parameter, each bound both ways through a pair of
 * connections. Each builder follows the same order: make the widget, give it a ParamLoopCtx child,
 * show the parameter's current value, then connect the widget to the parameter and back. The
 * widget's enabled state is then tied to the parameter's flag. Each write in either direction runs
 * under a guard from that ctx, so the echo of a write is dropped inside the same widget. Colour
 * buttons ask for colours through a replaceable chooser held in a function-local static.
 */
#include "editors/paramwidgets.h"

#include "editors/slidermath.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "widgets/hkcombobox.h"
#include "widgets/lineeditwidth.h"
#include "widgets/paramloopctx.h"
#include "widgets/styleclasses.h"
#include "widgets/ui.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

Q_LOGGING_CATEGORY(lcParamWidgets, "holvik.editors.widgets", QtInfoMsg)

namespace paramwidgets_detail {

ColorChooser& colorChooser()
{
    // The chooser is created on first use and stays empty, meaning the Qt dialog, until
    // setColorChooser stores a function.
    static ColorChooser chooser;
    return chooser;
}

QColor chooseColor(const QColor& initial, QWidget* parent, const QString& title)
{
    // An empty std::function converts to false, so the modal QColorDialog runs instead.
    if (const ColorChooser& chooser = colorChooser())
        return chooser(initial, parent, title);
    return QColorDialog::getColor(initial, parent, title);
}

Qt::CheckState checkState(bool value)
{
    return value ? Qt::Checked : Qt::Unchecked;
}

QString floatText(float value)
{
    // Fixed notation with two decimals: 3 becomes "3.00" and -100 becomes "-100.00".
    return QString::number(value, 'f', 2);
}

slidermath::Range floatRange(const FilterParameterFloatRange* param)
{
    return slidermath::floatRange(param->min, param->max, param->step, param->logScale != 0);
}

} // namespace paramwidgets_detail

using namespace paramwidgets_detail;

void setColorChooser(ColorChooser chooser)
{
    colorChooser() = std::move(chooser);
}

void bindEnabled(FilterParameter* param, QWidget* widget)
{
    widget->setEnabled(param->enabled());
    // The widget is the connection's context, so the connection ends when the widget is destroyed.
    QObject::connect(param, &FilterParameter::enabledChanged, widget, [widget](bool enabled) { widget->setEnabled(enabled); });
}

QCheckBox* makeCheckBox(FilterParameterBool* param)
{
    auto* box = new QCheckBox(param->name());
    // The ctx is a Qt child of the box and dies with it. The lambdas below capture it raw, but
    // their connections die with the box too.
    auto* ctx = new ParamLoopCtx(box);
    box->setCheckState(checkState(param->value()));
    QObject::connect(box, &QCheckBox::stateChanged, param, [param, ctx](int state) {
        // The guard is false while this widget's ctx is already entered. A click writes the
        // parameter, the parameter's valueChanged comes back here, and the second lambda finds the
        // guard taken and leaves the box alone.
        const ParamLoopGuard guard = ctx->enter();
        // A partially checked state compares unequal to Qt::Checked and writes false.
        if (guard)
            param->setValue(state == Qt::Checked);
    });
    QObject::connect(param, &FilterParameterBool::valueChanged, box, [param, box, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            box->setCheckState(checkState(param->value()));
    });
    bindEnabled(param, box);
    return box;
}

void updateColorButton(QPushButton* button, const QColor& color)
{
    button->setText(color.name().toUpper());
    // Dark colours get white text and light ones black. For example, #202020 has lightness 32, so
    // its text is white.
    const QString text = color.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black");
    button->setStyleSheet(QStringLiteral(".colorButton { background-color: %1; color: %2 }").arg(color.name(), text));
}

QPushButton* makeColorButton(FilterParameterColor* param)
{
    auto* button = new QPushButton;
    addClass(button, QStringLiteral("colorButton"));
    auto* ctx = new ParamLoopCtx(button);
    updateColorButton(button, param->value());
    QObject::connect(button, &QPushButton::clicked, param, [param, button, ctx] {
        // The dialog runs its own event loop, in which the editor or the filter may go.
        const QPointer<FilterParameterColor> alive(param);
        const QPointer<QPushButton> shown(button);
        const QString title = QCoreApplication::translate("FilterParameterColor", "Select color");
        const QColor color = chooseColor(param->value(), button, title);
        // An invalid colour means the user cancelled. The pointers detect a parameter or button
        // destroyed while the dialog's own event loop ran.
        if (!color.isValid() || !alive || !shown)
            return;
        const ParamLoopGuard guard = ctx->enter();
        if (!guard)
            return;
        param->setValue(color);
        // The button is updated directly because the guard held here blocks the valueChanged path.
        // It reads the value back from the parameter rather than showing the chosen colour.
        updateColorButton(button, param->value());
    });
    QObject::connect(param, &FilterParameterColor::valueChanged, button, [param, button, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            updateColorButton(button, param->value());
    });
    bindEnabled(param, button);
    return button;
}

HKComboBox* makeEnumCombo(FilterParameterEnum* param)
{
    auto* combo = new HKComboBox;
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* ctx = new ParamLoopCtx(combo);
    const int value = param->value();
    // This stays -1 when no option matches. The combo then keeps the first item current, which
    // QComboBox selects when the first item is added.
    int current = -1;
    for (const FilterParameterEnum::Option& option : param->options()) {
        combo->addItem(option.label, QVariant(option.value));
        if (option.value == value)
            current = combo->count() - 1;
    }
    if (current >= 0)
        combo->setCurrentIndex(current);
    combo->setMinimumContentsLength(14);
    // activated fires only for user choices, not for setCurrentIndex. Items were added in option
    // order, so the index maps straight to the option.
    QObject::connect(combo, &QComboBox::activated, param, [param, ctx](int index) {
        const ParamLoopGuard guard = ctx->enter();
        if (guard && index >= 0 && index < param->options().size())
            param->setValue(param->options().at(index).value);
    });
    QObject::connect(param, &FilterParameterEnum::valueChanged, combo, [param, combo, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (!guard)
            return;
        // The item is found by its stored option value rather than by position.
        const int index = combo->findData(QVariant(param->value()));
        if (index >= 0)
            combo->setCurrentIndex(index);
    });
    bindEnabled(param, combo);
    return combo;
}

QWidget* makeEnumRadio(FilterParameterEnum* param)
{
    UI<QWidget> root;
    QButtonGroup* group = nullptr;
    QWidget* container = root.hbox([&](UI<QWidget>& row) {
        row.layout->setSpacing(24);
        // The group is a child of the row widget and is deleted with it.
        group = new QButtonGroup(row.widget);
        group->setExclusive(true);
        const int value = param->value();
        for (const FilterParameterEnum::Option& option : param->options()) {
            QRadioButton* button = row.add<QRadioButton>({}, option.label);
            button->setChecked(option.value == value);
            // The option's value doubles as the button id, so idClicked and group->button use
            // values directly.
            group->addButton(button, option.value);
            bindEnabled(param, button);
        }
    });
    auto* ctx = new ParamLoopCtx(container);
    // idClicked fires only on user clicks, not on setChecked.
    QObject::connect(group, &QButtonGroup::idClicked, param, [param, ctx](int id) {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            param->setValue(id);
    });
    QObject::connect(param, &FilterParameterEnum::valueChanged, container, [group, ctx](int value) {
        const ParamLoopGuard guard = ctx->enter();
        if (!guard)
            return;
        if (QAbstractButton* button = group->button(value))
            button->setChecked(true);
        else
            qCWarning(lcParamWidgets) << "unexpected value";
    });
    return container;
}

QLineEdit* makeFloatLineEdit(FilterParameterFloatRange* param, int width)
{
    auto* edit = new QLineEdit;
    edit->setAlignment(Qt::AlignCenter);
    addClass(edit, QStringLiteral("noVerticalPadding"));
    // The width asked for, or more where the ends of the range would be cut ("-100.00").
    fitLineEditToTexts(edit, {floatText(param->min), floatText(param->max)}, width);
    auto* ctx = new ParamLoopCtx(edit);
    edit->setText(floatText(param->value()));
    // A limit of 1000 decimals lets the user type any precision within the parameter's range.
    auto* validator = new QDoubleValidator(param->min, param->max, 1000, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // QString::toDouble reads the C locale; the validator has to accept what it reads.
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    // QLineEdit emits editingFinished only for text the validator accepts. Typing 1.234 writes
    // 1.234, and the guard keeps the edit from being reset to "1.23".
    QObject::connect(edit, &QLineEdit::editingFinished, param, [param, edit, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (!guard)
            return;
        bool ok = false;
        const double value = edit->text().toDouble(&ok);
        if (ok)
            param->setValue(static_cast<float>(value));
    });
    QObject::connect(param, &FilterParameterFloatRange::valueChanged, edit, [param, edit, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            edit->setText(floatText(param->value()));
    });
    bindEnabled(param, edit);
    return edit;
}

QLineEdit* makeIntLineEdit(FilterParameterIntRange* param)
{
    auto* edit = new QLineEdit;
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(52);
    addClass(edit, QStringLiteral("noVerticalPadding"));
    auto* ctx = new ParamLoopCtx(edit);
    edit->setText(QString::number(param->value()));
    auto* validator = new QIntValidator(param->min, param->max, edit);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    QObject::connect(edit, &QLineEdit::editingFinished, param, [param, edit, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (!guard)
            return;
        bool ok = false;
        // Base 10 keeps text such as "010" decimal.
        const int value = edit->text().toInt(&ok, 10);
        if (ok)
            param->setValue(value);
    });
    QObject::connect(param, &FilterParameterIntRange::valueChanged, edit, [param, edit, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            edit->setText(QString::number(param->value()));
    });
    // No bindEnabled here, unlike the other builders.
    return edit;
}

QSlider* makeFloatSlider(FilterParameterFloatRange* param)
{
    auto* slider = new QSlider(Qt::Horizontal);
    // One arrow-key step moves one parameter step.
    slider->setSingleStep(1);
    auto* ctx = new ParamLoopCtx(slider);
    const slidermath::Range range = floatRange(param);
    slider->setRange(range.minimum, range.maximum);
    // The lambda copies the range. A value with no position leaves the slider where it is.
    const auto place = [param, slider, range] {
        const std::optional<int> position =
            slidermath::floatPosition(param->value(), param->step, param->logScale != 0, range);
        if (position)
            slider->setValue(*position);
    };
    // The slider is placed before its valueChanged is connected, so showing the initial value
    // writes nothing back.
    place();
    QObject::connect(slider, &QSlider::valueChanged, param, [param, ctx](int position) {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            param->setValue(slidermath::floatValue(position, param->step, param->logScale != 0));
    });
    // place's setValue emits QSlider::valueChanged, but the guard taken here stops it from being
    // written back rounded.
    QObject::connect(param, &FilterParameterFloatRange::valueChanged, slider, [place, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            place();
    });
    bindEnabled(param, slider);
    return slider;
}

QSlider* makeIntSlider(FilterParameterIntRange* param)
{
    auto* slider = new QSlider(Qt::Horizontal);
    auto* ctx = new ParamLoopCtx(slider);
    // The range is set before the value. Otherwise QSlider's default 0..99 range would clamp the
    // initial value.
    slider->setRange(param->min, param->max);
    slider->setValue(param->value());
    QObject::connect(slider, &QSlider::valueChanged, param, [param, ctx](int position) {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            param->setValue(position);
    });
    QObject::connect(param, &FilterParameterIntRange::valueChanged, slider, [param, slider, ctx] {
        const ParamLoopGuard guard = ctx->enter();
        if (guard)
            slider->setValue(param->value());
    });
    bindEnabled(param, slider);
    return slider;
}

QWidget* makeEditor(FilterParameterFloatRange* param, Renderer*, int editWidth)
{
    UI<QWidget> root;
    return root.hbox([&](UI<QWidget>& row) {
        // The slider gets three parts of the row's width and the edit one.
        row.layout->addWidget(makeFloatSlider(param), 3);
        row.layout->addWidget(makeFloatLineEdit(param, editWidth), 1);
    });
}

QWidget* makeEditor(FilterParameterIntRange* param, Renderer*)
{
    UI<QWidget> root;
    return root.hbox([&](UI<QWidget>& row) {
        row.layout->addWidget(makeIntSlider(param), 3);
        row.layout->addWidget(makeIntLineEdit(param), 1);
    });
}
