/*
 * Checks the motion vector editor: an analysis-mode radio pair on top, then display check boxes
 * and a colour legend that depend on the mode. The legend swatches are compared with the filter's
 * own block brushes and quantisation colours. Switching mode must rebuild only the rows below the
 * mode choice, keep the mode buttons alive, and read current parameter values into the new boxes.
 * swatches walks the editor's form layout to find each legend swatch in row order.
 */
#include "editors/motionvectoreditor.h"
#include "editorstestsupport.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparameterenum.h"
#include "filters/motionvectorfilter.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace motionvectoreditortest {

using editorstest::contentForm;
using editorstest::rowTexts;

// The swatch of each legend row, in order: the first widget of every unlabelled row layout
// whose second item is the 16-pixel spacing.
QList<QFrame*> swatches(MotionVectorEditor& editor)
{
    QList<QFrame*> out;
    QFormLayout* form = contentForm(&editor);
    for (int row = 0; row < form->rowCount(); ++row) {
        // Legend rows span both columns, so only the spanning item is read; rows with no spanning
        // layout are skipped.
        QLayoutItem* span = form->itemAt(row, QFormLayout::SpanningRole);
        QLayout* layout = span ? span->layout() : nullptr;
        // A count of four with a spacer as the second item tells a legend row apart from any other
        // spanning layout.
        if (!layout || layout->count() != 4 || !layout->itemAt(1)->spacerItem())
            continue;
        // Prediction swatches are labels and quantization swatches are plain frames. Both are
        // QFrames, so one cast serves both modes.
        if (auto* frame = qobject_cast<QFrame*>(layout->itemAt(0)->widget()))
            out << frame;
    }
    return out;
}

// The first two rows, which are the same in both modes and are never rebuilt.
const QStringList kModeRows{"Analysis Mode", "[]"};

QStringList predictionRows()
{
    // Eleven legend rows numbered 1..11, one for each block type shown.
    return kModeRows + QStringList{"[]", "[Display]", "[]", "[Block Type|Block ID|P Vectors|B Fwd Vectors|B Bwd Vectors]",
                                   "[]", "[Legend]", "[1|I (Full)]", "[2|I (Partition)]", "[3|Lossless]", "[4|P (Full)]",
                                   "[5|P (Partition)]", "[6|B (Uni-directional)]", "[7|B (Bi-directional)]",
                                   "[8|B-Direct]", "[9|GMC]", "[10|Skip]", "[11|None]"};
}

QStringList quantizationRows()
{
    return kModeRows + QStringList{"[]", "[Display]", "[]", "[Colors|Values]", "[]", "[Legend]", "[0 - 10]",
                                   "[11 - 20]", "[21 - 30]", "[31 - 40]", "[41 - 50]"};
}

TEST(MotionVectorEditor, PredictionLegendFollowsTheFiltersBrushes)
{
    MotionVectorFilter filter;
    MotionVectorEditor editor(&filter, nullptr);
    EXPECT_EQ(rowTexts(&editor), predictionRows());

    struct Case {
        int type;
        const char* style;
    };
    // Block type 2 has no legend row, so the labels run 1..11 while the types skip 2. Type 10 is
    // drawn transparent with a white border instead of a fill.
    const Case cases[] = {
        {0, "background-color: \"#800080\"; color: \"#bf7fbf\"; border-radius: 0px"},
        {1, "background-color: \"#ff00ff\"; color: \"#7f007f\"; border-radius: 0px"},
        {3, "background-color: \"#7fffd4\"; color: \"#3f7f6a\"; border-radius: 0px"},
        {4, "background-color: \"#008000\"; color: \"#7fbf7f\"; border-radius: 0px"},
        {5, "background-color: \"#32cd32\"; color: \"#98e698\"; border-radius: 0px"},
        {6, "background-color: \"#00ffff\"; color: \"#007f7f\"; border-radius: 0px"},
        {7, "background-color: \"#0000ff\"; color: \"#7f7fff\"; border-radius: 0px"},
        {8, "background-color: \"#4682b4\"; color: \"#a2c0d9\"; border-radius: 0px"},
        {9, "background-color: \"#008080\"; color: \"#7fbfbf\"; border-radius: 0px"},
        {10, "background-color: rgba(255, 255, 255, 0); color: \"#7f7f7f\"; border-radius: 0px; "
             "border-color: white; border-width: 1"},
        {11, "background-color: \"#979797\"; color: \"#4b4b4b\"; border-radius: 0px"},
    };
    const QList<QFrame*> shown = swatches(editor);
    ASSERT_EQ(shown.size(), int(std::size(cases)));
    for (int i = 0; i < shown.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.type);
        auto* label = qobject_cast<QLabel*>(shown[i]);
        ASSERT_TRUE(label);
        const MotionVectorFilter::BlockBrush brush = MotionVectorFilter::blockTypeBrush(c.type);
        EXPECT_EQ(label->text(), QString::number(brush.label));
        // The label equals both the brush's own label and the row position, so the brushes number
        // the rows consecutively.
        EXPECT_EQ(label->text(), QString::number(i + 1));
        EXPECT_EQ(label->styleSheet(), QString::fromUtf8(c.style));
        // Besides matching the full expected string, the style sheet must carry the brush's text
        // colour by name.
        EXPECT_TRUE(label->styleSheet().contains(brush.text.name()));
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->minimumSize(), QSize(24, 24));
        EXPECT_EQ(label->maximumSize(), QSize(24, 24));
        EXPECT_EQ(label->frameShape(), QFrame::Panel);
        EXPECT_EQ(label->frameShadow(), QFrame::Raised);
    }
    // Only Apply in the footer.
    QStringList buttons;
    for (QPushButton* button : editor.findChildren<QPushButton*>())
        buttons << button->text();
    EXPECT_EQ(buttons, QStringList{"Apply"});
}

TEST(MotionVectorEditor, QuantizationLegendFollowsTheFiltersColours)
{
    MotionVectorFilter filter;
    // The mode is set before the editor is built, so the very first build shows the quantization
    // rows.
    filter.analysisMode()->setValue(MotionVectorFilter::QUANTIZATION);
    MotionVectorEditor editor(&filter, nullptr);
    EXPECT_EQ(rowTexts(&editor), quantizationRows());
    const char* const colours[] = {"#00008b", "#00bfff", "#2ecc71", "#ff9800", "#e74c3c"};
    const QList<QFrame*> shown = swatches(editor);
    ASSERT_EQ(shown.size(), 5);
    for (int range = 0; range < 5; ++range) {
        SCOPED_TRACE(range);
        // Quantisation swatches are colour-only frames, not labels.
        EXPECT_EQ(qobject_cast<QLabel*>(shown[range]), nullptr);
        EXPECT_EQ(MotionVectorFilter::quantisationColor(range).name(), QString::fromLatin1(colours[range]));
        EXPECT_EQ(shown[range]->styleSheet(),
                  QStringLiteral("background-color: \"%1\"; border-radius: 0px").arg(QString::fromLatin1(colours[range])));
    }
}

TEST(MotionVectorEditor, ModeSwitchRebuildsOnlyTheRowsAfterTheSpacer)
{
    MotionVectorFilter filter;
    MotionVectorEditor editor(&filter, nullptr);
    QList<QRadioButton*> modes = editor.findChildren<QRadioButton*>();
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0]->text(), QStringLiteral("Prediction"));
    EXPECT_EQ(modes[1]->text(), QStringLiteral("Quantization"));
    // QPointer turns null if its widget is deleted, so it shows whether the radio button survived
    // the rebuild.
    const QPointer<QRadioButton> modeButton(modes[1]);

    // Values changed while the other mode is shown appear in the rebuilt boxes.
    filter.drawQuantisationValue()->setValue(!filter.drawQuantisationValue()->value());
    filter.drawQuantisationBlock()->setValue(!filter.drawQuantisationBlock()->value());
    modes[1]->click();
    EXPECT_EQ(filter.analysisMode()->value(), int(MotionVectorFilter::QUANTIZATION));
    EXPECT_EQ(rowTexts(&editor), quantizationRows());
    EXPECT_TRUE(modeButton);
    QList<QCheckBox*> boxes = editor.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    // The quantization boxes come in row order: Colors for the block flag, then Values.
    EXPECT_EQ(boxes[0]->isChecked(), filter.drawQuantisationBlock()->value());
    EXPECT_EQ(boxes[1]->isChecked(), filter.drawQuantisationValue()->value());

    // The same value again emits nothing and rebuilds nothing.
    const QPointer<QCheckBox> kept(boxes[0]);
    // The spy watches the parameter itself, so it would see any emission from setValue.
    QSignalSpy changed(filter.analysisMode(), &FilterParameterEnum::valueChanged);
    filter.analysisMode()->setValue(MotionVectorFilter::QUANTIZATION);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(kept);

    // This is changed while quantization is shown, so only the rebuild can carry it into the Block
    // ID box.
    filter.drawMVBlockId()->setValue(!filter.drawMVBlockId()->value());
    modes[0]->click();
    EXPECT_EQ(rowTexts(&editor), predictionRows());
    // The rebuild deletes the check boxes of the previous mode.
    EXPECT_FALSE(kept);
    boxes = editor.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 5);
    EXPECT_EQ(boxes[1]->text(), QStringLiteral("Block ID"));
    EXPECT_EQ(boxes[1]->isChecked(), filter.drawMVBlockId()->value());
    // Index 3 follows the row order Block Type, Block ID, P Vectors, B Fwd Vectors. The click
    // writes straight to the parameter.
    boxes[3]->click();
    EXPECT_EQ(filter.drawMVBForwardVector()->value(), boxes[3]->isChecked());

    // A mode that is neither (from a session) shows the quantization rows.
    filter.analysisMode()->setValue(5);
    // No click is involved: the parameter's change alone rebuilds the rows.
    EXPECT_EQ(rowTexts(&editor), quantizationRows());
}

} // namespace motionvectoreditortest
