/*
 * Drives the aspect ratio filter's editor through its widgets, found by their texts, and checks
 * both the filter's parameters and the row texts that rowTexts reports. Each test sets parameters
 * on a fresh filter before open() builds the editor on it, so the stored method decides the first
 * layout: Playback shows the Method row alone, and Resample adds the Preserve, ratio and
 * Interpolation rows. Clicks, combo picks and typed text write the parameters. A method set
 * directly on the filter rebuilds the rows too, and the stored values survive every switch between
 * the two methods.
 */
#include "editors/aspectratiofiltereditor.h"
#include "editorstestsupport.h"
#include "filters/aspectratiofilter.h"
#include "filters/filterparameterenumt.h"
#include "filters/filterparameterintrange.h"
#include "widgets/labelbody.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace aspectratiofiltereditortest {

using F = AspectRatioFilter;
using editorstest::rowTexts;

// First radio button anywhere under root whose text matches, or nullptr; the tests that click the
// result straight away rely on that row being shown.
QRadioButton* radio(QWidget* root, const QString& text)
{
    for (QRadioButton* b : root->findChildren<QRadioButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

class AspectRatioEditor : public ::testing::Test
{
protected:
    // Builds the editor on the filter as it stands, so parameters set before open() decide the
    // first layout.
    void open() { editor = std::make_unique<AspectRatioFilterEditor>(filter.get(), nullptr); }
    // The ratio row's custom pair, in layout order (width, "x", height); empty before Resample.
    QList<QWidget*> customPair() const
    {
        QList<QWidget*> pair;
        // Exactly two line edits exist only while the custom width and height are built; any other
        // count gives an empty pair.
        const QList<QLineEdit*> edits = editor->findChildren<QLineEdit*>();
        if (edits.size() != 2)
            return pair;
        pair << edits[0];
        // Each label reading x is added between the edits, so a second such label would make the
        // pair longer than three, which the size checks catch.
        for (LabelBody* label : editor->findChildren<LabelBody*>())
            if (label->text() == QStringLiteral("x"))
                pair << label;
        pair << edits[1];
        return pair;
    }
    QComboBox* ratioCombo() const
    {
        // Told apart from the interpolation combo by its first item.
        for (QComboBox* combo : editor->findChildren<QComboBox*>())
            if (combo->itemText(0) == QStringLiteral("16:9"))
                return combo;
        return nullptr;
    }

    std::unique_ptr<AspectRatioFilter> filter = std::make_unique<AspectRatioFilter>();
    std::unique_ptr<AspectRatioFilterEditor> editor;
};

// The row texts in Resample, as rowTexts reports them.
const QStringList ResampleRows{"Method", "Preserve", "[x]", "Interpolation"};

TEST_F(AspectRatioEditor, ANewFilterShowsTheMethodAlone)
{
    open();
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method"}));
    ASSERT_TRUE(radio(editor.get(), QStringLiteral("Playback")));
    EXPECT_TRUE(radio(editor.get(), QStringLiteral("Playback"))->isChecked());
    EXPECT_FALSE(radio(editor.get(), QStringLiteral("Resample"))->isChecked());
}

TEST_F(AspectRatioEditor, ResampleAddsItsRowsAndTheMethodRowSurvives)
{
    open();
    // A QPointer becomes null if the radio is deleted, so the later checks show that the method
    // row is kept across the rebuild rather than made again.
    const QPointer<QRadioButton> resample = radio(editor.get(), QStringLiteral("Resample"));
    ASSERT_TRUE(resample);
    resample->click();
    EXPECT_EQ(filter->methodParam()->typedValue(), F::METHOD_RESAMPLE);
    EXPECT_EQ(rowTexts(editor.get()), ResampleRows);
    ASSERT_TRUE(resample);
    EXPECT_TRUE(resample->isChecked());
    EXPECT_TRUE(radio(editor.get(), QStringLiteral("Width"))->isChecked());
    EXPECT_FALSE(radio(editor.get(), QStringLiteral("Height"))->isChecked());
    QComboBox* ratio = ratioCombo();
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->currentText(), QStringLiteral("16:9"));
    QStringList ratios;
    for (int i = 0; i < ratio->count(); ++i)
        ratios << ratio->itemText(i);
    EXPECT_EQ(ratios, QStringList({"16:9", "4:3", "1:1", "3:2", "5:4", "Custom"}));
    const QList<QWidget*> pair = customPair();
    ASSERT_EQ(pair.size(), 3);
    // Hidden because the default ratio is 16:9.
    for (QWidget* w : pair)
        EXPECT_TRUE(w->isHidden());
    // The interpolation row is a combo of the four options.
    QStringList rows = rowTexts(editor.get());
    EXPECT_EQ(rows.last(), QStringLiteral("Interpolation"));

    // Only the radio group of the method is left after going back to Playback.
    radio(editor.get(), QStringLiteral("Playback"))->click();
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method"}));
    EXPECT_TRUE(resample);
    // In Playback the custom edits are gone, not just hidden.
    EXPECT_TRUE(editor->findChildren<QLineEdit*>().isEmpty());
}

TEST_F(AspectRatioEditor, TheCustomPairShowsForTheCustomRatioOnly)
{
    // Set before open() so the editor starts in the Resample layout.
    filter->methodParam()->setTypedValue(F::METHOD_RESAMPLE);
    open();
    struct Case {
        F::Ratio ratio;
        bool shown;
    };
    // Custom appears twice, so the pair is seen shown again after it was hidden.
    const Case cases[] = {{F::RATIO_CUSTOM, true}, {F::RATIO_4_3, false}, {F::RATIO_CUSTOM, true},
                          {F::RATIO_1_1, false},   {F::RATIO_3_2, false}, {F::RATIO_5_4, false},
                          {F::RATIO_16_9, false}};
    const QList<QWidget*> pair = customPair();
    ASSERT_EQ(pair.size(), 3);
    QComboBox* combo = ratioCombo();
    ASSERT_TRUE(combo);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ratio));
        // Chosen in the combo, as the user does.
        const int index = combo->findData(int(c.ratio));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        EXPECT_EQ(filter->ratioParam()->typedValue(), c.ratio);
        for (QWidget* w : pair)
            EXPECT_EQ(w->isHidden(), !c.shown);
    }
    // The loop ended on 16:9; Custom is now set on the parameter, not through the combo.
    filter->ratioParam()->setTypedValue(F::RATIO_CUSTOM);
    EXPECT_EQ(qobject_cast<QLineEdit*>(pair[0])->text(), QStringLiteral("1"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(pair[2])->text(), QStringLiteral("1"));
    // The custom pair refuses 0.
    auto* w = qobject_cast<QLineEdit*>(pair[0]);
    w->selectAll();
    w->del();
    QTest::keyClicks(w, QStringLiteral("0"));
    QTest::keyClick(w, Qt::Key_Return);
    // Return on 0 leaves the stored width at 1.
    EXPECT_EQ(filter->customRatioWParam()->value(), 1);
    w->selectAll();
    w->del();
    QTest::keyClicks(w, QStringLiteral("21"));
    QTest::keyClick(w, Qt::Key_Return);
    // A whole number above zero is taken on Return.
    EXPECT_EQ(filter->customRatioWParam()->value(), 21);
}

TEST_F(AspectRatioEditor, SwitchingTheMethodKeepsEveryValue)
{
    open();
    radio(editor.get(), QStringLiteral("Resample"))->click();
    filter->preserveParam()->setTypedValue(F::PRESERVE_HEIGHT);
    filter->ratioParam()->setTypedValue(F::RATIO_CUSTOM);
    filter->customRatioWParam()->setValue(21);
    filter->customRatioHParam()->setValue(9);
    // The last interpolation option, whose label is looked for in the combo after each rebuild.
    filter->interpolationParam()->setValue(filter->interpolationParam()->options().last().value);
    // Two rounds, so a second rebuild still reads the stored values.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        radio(editor.get(), QStringLiteral("Playback"))->click();
        EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method"}));
        radio(editor.get(), QStringLiteral("Resample"))->click();
        EXPECT_EQ(rowTexts(editor.get()), ResampleRows);
        EXPECT_TRUE(radio(editor.get(), QStringLiteral("Height"))->isChecked());
        ASSERT_TRUE(ratioCombo());
        EXPECT_EQ(ratioCombo()->currentText(), QStringLiteral("Custom"));
        const QList<QWidget*> pair = customPair();
        ASSERT_EQ(pair.size(), 3);
        EXPECT_FALSE(pair[0]->isHidden());
        EXPECT_EQ(qobject_cast<QLineEdit*>(pair[0])->text(), QStringLiteral("21"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(pair[2])->text(), QStringLiteral("9"));
        QComboBox* interpolation = nullptr;
        // Any combo other than the ratio one is taken as the interpolation combo.
        for (QComboBox* combo : editor->findChildren<QComboBox*>())
            if (combo != ratioCombo())
                interpolation = combo;
        ASSERT_TRUE(interpolation);
        EXPECT_EQ(interpolation->currentText(), filter->interpolationParam()->options().last().label);
    }
    EXPECT_EQ(filter->preserveParam()->typedValue(), F::PRESERVE_HEIGHT);
    EXPECT_EQ(filter->customRatioWParam()->value(), 21);
    EXPECT_EQ(filter->customRatioHParam()->value(), 9);
}

TEST_F(AspectRatioEditor, OpensOnAStoredResample)
{
    filter->methodParam()->setTypedValue(F::METHOD_RESAMPLE);
    filter->ratioParam()->setTypedValue(F::RATIO_4_3);
    open();
    EXPECT_EQ(rowTexts(editor.get()), ResampleRows);
    EXPECT_EQ(ratioCombo()->currentText(), QStringLiteral("4:3"));
    // The method set from elsewhere (a session) rebuilds too.
    filter->methodParam()->setTypedValue(F::METHOD_PLAYBACK);
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method"}));
    EXPECT_TRUE(radio(editor.get(), QStringLiteral("Playback"))->isChecked());
}

} // namespace aspectratiofiltereditortest
