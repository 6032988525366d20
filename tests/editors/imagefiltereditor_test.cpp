/*
 * Exercises the base filter editor with a test filter. It checks that the footer's Apply and Reset
 * buttons are chosen by the filter's flags and user flag, and that the Apply text follows the
 * applied state whoever changes it. It also checks that each added parameter gets one form row
 * whose widgets return to their defaults on reset, and that the editor keeps working after its
 * filter is deleted. Two helpers read the footer as a list of push button texts and as the
 * visibility of the second separator.
 */
#include "editors/imagefiltereditor.h"

#include "editorstestsupport.h"
#include "testfilter.h"
#include "widgets/hkcombobox.h"
#include "widgets/hzseparator.h"
#include "widgets/styleclasses.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace imagefiltereditortest {

using editorstest::TestFilter;

// This collects every push button in the editor, so it reads only the footer while no parameter
// row has added a button, such as the colour button.
QStringList footerButtons(ToolBox* box)
{
    QStringList texts;
    for (QPushButton* button : box->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

bool footerShown(ToolBox* box)
{
    const QList<HzSeparator*> separators = box->findChildren<HzSeparator*>();
    // The test uses isHidden rather than isVisible because the editor is never shown, and an
    // unshown widget is never visible.
    return separators.size() == 2 && !separators[1]->isHidden();
}

TEST(ImageFilterEditor, FooterByFlags)
{
    using F = ImageFilter;
    struct Case {
        const char* what;
        F::FilterFlags flags;
        bool user;
        QStringList buttons;
    };
    // When the user argument is false there are no buttons whatever the flags. Flags other than
    // the two button flags leave both buttons in place.
    const Case cases[] = {
        {"plain filter", {}, true, {"Apply", "Reset"}},
        {"no reset (the motion vectors)", F::UniqueInStack | F::NoResetButton, true, {"Apply"}},
        {"no apply", F::NoApplyButton, true, {"Reset"}},
        {"neither", F::NoApplyButton | F::NoResetButton, true, {}},
        {"inserted conversion", {}, false, {}},
        {"other flags", F::SkipInPlayback | F::SkipInExport, true, {"Apply", "Reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFilter filter(F::EXPOSURE, c.flags, c.user);
        ImageFilterEditor editor(&filter);
        EXPECT_EQ(footerButtons(&editor), c.buttons);
        EXPECT_EQ(footerShown(&editor), !c.buttons.isEmpty());
    }
}

TEST(ImageFilterEditor, ApplyTextFollowsTheFlagFromAnyWriter)
{
    TestFilter filter;
    filter.setIsApplied(true);
    ImageFilterEditor editor(&filter);
    // This relies on Apply being found before Reset among the editor's push buttons.
    const QList<QPushButton*> buttons = editor.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QPushButton* apply = buttons[0];
    QPushButton* reset = buttons[1];
    EXPECT_EQ(apply->text(), QStringLiteral("Remove"));

    apply->click();
    EXPECT_FALSE(filter.isApplied());
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
    apply->click();
    EXPECT_TRUE(filter.isApplied());
    EXPECT_EQ(apply->text(), QStringLiteral("Remove"));
    // Calling the filter directly, without any click, must still relabel the button.
    filter.setIsApplied(false);
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
    filter.setIsApplied(true);
    // Reset also clears the applied state, not only the parameters.
    reset->click();
    EXPECT_FALSE(filter.isApplied());
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
}

TEST(ImageFilterEditor, RowsPerParameterAndResetBringsEveryWidgetBack)
{
    TestFilter filter;
    ImageFilterEditor editor(&filter);
    editor.addParameter(&filter.flag, nullptr);
    editor.addParameter(&filter.color, nullptr);
    // The same enum parameter is shown twice, once as a combo and once as radios. Both views must
    // therefore stay in step.
    editor.addParameter(&filter.choice, nullptr, ImageFilterEditor::ENUM_AS_COMBO);
    editor.addParameter(&filter.choice, nullptr, ImageFilterEditor::ENUM_AS_RADIO);
    // 60 sets the field width, and the count row, which is given no width, gets 52 as checked
    // below.
    editor.addParameter(&filter.gain, nullptr, 60);
    editor.addParameter(&filter.count, nullptr);
    EXPECT_EQ(editorstest::rowTexts(&editor),
              QStringList({"Flag", "Color", "Choice", "Choice", "Gain", "Count"}));

    auto* check = editor.findChild<QCheckBox*>();
    auto* combo = editor.findChild<HKComboBox*>();
    const QList<QRadioButton*> radios = editor.findChildren<QRadioButton*>();
    const QList<QSlider*> sliders = editor.findChildren<QSlider*>();
    const QList<QLineEdit*> edits = editor.findChildren<QLineEdit*>();
    ASSERT_TRUE(check && combo);
    ASSERT_EQ(radios.size(), 3);
    ASSERT_EQ(sliders.size(), 2);
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(check->text(), QStringLiteral("Flag"));
    EXPECT_EQ(edits[0]->width(), 60);
    EXPECT_EQ(edits[1]->width(), 52);

    check->click();
    // Clicking the third radio moves the combo to index 2, because both widgets write the same
    // parameter.
    radios[2]->click();
    // Each slider step is 0.1 of gain, so 17 gives 1.7.
    sliders[0]->setValue(17);
    sliders[1]->setValue(70);
    filter.color.setValue(Qt::red);
    filter.setIsApplied(true);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(filter.gain.value(), 17 * 0.1f);

    // The reset goes through the filter rather than the Reset button. The widgets must follow it:
    // the gain slider at 5 and the text "0.50" show a default of 0.5.
    filter.resetParameters();
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_EQ(sliders[0]->value(), 5);
    EXPECT_EQ(edits[0]->text(), QStringLiteral("0.50"));
    EXPECT_EQ(sliders[1]->value(), 10);
    EXPECT_EQ(edits[1]->text(), QStringLiteral("10"));
    QPushButton* colorButton = nullptr;
    for (QPushButton* button : editor.findChildren<QPushButton*>())
        if (styleClasses(button).contains(QStringLiteral("colorButton")))
            colorButton = button;
    ASSERT_TRUE(colorButton);
    EXPECT_EQ(colorButton->text(), QStringLiteral("#FFFFFF"));
    EXPECT_FALSE(filter.isApplied());
}

TEST(ImageFilterEditor, FilterDeletedUnderTheEditorIsNeverTouched)
{
    // The filter is held in a unique_ptr so it can be destroyed while the editor is still alive.
    auto filter = std::make_unique<TestFilter>();
    ImageFilterEditor editor(filter.get());
    editor.addParameter(&filter->flag, nullptr);
    editor.addParameter(&filter->gain, nullptr, 52);
    editor.addParameter(&filter->choice, nullptr, ImageFilterEditor::ENUM_AS_RADIO);
    filter.reset();
    // This clicks Apply and Reset, and then every parameter widget, after the filter has gone.
    for (QPushButton* button : editor.findChildren<QPushButton*>())
        button->click();
    editor.findChild<QCheckBox*>()->click();
    editor.findChild<QSlider*>()->setValue(3);
    editor.findChildren<QRadioButton*>()[1]->click();
    // The test passes just by finishing. Memory errors are caught only by the sanitizer build.
    SUCCEED(); // the sanitizer build checks that no freed filter was read
}

} // namespace imagefiltereditortest
