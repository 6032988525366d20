/*
 * Checks the builders that tie a filter parameter to its controls: a slider plus line edit for
 * float and int ranges, a check box, a colour button backed by a replaceable chooser, and an enum
 * shown as a combo box or a radio group. Each pairing is followed both ways: the widget writes the
 * parameter, and the parameter's changes, resets and enabled flag update the widget without being
 * written back. Edge cases cover out-of-range and refused input, a non-C default locale, stray
 * enum values, and either side being destroyed first.
 */
#include "editors/paramwidgets.h"

#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "logcapture.h"
#include "widgets/hkcombobox.h"
#include "widgets/styleclasses.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace paramwidgetstest {

// Types into the edit as the user does and confirms with Return.
void type(QLineEdit* edit, const QString& text)
{
    // Selecting all first makes the typed text replace the old text instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Return commits the typed text, as a user would.
    QTest::keyClick(edit, Qt::Key_Return);
}

// A float slider and edit over one parameter, with the slider and edit found in the row.
struct FloatRow {
    explicit FloatRow(float value, float minimum, float maximum, float step, int logScale = 0)
        : param(u"Gain", value, minimum, maximum, step)
    {
        // logScale is set before makeEditor, so the row is built in the chosen form.
        param.logScale = logScale;
        row.reset(makeEditor(&param, nullptr, 52));
        // Both lookups may give null if the row lacks that widget, so tests check them before use.
        slider = row->findChild<QSlider*>();
        edit = row->findChild<QLineEdit*>();
    }
    // param is declared before row, so by default the row is destroyed first. One test resets row
    // early to show that this order holds up while the parameter lives on.
    FilterParameterFloatRange param;
    std::unique_ptr<QWidget> row;
    QSlider* slider = nullptr;
    QLineEdit* edit = nullptr;
};

TEST(ParamWidgets, FloatSliderShowsStepsAndNeverRoundsTheValue)
{
    struct Case {
        const char* what;
        float value;
        int position;
        const char* text;
    };
    // With a step of 0.1 the slider position is value / step, truncated toward zero and held to
    // −20..20. So 0.57 gives 5, −0.55 gives −5 and 1e30 gives 20. The edit shows the value itself
    // with two decimals.
    const Case cases[] = {
        {"between two steps", 0.57f, 5, "0.57"},
        {"negative, truncated toward zero", -0.55f, -5, "-0.55"},
        {"on a step", 1.2f, 12, "1.20"},
        {"session value far out of range", 1e30f, 20, nullptr},
        {"below the range", -7.0f, -20, "-7.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloatRow r(0.0f, -2.0f, 2.0f, 0.1f);
        ASSERT_TRUE(r.slider && r.edit);
        EXPECT_EQ(r.slider->minimum(), -20);
        EXPECT_EQ(r.slider->maximum(), 20);
        r.param.setValue(c.value);
        EXPECT_EQ(r.slider->value(), c.position);
        // For 1e30 the expected text is built with the same formatting instead of being spelt out.
        EXPECT_EQ(r.edit->text(), c.text ? QString::fromLatin1(c.text) : QString::number(c.value, 'f', 2));
        EXPECT_EQ(r.param.value(), c.value); // nothing written back
    }
}

TEST(ParamWidgets, FloatSliderLogForm)
{
    // In log form the slider counts steps of log10(value): log10(0.1) / 0.01 = −100 and log10(10)
    // / 0.01 = 100. The start value gives log10(0.5) / 0.01 ≈ −30.1, which truncates to −30.
    FloatRow r(0.5f, 0.1f, 10.0f, 0.01f, 1);
    EXPECT_EQ(r.slider->value(), -30);
    EXPECT_EQ(r.slider->minimum(), -100);
    EXPECT_EQ(r.slider->maximum(), 100);
    // The slider already sits at −30, so it is moved away first for −30 to count as a change.
    // Writing back gives 10^(−30 · 0.01) ≈ 0.501187, shown rounded as 0.50.
    r.slider->setValue(-29);
    r.slider->setValue(-30);
    EXPECT_NEAR(r.param.value(), 0.501187f, 1e-6f);
    EXPECT_EQ(r.edit->text(), QStringLiteral("0.50"));
}

TEST(ParamWidgets, UnusableStepGivesNoSliderRange)
{
    // A zero step cannot divide the range, and the log form needs a positive minimum. Both leave a
    // 0..0 slider and the value untouched.
    FloatRow zero(0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(zero.slider->minimum(), 0);
    EXPECT_EQ(zero.slider->maximum(), 0);
    FloatRow log(0.5f, 0.0f, 1.0f, 0.1f, 1);
    EXPECT_EQ(log.slider->maximum(), 0);
    EXPECT_EQ(log.param.value(), 0.5f);
}

TEST(ParamWidgets, DraggingRewritesTheEditAndTypingKeepsTheText)
{
    FloatRow r(0.0f, -2.0f, 2.0f, 0.1f);
    QSignalSpy moved(r.slider, &QSlider::valueChanged);

    r.slider->setValue(7); // what a drag does
    // The parameter gets position × step, and the edit is rewritten with two decimals.
    EXPECT_EQ(r.param.value(), 7.0f * 0.1f);
    EXPECT_EQ(r.edit->text(), QStringLiteral("0.70"));
    EXPECT_EQ(r.slider->value(), 7);
    EXPECT_EQ(moved.count(), 1); // the slider was not set back

    // Typed text stays exactly as typed, 1.234 rather than 1.23. Only the slider moves, to 1.234 /
    // 0.1 truncated, which is 12.
    type(r.edit, QStringLiteral("1.234"));
    EXPECT_EQ(r.param.value(), 1.234f);
    EXPECT_EQ(r.edit->text(), QStringLiteral("1.234"));
    EXPECT_EQ(r.slider->value(), 12);
}

TEST(ParamWidgets, RefusedOrEqualInputWritesNothing)
{
    FloatRow r(1.0f, -2.0f, 2.0f, 0.1f);
    QSignalSpy changed(&r.param, &FilterParameterFloatRange::valueChanged);
    // Neither setting the value already held nor typing that same number emits a change.
    r.param.setValue(1.0f);
    type(r.edit, QStringLiteral("1"));
    EXPECT_EQ(changed.count(), 0);
    // Non-numeric text and 9, which lies outside −2..2, are refused by the edit and never reach
    // the parameter.
    type(r.edit, QStringLiteral("abc"));
    type(r.edit, QStringLiteral("9"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(r.param.value(), 1.0f);

    FilterParameterIntRange count(u"Count", 10, 0, 255);
    std::unique_ptr<QWidget> row(makeEditor(&count, nullptr));
    auto* edit = row->findChild<QLineEdit*>();
    // 999 is above the int range 0..255 and is refused just like non-numeric text.
    type(edit, QStringLiteral("999"));
    type(edit, QStringLiteral("x"));
    EXPECT_EQ(count.value(), 10);
    type(edit, QStringLiteral("42"));
    EXPECT_EQ(count.value(), 42);
    EXPECT_EQ(row->findChild<QSlider*>()->value(), 42);
}

TEST(ParamWidgets, ValidatorsReadTheCLocaleWhateverTheDefault)
{
    const QLocale before;
    // The German default applies only while the widgets are built. The validators must still read
    // the C locale, so a comma decimal is refused.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FloatRow r(0.0f, -2.0f, 2.0f, 0.1f);
    FilterParameterIntRange count(u"Count", 0, 0, 100000);
    std::unique_ptr<QLineEdit> edit(makeIntLineEdit(&count));
    QLocale::setDefault(before);

    type(r.edit, QStringLiteral("1.5"));
    EXPECT_EQ(r.param.value(), 1.5f);
    type(r.edit, QStringLiteral("1,7"));
    EXPECT_EQ(r.param.value(), 1.5f);
    // 12000 has no group separator and is accepted.
    type(edit.get(), QStringLiteral("12000"));
    EXPECT_EQ(count.value(), 12000);
}

TEST(ParamWidgets, IntWidgetsClampTheSliderAndShowTheStoredValue)
{
    FilterParameterIntRange count(u"Count", 10, 0, 255);
    std::unique_ptr<QWidget> row(makeEditor(&count, nullptr));
    auto* slider = row->findChild<QSlider*>();
    auto* edit = row->findChild<QLineEdit*>();
    // The int edit is 52 pixels wide even though no width was passed.
    EXPECT_EQ(edit->width(), 52);
    // A value beyond the range puts the slider at its maximum. The edit still shows the stored
    // 300, and the parameter keeps it.
    count.setValue(300);
    EXPECT_EQ(slider->value(), 255);
    EXPECT_EQ(edit->text(), QStringLiteral("300"));
    EXPECT_EQ(count.value(), 300);
    slider->setValue(17);
    EXPECT_EQ(count.value(), 17);
    EXPECT_EQ(edit->text(), QStringLiteral("17"));
}

TEST(ParamWidgets, CheckBoxFollowsBothWays)
{
    FilterParameterBool flag(u"Horizontal", false);
    std::unique_ptr<QCheckBox> box(makeCheckBox(&flag));
    EXPECT_EQ(box->text(), QStringLiteral("Horizontal"));
    EXPECT_FALSE(box->isChecked());
    box->setCheckState(Qt::Checked);
    EXPECT_TRUE(flag.value());
    // Partially checked counts as not checked when it is written back.
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(flag.value());
    flag.setValue(true);
    EXPECT_EQ(box->checkState(), Qt::Checked);
    // reset returns the parameter to its default of false, which unchecks the box.
    flag.reset();
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
}

TEST(ParamWidgets, ColorButtonTextAndSheet)
{
    struct Case {
        QColor color;
        const char* text;
        const char* sheet;
    };
    // The text uses upper-case hex and the sheet lower-case. The text colour flips between HSL
    // lightness 127 (white) and 128 (black).
    const Case cases[] = {
        {QColor(255, 128, 0), "#FF8000", ".colorButton { background-color: #ff8000; color: black }"},
        {QColor::fromHsl(0, 0, 127), "#7F7F7F", ".colorButton { background-color: #7f7f7f; color: white }"},
        {QColor::fromHsl(0, 0, 128), "#808080", ".colorButton { background-color: #808080; color: black }"},
    };
    for (const Case& c : cases) {
        FilterParameterColor color(u"Text Color", Qt::white);
        std::unique_ptr<QPushButton> button(makeColorButton(&color));
        EXPECT_TRUE(styleClasses(button.get()).contains(QStringLiteral("colorButton")));
        color.setValue(c.color);
        EXPECT_EQ(button->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(button->styleSheet(), QString::fromLatin1(c.sheet));
    }
}

TEST(ParamWidgets, ColorButtonAsksTheChooserAndACancelChangesNothing)
{
    FilterParameterColor color(u"Text Color", Qt::white);
    std::unique_ptr<QPushButton> button(makeColorButton(&color));
    QColor answer;
    QColor offered;
    QString title;
    // The chooser is replaced so no dialog opens. The lambda records the colour it is offered, the
    // parent and the title it receives.
    setColorChooser([&](const QColor& initial, QWidget* parent, const QString& t) {
        offered = initial;
        title = t;
        EXPECT_EQ(parent, button.get());
        // While answer is a default, invalid QColor, a click acts as a cancel and nothing changes.
        return answer;
    });
    button->click();
    EXPECT_EQ(offered, QColor(Qt::white));
    EXPECT_EQ(title, QStringLiteral("Select color"));
    EXPECT_EQ(color.value(), QColor(Qt::white));
    EXPECT_EQ(button->text(), QStringLiteral("#FFFFFF"));

    answer = QColor(255, 128, 0);
    button->click();
    EXPECT_EQ(color.value(), answer);
    EXPECT_EQ(button->text(), QStringLiteral("#FF8000"));

    // The filter goes while the dialog is open: nothing touches it.
    auto doomed = std::make_unique<FilterParameterColor>(u"Doomed", Qt::black);
    std::unique_ptr<QPushButton> other(makeColorButton(doomed.get()));
    // This chooser deletes the parameter before returning. The button must then leave both the red
    // answer and its own text alone.
    setColorChooser([&](const QColor&, QWidget*, const QString&) {
        doomed.reset();
        return QColor(Qt::red);
    });
    other->click();
    EXPECT_EQ(other->text(), QStringLiteral("#000000"));
    // Clears the replacement so later tests never reach this lambda, whose captures are about to
    // go out of scope.
    setColorChooser({});
}

FilterParameterEnum corners()
{
    // Four options whose values equal their positions.
    return FilterParameterEnum(u"Text Position", 0,
                               {{0, QStringLiteral("Top Left")}, {1, QStringLiteral("Bottom Left")},
                                {2, QStringLiteral("Bottom Right")}, {3, QStringLiteral("Top Right")}});
}

TEST(ParamWidgets, EnumComboWritesAndFollowsTheValue)
{
    // Options keep the given order rather than being sorted by value: index 0 holds value 1 and
    // index 1 holds value 0.
    FilterParameterEnum method(u"Method", 1, {{1, QStringLiteral("CAS")}, {0, QStringLiteral("Unsharp Mask")}});
    std::unique_ptr<HKComboBox> combo(makeEnumCombo(&method));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemData(1).toInt(), 0);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->minimumContentsLength(), 14);

    // Emitting activated directly stands in for a user's pick.
    emit combo->activated(1);
    EXPECT_EQ(method.value(), 0);
    method.reset();
    EXPECT_EQ(combo->currentIndex(), 0); // follows the value back
    method.setValue(7); // no such option: stays
    EXPECT_EQ(combo->currentIndex(), 0);
    method.setValue(0);
    EXPECT_EQ(combo->currentIndex(), 1);

    // A starting value with no matching option shows the first item without writing it.
    FilterParameterEnum stray(u"Position", 9, {{0, QStringLiteral("A")}, {1, QStringLiteral("B")}});
    std::unique_ptr<HKComboBox> first(makeEnumCombo(&stray));
    EXPECT_EQ(first->currentIndex(), 0);
    EXPECT_EQ(stray.value(), 9);
}

TEST(ParamWidgets, EnumRadioChecksTheValueAndWarnsOfAStrayOne)
{
    FilterParameterEnum position = corners();
    std::unique_ptr<QWidget> radio(makeEnumRadio(&position));
    const QList<QRadioButton*> buttons = radio->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Bottom Right"));
    EXPECT_TRUE(buttons[0]->isChecked());

    buttons[2]->click();
    EXPECT_EQ(position.value(), 2);
    position.setValue(3);
    EXPECT_TRUE(buttons[3]->isChecked());

    LogCapture log;
    // A value with no button logs a warning and leaves the last checked button as it was.
    position.setValue(8);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("unexpected value")));
    EXPECT_TRUE(buttons[3]->isChecked());

    // With a stray starting value, no button is checked.
    FilterParameterEnum stray(u"Position", 9, {{0, QStringLiteral("A")}, {1, QStringLiteral("B")}});
    std::unique_ptr<QWidget> none(makeEnumRadio(&stray));
    for (QRadioButton* button : none->findChildren<QRadioButton*>())
        EXPECT_FALSE(button->isChecked());
}

TEST(ParamWidgets, EnabledFlagReachesAllButTheIntegerEdit)
{
    FilterParameterBool flag(u"Flag", false);
    FilterParameterColor color(u"Color", Qt::white);
    FilterParameterEnum combo = corners();
    FilterParameterEnum radio = corners();
    FilterParameterFloatRange gain(u"Gain", 0.0f, 0.0f, 1.0f, 0.1f);
    FilterParameterIntRange count(u"Count", 0, 0, 10);
    std::unique_ptr<QWidget> widgets[] = {
        std::unique_ptr<QWidget>(makeCheckBox(&flag)),      std::unique_ptr<QWidget>(makeColorButton(&color)),
        std::unique_ptr<QWidget>(makeEnumCombo(&combo)),    std::unique_ptr<QWidget>(makeEnumRadio(&radio)),
        std::unique_ptr<QWidget>(makeEditor(&gain, nullptr, 52)), std::unique_ptr<QWidget>(makeEditor(&count, nullptr)),
    };
    // The parameters are disabled after the widgets exist, which checks that the flag is followed
    // live.
    for (FilterParameter* p : std::initializer_list<FilterParameter*>{&flag, &color, &combo, &radio, &gain, &count})
        p->setEnabled(false);
    EXPECT_FALSE(widgets[0]->isEnabled());
    EXPECT_FALSE(widgets[1]->isEnabled());
    EXPECT_FALSE(widgets[2]->isEnabled());
    for (QRadioButton* button : widgets[3]->findChildren<QRadioButton*>())
        EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(widgets[4]->findChild<QSlider*>()->isEnabled());
    EXPECT_FALSE(widgets[4]->findChild<QLineEdit*>()->isEnabled());
    EXPECT_FALSE(widgets[5]->findChild<QSlider*>()->isEnabled());
    // The integer edit is the one widget that stays enabled.
    EXPECT_TRUE(widgets[5]->findChild<QLineEdit*>()->isEnabled());
    gain.setEnabled(true);
    EXPECT_TRUE(widgets[4]->findChild<QSlider*>()->isEnabled());
}

TEST(ParamWidgets, EitherSideMayGoFirst)
{
    // One parameter is destroyed before its row, and another row is destroyed before its
    // parameter. Both widgets are then still driven, so each order must hold up.
    auto gain = std::make_unique<FilterParameterFloatRange>(u"Gain", 0.0f, 0.0f, 1.0f, 0.1f);
    FloatRow r(0.0f, 0.0f, 1.0f, 0.1f);
    std::unique_ptr<QWidget> row(makeEditor(gain.get(), nullptr, 52));
    gain.reset();
    row->findChild<QSlider*>()->setValue(3);
    type(row->findChild<QLineEdit*>(), QStringLiteral("0.5"));

    r.row.reset();
    r.param.setValue(0.4f);
    EXPECT_EQ(r.param.value(), 0.4f);
}

} // namespace paramwidgetstest
