/*
 * Checks the editors of several simpler filters, each built over a filter it does not own. A table
 * builds each filter with its editor and compares the row label texts, read through the shared
 * rowTexts helper, and counts the Apply and Reset footer buttons. Further tests click radio
 * buttons, check boxes and combo choices and check the matching filter parameters. They also check
 * that the sharpen editor's rows follow its method while keeping each method's values, and that
 * the trim edits widen for long numbers. The last test has the sharpen editor rebuild after its
 * filter is gone.
 */
#include "editors/colorconverteditor.h"
#include "editors/deinterlacefiltereditor.h"
#include "editors/exposurefiltereditor.h"
#include "editors/flipfiltereditor.h"
#include "editors/frameinfofiltereditor.h"
#include "editors/sharpenfiltereditor.h"
#include "editors/thresholdfiltereditor.h"
#include "editors/tonefiltereditor.h"
#include "editors/trimfiltereditor.h"
#include "editorstestsupport.h"
#include "filters/colorconvert.h"
#include "context/trimfilter.h"
#include "filters/deinterlacefilter.h"
#include "filters/exposurefilter.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/fliprotatefilter.h"
#include "filters/frameinfofilter.h"
#include "filters/sharpenfilter.h"
#include "filters/thresholdfilter.h"
#include "filters/tonefilter.h"
#include "widgets/hkcombobox.h"
#include "widgets/labelbody.h"
#include "widgets/styleclasses.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace simpleeditorstest {

using editorstest::rowTexts;

// Collects the check box texts in the order findChildren returns them, for comparison with the
// expected labels.
QStringList texts(const QList<QCheckBox*>& boxes)
{
    QStringList out;
    for (QCheckBox* box : boxes)
        out << box->text();
    return out;
}

// Same as the check box overload, for radio buttons.
QStringList texts(const QList<QRadioButton*>& buttons)
{
    QStringList out;
    for (QRadioButton* button : buttons)
        out << button->text();
    return out;
}

TEST(SimpleEditors, RowsInOrder)
{
    struct Case {
        const char* what;
        // Creates the filter, hands its ownership to the caller's pointer through reset, and
        // returns an editor that only holds the raw pointer.
        std::function<std::unique_ptr<ToolBox>(std::unique_ptr<ImageFilter>&)> make;
        QStringList rows;
        // Number of buttons reading Apply or Reset; the colour conversion editor is expected to
        // have none.
        int footerButtons;
    };
    const Case cases[] = {
        {"colour conversion",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new ColorConvert;
             f.reset(filter);
             // Both formats are set before the editor is built, so its single row names yuv420p
             // and bgra.
             filter->setPixelFormat(AV_PIX_FMT_YUV420P);
             filter->setOutputPixelFormat(AV_PIX_FMT_BGRA);
             return std::make_unique<ColorConvertEditor>(filter, nullptr);
         },
         {"[This node is automatically created, converting from yuv420p to bgra colorspace.]"},
         0},
        {"deinterlace",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new DeinterlaceFilter;
             f.reset(filter);
             return std::make_unique<DeinterlaceFilterEditor>(filter, nullptr);
         },
         {"Parity"},
         2},
        {"exposure",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new ExposureFilter;
             f.reset(filter);
             return std::make_unique<ExposureFilterEditor>(filter, nullptr);
         },
         {"Exposure", "Black level"},
         2},
        {"flip",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new FlipRotateFilter;
             f.reset(filter);
             return std::make_unique<FlipFilterEditor>(filter, nullptr);
         },
         {"[Horizontal|Vertical]"},
         2},
        {"frame info",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new FrameInfoFilter(QStringLiteral("clip.mp4"));
             f.reset(filter);
             return std::make_unique<FrameInfoFilterEditor>(filter, nullptr);
         },
         {"Data Overlay", "Text Color", "Text Size", "Text Position"},
         2},
        {"sharpen",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new SharpenFilter;
             f.reset(filter);
             return std::make_unique<SharpenFilterEditor>(filter, nullptr);
         },
         {"Method", "Strength"},
         2},
        {"threshold",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new ThresholdFilter;
             f.reset(filter);
             return std::make_unique<ThresholdFilterEditor>(filter, nullptr);
         },
         {"Threshold"},
         2},
        {"tone",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new ToneFilter;
             f.reset(filter);
             return std::make_unique<ToneFilterEditor>(filter, nullptr);
         },
         {"Brightness", "Contrast", "Gamma"},
         2},
        {"trim",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new TrimFilter(nullptr);
             f.reset(filter);
             return std::make_unique<TrimFilterEditor>(filter, nullptr);
         },
         {"Frames"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ImageFilter> filter;
        // `filter` is declared first, so it outlives `editor` in this pass; the explicit reset
        // below also destroys the editor before the filter.
        std::unique_ptr<ToolBox> editor = c.make(filter);
        EXPECT_EQ(rowTexts(editor.get()), c.rows);
        int footer = 0;
        for (QPushButton* button : editor->findChildren<QPushButton*>())
            footer += button->text() == QStringLiteral("Apply") || button->text() == QStringLiteral("Reset");
        EXPECT_EQ(footer, c.footerButtons);
        editor.reset();
    }
}

TEST(SimpleEditors, ChoicesAndLinesInOrder)
{
    DeinterlaceFilter deinterlace;
    DeinterlaceFilterEditor parity(&deinterlace, nullptr);
    const QList<QRadioButton*> radios = parity.findChildren<QRadioButton*>();
    EXPECT_EQ(texts(radios), QStringList({"Auto", "Top First", "Bottom First"}));
    // Index 2 is Bottom First, which stores parity 2.
    radios[2]->click();
    EXPECT_EQ(deinterlace.parityParam()->value(), 2);

    FrameInfoFilter info(QStringLiteral("clip.mp4"));
    FrameInfoFilterEditor overlay(&info, nullptr);
    const QList<QCheckBox*> lines = overlay.findChildren<QCheckBox*>();
    EXPECT_EQ(texts(lines), QStringList({"Frame Number", "Frame Duration", "PTS", "Frame Type", "File Name"}));
    // The first row's field widget lays its check boxes out in a column with 8 px above and below.
    auto* column = qobject_cast<QVBoxLayout*>(editorstest::field(&overlay, 0)->layout());
    ASSERT_TRUE(column);
    EXPECT_EQ(column->contentsMargins(), QMargins(0, 8, 0, 8));
    auto* corner = overlay.findChild<HKComboBox*>();
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->itemText(2), QStringLiteral("Bottom Right"));
    // Index 2 is PTS; one click turns that line off, and the next line, Frame Type, stays on.
    lines[2]->click();
    EXPECT_FALSE(info.showPtsParam()->value());
    EXPECT_TRUE(info.showFrameTypeParam()->value());

    FlipRotateFilter flip;
    FlipFilterEditor flips(&flip, nullptr);
    // The first check box is Horizontal; only the horizontal flip turns on.
    flips.findChildren<QCheckBox*>()[0]->click();
    EXPECT_TRUE(flip.flipHzParam()->value());
    EXPECT_FALSE(flip.flipVtParam()->value());
}

TEST(SimpleEditors, SharpenRowsFollowTheMethodAndKeepBothMethodsValues)
{
    SharpenFilter filter;
    SharpenFilterEditor editor(&filter, nullptr);
    auto* method = editor.findChild<HKComboBox*>();
    ASSERT_TRUE(method);
    EXPECT_EQ(method->currentText(), QStringLiteral("CAS"));
    EXPECT_EQ(rowTexts(&editor), QStringList({"Method", "Strength"}));

    // Emitted directly, as setting the index would not emit activated; choosing Mask adds the Size
    // row.
    emit method->activated(1);
    EXPECT_EQ(filter.filterTypeParam()->value(), int(SharpenFilter::Mask));
    EXPECT_EQ(rowTexts(&editor), QStringList({"Method", "Strength", "Size"}));
    // In Mask mode there are two edits: strength first, then size.
    const QList<QLineEdit*> maskEdits = editor.findChildren<QLineEdit*>();
    ASSERT_EQ(maskEdits.size(), 2);
    // Setting the parameters from outside updates the edits; the strength shows as 1.25.
    filter.maskStrengthParam()->setValue(1.25f);
    filter.maskSizeParam()->setValue(3.0f);
    EXPECT_EQ(maskEdits[0]->text(), QStringLiteral("1.25"));

    // Going back to CAS drops the Size row and leaves one edit. Returning to Mask shows 1.25 and
    // 3.00 again, so each method's values survive the switch.
    emit method->activated(0);
    EXPECT_EQ(rowTexts(&editor), QStringList({"Method", "Strength"}));
    EXPECT_EQ(editor.findChildren<QLineEdit*>().size(), 1);
    emit method->activated(1);
    const QList<QLineEdit*> again = editor.findChildren<QLineEdit*>();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0]->text(), QStringLiteral("1.25"));
    EXPECT_EQ(again[1]->text(), QStringLiteral("3.00"));

    // Reset: back to the method of a new filter, with its rows.
    filter.resetParameters();
    EXPECT_EQ(method->currentText(), QStringLiteral("CAS"));
    EXPECT_EQ(rowTexts(&editor), QStringList({"Method", "Strength"}));
}

TEST(SimpleEditors, TrimEditsWidenPastFourDigits)
{
    TrimFilter filter(nullptr);
    TrimFilterEditor editor(&filter, nullptr);
    const QList<QLineEdit*> edits = editor.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    for (QLineEdit* edit : edits)
        EXPECT_FALSE(styleClasses(edit).contains(QStringLiteral("noVerticalPadding")));
    // Width with the default values, the baseline for the checks below.
    const int four = edits[0]->width();
    // A two-digit value keeps the baseline width; a seven-digit one must widen the edit.
    filter.firstParam()->setValue(12);
    EXPECT_EQ(edits[0]->width(), four);
    filter.firstParam()->setValue(1234567);
    EXPECT_GT(edits[0]->width(), four);
    // Setting the first frame to 1234567 also carries the last frame's edit to that value, and it
    // widens too.
    EXPECT_EQ(edits[1]->text(), QStringLiteral("1234567")); // the last frame follows the first
    EXPECT_GT(edits[1]->width(), four);
    // The baseline already fits at least four '8' digits at the edit's font.
    EXPECT_GE(four, 4 * QFontMetrics(edits[0]->font()).horizontalAdvance(QLatin1Char('8')));
}

// The editor stays alive after its filter is deleted. Rebuilding and switching method back to CAS
// then leaves only the Method row and no parameter rows.
TEST(SimpleEditors, SharpenEditorOutlivesItsFilter)
{
    auto filter = std::make_unique<SharpenFilter>();
    SharpenFilterEditor editor(filter.get(), nullptr);
    // Switches to Mask first, so the switch at the end is a real change of method.
    emit editor.findChild<HKComboBox*>()->activated(1);
    filter.reset();
    editor.rebuildRows();
    emit editor.findChild<HKComboBox*>()->activated(0);
    EXPECT_EQ(rowTexts(&editor), QStringList({"Method"}));
}

} // namespace simpleeditorstest
