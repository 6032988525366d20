/*
 * Drives the crop filter's editor through CropForm, which finds its proportion checkbox, upright
 * checkbox, preset combo and size edits, and checks the crop rectangle parameter, the text of the
 * edits and the rectangle tool. Each test sets the parameter on a CropFilter, then open() builds
 * the editor, optionally on a PlayerRenderer, and rebuilds the form from it; the looping tests
 * make a new filter and reset the editor for every case. Opening writes nothing, while typed whole
 * numbers and drags write the rectangle, and the proportion row writes the proportion and reshapes
 * the rectangle through the tool. The last tests follow the view's tool, the edit flag and the
 * footer through apply, remove, reset and destruction in either order.
 */
#include "editors/cropfiltereditor.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "view/playerrenderer.h"
#include "view/rectangletool.h"
#include "widgets/styleclasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace cropfiltereditortest {

using AR = CropRectFilterParameter::AspectRatio;

// The editor's widgets, found as the user sees them.
struct CropForm {
    // A null box leaves every pointer null; the fixture's default form is built this way before
    // open().
    explicit CropForm(ToolBox* box)
    {
        if (!box)
            return;
        const QList<QCheckBox*> boxes = box->findChildren<QCheckBox*>();
        for (QCheckBox* b : boxes)
            (styleClasses(b).contains(QStringLiteral("flipAR")) ? upright : constrain) = b;
        // The first combo under the box is taken as the preset list.
        presets = box->findChild<QComboBox*>();
        const QList<QLineEdit*> edits = box->findChildren<QLineEdit*>();
        // Width and height are set only when there are exactly two edits, taken in child order.
        if (edits.size() == 2) {
            width = edits[0];
            height = edits[1];
        }
    }
    QString footer(ToolBox* box) const
    {
        // The first button not labelled Reset, which the tests expect to read Apply or Remove;
        // empty if there is none.
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() != QStringLiteral("Reset"))
                return b->text();
        return {};
    }
    QPushButton* button(ToolBox* box, const QString& text) const
    {
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    QCheckBox* constrain = nullptr;
    QCheckBox* upright = nullptr;
    QComboBox* presets = nullptr;
    QLineEdit* width = nullptr;
    QLineEdit* height = nullptr;
};

class CropEditor : public ::testing::Test
{
protected:
    // Read through the filter on every call, so it follows the filter that the looping tests
    // replace.
    CropRectFilterParameter* param() const { return filter->cropRectParam(); }
    void open(Renderer* renderer = nullptr)
    {
        editor = std::make_unique<CropFilterEditor>(filter.get(), renderer);
        form = CropForm(editor.get());
        // A fatal failure here only leaves this helper, so callers wrap open() in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(form.constrain && form.upright && form.presets && form.width && form.height);
    }

    std::unique_ptr<CropFilter> filter = std::make_unique<CropFilter>();
    std::unique_ptr<CropFilterEditor> editor;
    CropForm form{nullptr};
};

TEST_F(CropEditor, RowsAndPresets)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QStringList presets;
    for (int i = 0; i < form.presets->count(); ++i) {
        presets << form.presets->itemText(i);
        // The item data runs from 1 to 5 in list order.
        EXPECT_EQ(form.presets->itemData(i).toInt(), i + 1);
    }
    EXPECT_EQ(presets, QStringList({"16:9", "4:3", "1:1", "3:2", "5:4"}));
    EXPECT_FALSE(form.constrain->isChecked());
    EXPECT_EQ(form.presets->currentIndex(), 0);
    EXPECT_FALSE(form.upright->isChecked());
    EXPECT_EQ(form.width->text(), QStringLiteral("0"));
    EXPECT_EQ(form.height->text(), QStringLiteral("0"));
    // The size edits are kept narrow: 60 pixels at most.
    EXPECT_LE(form.width->maximumWidth(), 60);
}

TEST_F(CropEditor, TypedSizesUnderEachProportion)
{
    struct Case {
        const char* what;
        AR ratio;
        bool upright;
        bool typeWidth;
        const char* text;
        QSizeF size;
        const char* shownWidth;
        const char* shownHeight;
    };
    // The derived side is truncated, both when stored and when shown. 1000 at 16:9 gives 1000*9/16
    // = 562.5, stored as 562; upright it gives 1000*16/9 = 1777.8, stored as 1777; 101 at 3:2
    // gives 67.3, stored as 67. With no proportion, the other side keeps its 100.5 and shows 100.
    // The largest int width gives an upright height of 3817748705, past the int range, still
    // stored as a double.
    const Case cases[] = {
        {"16:9 width", AR::AR_16_9, false, true, "1000", {1000, 562}, "1000", "562"},
        {"16:9 upright width", AR::AR_16_9, true, true, "1000", {1000, 1777}, "1000", "1777"},
        {"4:3 height", AR::AR_4_3, false, false, "300", {400, 300}, "400", "300"},
        {"5:4 upright height", AR::AR_5_4, true, false, "500", {400, 500}, "400", "500"},
        {"1:1 width", AR::AR_1_1, false, true, "77", {77, 77}, "77", "77"},
        {"3:2 width", AR::AR_3_2, false, true, "101", {101, 67}, "101", "67"},
        {"free width", AR::AR_None, false, true, "1000", {1000, 100.5}, "1000", "100"},
        {"free height", AR::AR_None, false, false, "640", {200.25, 640}, "200", "640"},
        {"zero width", AR::AR_None, false, true, "0", {0, 100.5}, "0", "100"},
        {"largest width, 16:9", AR::AR_16_9, false, true, "2147483647", {2147483647.0, 1207959551.0}, "2147483647",
         "1207959551"},
        {"largest width, upright", AR::AR_16_9, true, true, "2147483647", {2147483647.0, 3817748705.0}, "2147483647",
         "3817748705"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh filter for each case, with the rectangle and proportion set before open() reads
        // them.
        filter = std::make_unique<CropFilter>();
        param()->setValue(QRectF(10, 20, 200.25, 100.5));
        param()->setAspectRatio(c.ratio);
        param()->setInvertAspectRatio(c.upright);
        ASSERT_NO_FATAL_FAILURE(open());
        QLineEdit* edit = c.typeWidth ? form.width : form.height;
        // setText emits textChanged and nothing else, so the editor writes the parameter on that
        // signal.
        edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(param()->value(), QRectF(QPointF(10, 20), c.size));
        EXPECT_EQ(form.width->text(), QString::fromLatin1(c.shownWidth));
        EXPECT_EQ(form.height->text(), QString::fromLatin1(c.shownHeight));
        // The typed rectangle moved the tool's.
        EXPECT_EQ(editor->tool()->imageRect(), param()->value());
        // The editor is dropped before the next case replaces the filter it was built on.
        editor.reset();
    }
}

TEST_F(CropEditor, TextThatIsNoWholeNumberWritesNothing)
{
    param()->setValue(QRectF(0, 0, 320, 240));
    ASSERT_NO_FATAL_FAILURE(open());
    // The spy is attached after open(), so only changes caused by the typed text count.
    QSignalSpy changes(param(), &CropRectFilterParameter::valueChanged);
    // Empty, a lone minus, trailing letters, an exponent and a space: none of them is a whole
    // number.
    for (const char* text : {"", "-", "12a", "1e3", " "}) {
        SCOPED_TRACE(text);
        form.width->setText(QString::fromLatin1(text));
        form.height->setText(QString::fromLatin1(text));
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(param()->value(), QRectF(0, 0, 320, 240));
    // What the user can type at all: no minus sign, no letters.
    int pos = 0;
    for (QLineEdit* edit : {form.width, form.height}) {
        QString minus = QStringLiteral("-5");
        QString letters = QStringLiteral("abc");
        // Invalid rather than Intermediate, so the edit refuses these keystrokes outright.
        EXPECT_EQ(edit->validator()->validate(minus, pos), QValidator::Invalid);
        EXPECT_EQ(edit->validator()->validate(letters, pos), QValidator::Invalid);
    }
}

TEST_F(CropEditor, OpensOnTheStoredProportionAndWritesNothing)
{
    struct Case {
        AR ratio;
        bool upright;
        bool checked;
        int preset;
        QSize toolRatio;
    };
    const Case cases[] = {
        {AR::AR_None, false, false, 0, {0, 0}},
        {AR::AR_None, true, false, 0, {0, 0}},
        {AR::AR_16_9, false, true, 0, {16, 9}},
        {AR::AR_4_3, true, true, 1, {3, 4}},
        {AR::AR_5_4, false, true, 4, {5, 4}},
    };
    for (const Case& c : cases) {
        // Distinct for each case: the ratio's value times ten, plus the upright flag.
        SCOPED_TRACE(int(c.ratio) * 10 + c.upright);
        filter = std::make_unique<CropFilter>();
        const QRectF stored(10, 20, 640.7, 300.2);
        param()->setValue(stored);
        param()->setAspectRatio(c.ratio);
        param()->setInvertAspectRatio(c.upright);
        // The spies are attached before open(), so anything the editor writes while opening is
        // counted.
        QSignalSpy values(param(), &CropRectFilterParameter::valueChanged);
        QSignalSpy fracs(param(), &CropRectFilterParameter::arFracChanged);
        ASSERT_NO_FATAL_FAILURE(open());
        EXPECT_EQ(form.constrain->isChecked(), c.checked);
        EXPECT_EQ(form.presets->currentIndex(), c.preset);
        EXPECT_EQ(form.upright->isChecked(), c.upright);
        // Upright 4:3 gives the tool 3:4; with no proportion the tool has 0x0, even when the
        // upright flag is set.
        EXPECT_EQ(editor->tool()->aspectRatio(), c.toolRatio);
        // Not reshaped to the proportion: the stored rectangle as it is.
        EXPECT_EQ(editor->tool()->imageRect(), stored);
        EXPECT_EQ(values.count(), 0);
        EXPECT_EQ(fracs.count(), 0);
        EXPECT_EQ(param()->aspectRatio(), c.ratio);
        EXPECT_EQ(param()->invertAspectRatio(), c.upright);
        // The general format on opening, whole numbers after a change.
        EXPECT_EQ(form.width->text(), QStringLiteral("640.7"));
        EXPECT_EQ(form.height->text(), QStringLiteral("300.2"));
        editor.reset();
    }
}

TEST_F(CropEditor, DraggedRectangleIsStoredUnroundedAndUnclamped)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // What the tool reports at the end of a drag, partly outside the picture.
    const QRectF dragged(-20.25, 30.5, 640.7, 360.9);
    // The tool reports the rectangle as it would at the end of a drag.
    editor->tool()->setImageRect(dragged);
    // Stored exactly as reported, with the negative x and the fractions kept.
    EXPECT_EQ(param()->value(), dragged);
    // The edits truncate: 640.7 shows 640 and 360.9 shows 360.
    EXPECT_EQ(form.width->text(), QStringLiteral("640"));
    EXPECT_EQ(form.height->text(), QStringLiteral("360"));
}

TEST_F(CropEditor, TheProportionRowWritesTheParameter)
{
    param()->setValue(QRectF(0, 0, 400, 200));
    ASSERT_NO_FATAL_FAILURE(open());
    // Choosing a preset while unconstrained leaves the stored proportion at none.
    form.presets->setCurrentIndex(1); // 4:3, unconstrained yet
    EXPECT_EQ(param()->aspectRatio(), AR::AR_None);
    form.constrain->click();
    EXPECT_EQ(param()->aspectRatio(), AR::AR_4_3);
    EXPECT_EQ(editor->tool()->aspectRatio(), QSize(4, 3));
    // The tool reshapes the drawn rectangle, keeping its top-left and height; it comes back.
    EXPECT_EQ(param()->value(), QRectF(0, 0, 200.0 * 4 / 3, 200));
    form.upright->click();
    EXPECT_TRUE(param()->invertAspectRatio());
    EXPECT_EQ(editor->tool()->aspectRatio(), QSize(3, 4));
    // Upright 3:4 on the kept height of 200 gives a width of 200*3/4 = 150.
    EXPECT_EQ(param()->value(), QRectF(0, 0, 150, 200));
    // With the box checked, a new preset is written at once.
    form.presets->setCurrentIndex(2);
    EXPECT_EQ(param()->aspectRatio(), AR::AR_1_1);
    form.constrain->click();
    EXPECT_EQ(param()->aspectRatio(), AR::AR_None);
    EXPECT_EQ(editor->tool()->aspectRatio(), QSize(0, 0));
    // Free again: a typed width leaves the height.
    form.width->setText(QStringLiteral("333"));
    EXPECT_EQ(param()->value(), QRectF(0, 0, 333, 200));
    // The upright flag is kept while unconstrained.
    form.upright->click();
    EXPECT_FALSE(param()->invertAspectRatio());
}

TEST_F(CropEditor, AbsurdStoredRectanglesShowAsStored)
{
    struct Case {
        QRectF rect;
        const char* openWidth;
        const char* openHeight;
        const char* laterWidth;
        const char* laterHeight;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // On opening the edits use the general format with six significant digits, so 2147483648 shows
    // 2.14748e+09. After a value change the value is truncated toward zero and written in full:
    // -0.25 shows 0, -5.5 shows -5, and 1e30 shows every digit of the double nearest to it.
    // Infinity and NaN show as inf and nan.
    const Case cases[] = {
        {QRectF(0, 0, 1e30, inf), "1e+30", "inf", "1000000000000000019884624838656", "inf"},
        {QRectF(0, 0, -5.5, -0.25), "-5.5", "-0.25", "-5", "0"},
        {QRectF(std::nan(""), 0, std::nan(""), 10), "nan", "10", "nan", "10"},
        {QRectF(0, 0, 3e9, 2147483648.0), "3e+09", "2.14748e+09", "3000000000", "2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openWidth);
        filter = std::make_unique<CropFilter>();
        param()->setValue(c.rect);
        ASSERT_NO_FATAL_FAILURE(open());
        EXPECT_EQ(form.width->text(), QString::fromLatin1(c.openWidth));
        EXPECT_EQ(form.height->text(), QString::fromLatin1(c.openHeight));
        // A change to a null rectangle and back, so the edits are written by a value change rather
        // than by opening.
        param()->setValue(QRectF());
        param()->setValue(c.rect);
        EXPECT_EQ(form.width->text(), QString::fromLatin1(c.laterWidth));
        EXPECT_EQ(form.height->text(), QString::fromLatin1(c.laterHeight));
        editor.reset();
    }
}

// The tool, the edit flag and the footer through the editor's life, on a real player view.
TEST_F(CropEditor, StateTableOnAPlayerView)
{
    PlayerRenderer view(nullptr);
    // The filter is applied and constrained to 16:9 before the editor opens on the view.
    filter->setIsApplied(true);
    param()->setAspectRatio(AR::AR_16_9);
    param()->setValue(QRectF(8, 8, 160, 90));
    ASSERT_NO_FATAL_FAILURE(open(&view));
    // Opened on an applied filter: the whole picture with the tool on it.
    EXPECT_EQ(view.interactiveTool(), editor->tool());
    EXPECT_TRUE(param()->edit());
    EXPECT_EQ(form.footer(editor.get()), QStringLiteral("Remove"));

    // Removing keeps the tool and edit mode, so the rectangle can still be placed.
    form.button(editor.get(), QStringLiteral("Remove"))->click();
    EXPECT_FALSE(filter->isApplied());
    EXPECT_EQ(view.interactiveTool(), editor->tool());
    EXPECT_TRUE(param()->edit());
    EXPECT_EQ(form.footer(editor.get()), QStringLiteral("Apply"));

    // Applying takes the tool off the view and ends edit mode.
    form.button(editor.get(), QStringLiteral("Apply"))->click();
    EXPECT_TRUE(filter->isApplied());
    EXPECT_EQ(view.interactiveTool(), nullptr);
    EXPECT_FALSE(param()->edit());
    EXPECT_EQ(form.footer(editor.get()), QStringLiteral("Remove"));

    // Reset: no rectangle, edits at 0, not applied, the tool back; the proportion stays.
    form.button(editor.get(), QStringLiteral("Reset"))->click();
    EXPECT_TRUE(param()->value().isNull());
    EXPECT_TRUE(editor->tool()->imageRect().isNull());
    EXPECT_EQ(form.width->text(), QStringLiteral("0"));
    EXPECT_EQ(form.height->text(), QStringLiteral("0"));
    EXPECT_FALSE(filter->isApplied());
    EXPECT_EQ(view.interactiveTool(), editor->tool());
    EXPECT_TRUE(param()->edit());
    EXPECT_EQ(param()->aspectRatio(), AR::AR_16_9);
    EXPECT_EQ(editor->tool()->aspectRatio(), QSize(16, 9));
    EXPECT_TRUE(form.constrain->isChecked());

    // Destroying the editor takes its tool off the view and ends edit mode.
    editor.reset();
    EXPECT_EQ(view.interactiveTool(), nullptr);
    EXPECT_FALSE(param()->edit());
}

TEST_F(CropEditor, ClosingLeavesAnotherFormsToolInPlace)
{
    PlayerRenderer view(nullptr);
    ASSERT_NO_FATAL_FAILURE(open(&view));
    // Another form's tool is installed after the editor's own.
    RectangleTool other;
    view.setInteractiveTool(&other);
    editor.reset();
    // The editor takes only its own tool off the view.
    EXPECT_EQ(view.interactiveTool(), &other);
    // other is destroyed before the view at the end of the scope, so the view is cleared of it
    // first.
    view.setInteractiveTool(nullptr);
}

TEST_F(CropEditor, FilterOrViewGoneFirst)
{
    {
        auto view = std::make_unique<PlayerRenderer>(nullptr);
        ASSERT_NO_FATAL_FAILURE(open(view.get()));
        // The view goes first; the editor must not reach it afterwards.
        view.reset();
        filter->setIsApplied(true); // the applied-state link skips the view
        // Applying still ends edit mode when there is no view.
        EXPECT_FALSE(param()->edit());
        editor.reset();
    }
    {
        PlayerRenderer view(nullptr);
        ASSERT_NO_FATAL_FAILURE(open(&view));
        // This time the filter goes first.
        filter.reset();
        editor.reset(); // skips the filter, still clears the view
        EXPECT_EQ(view.interactiveTool(), nullptr);
    }
}

} // namespace cropfiltereditortest
