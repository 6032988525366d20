// The perspective and rotate editors put a tool on a real video view: which tool is installed,
// the parameters' edit flags, the grid and "Solve" through every step; and the tool editors
// handing the view over to one another.
#include "editors/cropfiltereditor.h"
#include "editors/perspectiverotationeditor.h"
#include "editors/rotatefiltereditor.h"
#include "editorstestsupport.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/perspectiverotation.h"
#include "filters/perspectiverotationquadparameter.h"
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "view/playerrenderer.h"
#include "view/quadtool.h"
#include "view/rotatetool.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace tooleditorstest {

using editorstest::rowTexts;

// Searches every descendant of editor (findChildren is recursive) and returns the first push
// button whose text matches exactly, or nullptr when none does; callers that dereference the
// result rely on the button existing.
QPushButton* button(QWidget* editor, const QString& text)
{
    for (QPushButton* b : editor->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Same search as button(), over radio buttons.
QRadioButton* radio(QWidget* editor, const QString& text)
{
    for (QRadioButton* b : editor->findChildren<QRadioButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Returns the first n corners of one fixed quadrilateral. mid(0, n) gives fewer points for n below
// 4 and all four for n of 4 or more; e.g. firstPoints(2) is (10,12), (90,8).
QPolygonF firstPoints(int n)
{
    const QPolygonF all{QPointF(10, 12), QPointF(90, 8), QPointF(95, 70), QPointF(6, 75)};
    return QPolygonF(all.mid(0, n));
}

// Each test gets a fresh perspective filter, a renderer with no parent and an editor bound to
// both. Members are destroyed in reverse order, so the editor goes before the renderer and the
// filter unless a test resets them first.
class PerspectiveEditorTest : public ::testing::Test
{
protected:
    // Null when the view has no tool or its tool is not a QuadTool.
    QuadTool* tool() const { return qobject_cast<QuadTool*>(renderer->interactiveTool()); }
    PerspectiveRotationQuadParameter* quad() const { return filter->perspectiveEditParam(); }

    std::unique_ptr<PerspectiveRotation> filter = std::make_unique<PerspectiveRotation>();
    std::unique_ptr<PlayerRenderer> renderer = std::make_unique<PlayerRenderer>(nullptr);
    std::unique_ptr<PerspectiveRotationEditor> editor =
        std::make_unique<PerspectiveRotationEditor>(filter.get(), renderer.get());
};

// A new editor shows the Adjust method with three line edits, each at most 72 pixels wide,
// installs no tool on the view and leaves the quad's edit flag off.
TEST_F(PerspectiveEditorTest, OpensOnAdjust)
{
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method", "Angle", "Shift Vertical", "Shift Horizontal"}));
    EXPECT_TRUE(radio(editor.get(), "Adjust")->isChecked());
    EXPECT_FALSE(radio(editor.get(), "Draw")->isChecked());
    const QList<QLineEdit*> edits = editor->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 3);
    for (QLineEdit* edit : edits)
        EXPECT_EQ(edit->maximumWidth(), 72);
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
    EXPECT_FALSE(quad()->edit());
}

// Choosing Draw replaces the numeric rows with a second row, removes every line edit, installs a
// QuadTool owned by the editor and sets the edit flag.
TEST_F(PerspectiveEditorTest, DrawStatesFollowTheTool)
{
    radio(editor.get(), "Draw")->click();
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method", "[]"}));
    EXPECT_TRUE(editor->findChildren<QLineEdit*>().isEmpty());
    QPushButton* solve = button(editor.get(), "Solve");
    ASSERT_TRUE(solve);
    EXPECT_FALSE(solve->isEnabled());
    ASSERT_TRUE(tool());
    EXPECT_EQ(tool()->parent(), editor.get());
    EXPECT_TRUE(tool()->imageQuad().isEmpty());
    EXPECT_TRUE(quad()->edit());

    // Each step sets 1 to 4 points. Solve is enabled only at four points, and every count is
    // mirrored into the quad parameter.
    struct Step {
        int points;
        bool solvable;
    };
    for (const Step& step : {Step{1, false}, Step{2, false}, Step{3, false}, Step{4, true}}) {
        SCOPED_TRACE(step.points);
        tool()->setImageQuad(firstPoints(step.points));
        EXPECT_EQ(solve->isEnabled(), step.solvable);
        EXPECT_EQ(quad()->value(), firstPoints(step.points));
    }
    // Moving one corner keeps four points, so Solve stays enabled and the parameter follows the
    // new corner.
    QPolygonF moved = firstPoints(4);
    moved[2] = QPointF(80, 60);
    tool()->setImageQuad(moved);
    EXPECT_TRUE(solve->isEnabled());
    EXPECT_EQ(quad()->value(), moved);

    // Clicking Solve emits the parameter's solve signal exactly once.
    QSignalSpy solved(quad(), &PerspectiveRotationQuadParameter::solve);
    solve->click();
    EXPECT_EQ(solved.count(), 1);

    // Back to Adjust: tool gone from the view and deleted, flag cleared, rows anew.
    const QPointer<QuadTool> drawn(tool());
    radio(editor.get(), "Adjust")->click();
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
    EXPECT_FALSE(drawn);
    EXPECT_FALSE(quad()->edit());
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method", "Angle", "Shift Vertical", "Shift Horizontal"}));
    // The rebuilt Adjust rows are bound to the filter's parameters: the first edit shows a new
    // angle of 3.25 as "3.25".
    filter->angleParam()->setValue(3.25f);
    EXPECT_EQ(editor->findChildren<QLineEdit*>()[0]->text(), QStringLiteral("3.25"));
}

// Clicking Draw again while already in Draw deletes the first tool and installs a new empty one.
// Solve is disabled again, the flag stays set and there is still only one Solve button.
TEST_F(PerspectiveEditorTest, ASecondDrawStartsEmpty)
{
    radio(editor.get(), "Draw")->click();
    const QPointer<QuadTool> first(tool());
    first->setImageQuad(firstPoints(4));
    ASSERT_TRUE(button(editor.get(), "Solve")->isEnabled());
    radio(editor.get(), "Draw")->click();
    EXPECT_FALSE(first);
    ASSERT_TRUE(tool());
    EXPECT_TRUE(tool()->imageQuad().isEmpty());
    EXPECT_FALSE(button(editor.get(), "Solve")->isEnabled());
    EXPECT_TRUE(quad()->edit());
    int solves = 0;
    for (QPushButton* b : editor->findChildren<QPushButton*>())
        solves += b->text() == QStringLiteral("Solve");
    EXPECT_EQ(solves, 1);
}

// A quad written into the parameter from outside moves the tool's points but never enables Solve;
// Solve follows only the tool's own point count.
TEST_F(PerspectiveEditorTest, AQuadFromElsewhereMovesTheToolOnly)
{
    radio(editor.get(), "Draw")->click();
    // The write emits valueChanged once, so the tool taking up the points does not echo it back
    // into the parameter.
    QSignalSpy written(quad(), &PerspectiveRotationQuadParameter::valueChanged);
    quad()->setValue(firstPoints(4));
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(tool()->imageQuad(), firstPoints(4));
    EXPECT_FALSE(button(editor.get(), "Solve")->isEnabled());

    // After the tool is cut to three points, an outside write of four points still leaves Solve
    // disabled.
    tool()->setImageQuad(firstPoints(3));
    EXPECT_FALSE(button(editor.get(), "Solve")->isEnabled());
    quad()->setValue(firstPoints(4));
    EXPECT_FALSE(button(editor.get(), "Solve")->isEnabled());
}

// Destroying the editor must uninstall the tool and clear the edit flag whichever method it was
// in, even when it was in Adjust and the flag had been set from elsewhere.
TEST_F(PerspectiveEditorTest, ClosingTakesTheToolAwayFromEitherMethod)
{
    radio(editor.get(), "Draw")->click();
    radio(editor.get(), "Adjust")->click();
    quad()->setEdit(true); // as if another form had set it meanwhile
    editor.reset();
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
    EXPECT_FALSE(quad()->edit());

    editor = std::make_unique<PerspectiveRotationEditor>(filter.get(), renderer.get());
    radio(editor.get(), "Draw")->click();
    ASSERT_TRUE(tool());
    editor.reset();
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
    EXPECT_FALSE(quad()->edit());
}

// The editor outlives the renderer and then the filter. With no renderer, switching methods still
// sets and clears the flag. With no filter, either method leaves only the Method row, and closing
// afterwards must not crash.
TEST_F(PerspectiveEditorTest, FilterOrViewGoingFirst)
{
    radio(editor.get(), "Draw")->click();
    renderer.reset();
    radio(editor.get(), "Adjust")->click();
    EXPECT_FALSE(quad()->edit());
    radio(editor.get(), "Draw")->click();
    EXPECT_TRUE(quad()->edit());
    filter.reset();
    radio(editor.get(), "Adjust")->click();
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method"}));
    radio(editor.get(), "Draw")->click();
    EXPECT_EQ(rowTexts(editor.get()), QStringList({"Method"}));
    editor.reset();
}

// Unlike the perspective fixture, only open() builds the editor, so a test can set the filter's
// angle first; edit then holds the editor's first QLineEdit.
class RotateEditorTest : public ::testing::Test
{
protected:
    void open()
    {
        editor = std::make_unique<RotateFilterEditor>(filter.get(), renderer.get());
        edit = editor->findChild<QLineEdit*>();
    }
    RotateTool* tool() const { return qobject_cast<RotateTool*>(renderer->interactiveTool()); }
    RotateFilterAngleParameter* angle() const { return filter->angleParam(); }
    // Counts the editor's checked radio buttons; bool adds as 0 or 1.
    int checkedPresets() const
    {
        int n = 0;
        for (QRadioButton* b : editor->findChildren<QRadioButton*>())
            n += b->isChecked();
        return n;
    }

    std::unique_ptr<RotateFilter> filter = std::make_unique<RotateFilter>();
    std::unique_ptr<PlayerRenderer> renderer = std::make_unique<PlayerRenderer>(nullptr);
    std::unique_ptr<RotateFilterEditor> editor;
    QLineEdit* edit = nullptr;
};

// Opening installs a RotateTool at the filter's angle, owned by the editor, with the grid shown
// and the edit flag set. The field shows 37.5 as "37.50" at a fixed 65 pixels. None of the four
// presets is checked, and the content form holds a single row.
TEST_F(RotateEditorTest, OpensOnTheFiltersAngle)
{
    angle()->setValue(37.5f);
    open();
    ASSERT_TRUE(tool());
    EXPECT_EQ(tool()->parent(), editor.get());
    EXPECT_DOUBLE_EQ(tool()->angle(), 37.5);
    EXPECT_TRUE(tool()->showGrid());
    EXPECT_TRUE(angle()->edit());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("37.50"));
    EXPECT_EQ(edit->minimumWidth(), 65);
    EXPECT_EQ(edit->maximumWidth(), 65);
    QStringList presets;
    for (QRadioButton* b : editor->findChildren<QRadioButton*>())
        presets << b->text();
    EXPECT_EQ(presets, QStringList({"None", "180°", "90° L", "90° R"}));
    EXPECT_EQ(checkedPresets(), 0);
    EXPECT_EQ(editorstest::contentForm(editor.get())->rowCount(), 1);
}

// The grid hides while the filter is applied. Any angle change, whether from a preset, a typed
// value or a reset, brings it back; removing the filter shows it too.
TEST_F(RotateEditorTest, PresetsApplyAndTheGrid)
{
    open();
    filter->setIsApplied(true);
    EXPECT_FALSE(tool()->showGrid());
    radio(editor.get(), "90° R")->click();
    // The "90° R" preset maps to -90.
    EXPECT_FLOAT_EQ(angle()->value(), -90.0f);
    EXPECT_DOUBLE_EQ(tool()->angle(), -90.0);
    EXPECT_EQ(edit->text(), QStringLiteral("-90.00"));
    EXPECT_TRUE(tool()->showGrid());
    EXPECT_TRUE(radio(editor.get(), "90° R")->isChecked());

    struct Step {
        const char* what;
        std::function<void()> act;
        bool grid;
    };
    // Each step runs its action and then checks the grid. The final reset also returns the angle
    // to 0, which is checked after the loop.
    const Step steps[] = {
        {"remove", [&] { filter->setIsApplied(false); }, true},
        {"apply", [&] { filter->setIsApplied(true); }, false},
        {"typed angle while applied", [&] { edit->setText("12.5"); emit edit->editingFinished(); }, true},
        {"remove again", [&] { filter->setIsApplied(false); }, true},
        {"apply again", [&] { filter->setIsApplied(true); }, false},
        {"reset while applied", [&] { filter->resetParameters(); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(tool()->showGrid(), step.grid) << step.what;
    }
    EXPECT_FLOAT_EQ(angle()->value(), 0.0f);

    // "None" at 0 changes only the check mark.
    QSignalSpy changed(angle(), &RotateFilterAngleParameter::valueChanged);
    radio(editor.get(), "None")->click();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(radio(editor.get(), "None")->isChecked());
}

// A drag-like setAngle(0.1) writes the parameter once as the float 0.1f. The parameter pushes
// double(0.1f) back to the tool, which differs from 0.1, so the tool emits a second time. The
// values then agree, and the loop stops at two tool signals and one parameter signal.
TEST_F(RotateEditorTest, TheToolParameterLoopEnds)
{
    open();
    QSignalSpy toolChanged(tool(), &RotateTool::angleChanged);
    QSignalSpy paramChanged(angle(), &RotateFilterAngleParameter::valueChanged);
    tool()->setAngle(0.1); // as a drag on the picture does
    EXPECT_FLOAT_EQ(angle()->value(), 0.1f);
    EXPECT_EQ(tool()->angle(), double(0.1f));
    EXPECT_EQ(paramChanged.count(), 1);
    EXPECT_EQ(toolChanged.count(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("0.10"));

    // NaN counts as a change on both sides; the round trip still ends.
    tool()->setAngle(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(angle()->value()));
    // After the NaN, an ordinary angle still reaches the parameter, so the NaN left nothing stuck.
    tool()->setAngle(5.0);
    EXPECT_FLOAT_EQ(angle()->value(), 5.0f);
}

// The tool belongs to the editor, so closing deletes the tool as well as uninstalling it and
// clearing the flag.
TEST_F(RotateEditorTest, ClosingLeavesNoToolAndNoFlag)
{
    open();
    const QPointer<RotateTool> installed(tool());
    editor.reset();
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
    EXPECT_FALSE(angle()->edit());
    EXPECT_FALSE(installed);
}

// With the renderer gone, a preset still writes 180 and closing still clears the flag. In a second
// round with the filter gone, moving the tool and then closing still leaves the view with no tool.
TEST_F(RotateEditorTest, FilterOrViewGoingFirst)
{
    open();
    renderer.reset();
    radio(editor.get(), "180°")->click();
    EXPECT_FLOAT_EQ(angle()->value(), 180.0f);
    filter->setIsApplied(true);
    editor.reset();
    EXPECT_FALSE(angle()->edit());

    renderer = std::make_unique<PlayerRenderer>(nullptr);
    open();
    filter.reset();
    tool()->setAngle(20.0);
    editor.reset();
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
}

// The main window makes the next editor before it deletes the last one (later, from the event
// loop): the last one going must leave the next one's tool on the view, for every pair.
TEST(ToolEditorHandover, TheNextEditorsToolStaysWhenTheLastEditorGoes)
{
    // The filter is declared first, so when an Opened is destroyed its editor goes before its
    // filter.
    struct Opened {
        std::unique_ptr<ImageFilter> filter;
        std::unique_ptr<ImageFilterEditor> editor;
    };
    struct Form {
        const char* name;
        std::function<Opened(Renderer*)> open;
    };
    // Perspective installs its tool only in Draw, so its opener clicks Draw.
    const Form forms[] = {
        {"Rotate",
         [](Renderer* r) {
             auto filter = std::make_unique<RotateFilter>();
             auto editor = std::make_unique<RotateFilterEditor>(filter.get(), r);
             return Opened{std::move(filter), std::move(editor)};
         }},
        {"Perspective",
         [](Renderer* r) {
             auto filter = std::make_unique<PerspectiveRotation>();
             auto editor = std::make_unique<PerspectiveRotationEditor>(filter.get(), r);
             radio(editor.get(), "Draw")->click();
             return Opened{std::move(filter), std::move(editor)};
         }},
        {"Crop",
         [](Renderer* r) {
             auto filter = std::make_unique<CropFilter>();
             auto editor = std::make_unique<CropFilterEditor>(filter.get(), r);
             return Opened{std::move(filter), std::move(editor)};
         }},
    };
    // All nine ordered pairs, the same form twice included, each run on a fresh renderer.
    for (const Form& last : forms) {
        for (const Form& next : forms) {
            SCOPED_TRACE(std::string(last.name) + " then " + next.name);
            PlayerRenderer renderer(nullptr);
            Opened older = last.open(&renderer);
            ASSERT_TRUE(renderer.interactiveTool());
            // Each opened editor installs a tool it owns, replacing whatever the view held.
            EXPECT_EQ(renderer.interactiveTool()->parent(), older.editor.get());
            Opened newer = next.open(&renderer);
            InteractiveTool* tool = renderer.interactiveTool();
            ASSERT_TRUE(tool);
            EXPECT_EQ(tool->parent(), newer.editor.get());
            // Destroying the older editor must leave the newer one's tool installed; only the
            // newer editor's going empties the view.
            older.editor.reset();
            EXPECT_EQ(renderer.interactiveTool(), tool);
            newer.editor.reset();
            EXPECT_EQ(renderer.interactiveTool(), nullptr);
        }
    }
}

} // namespace tooleditorstest

// The window makes a filter's new editor before it deletes the old one: the old one going must
// leave the edit mode the new one stands on, and the last one going ends it.
TEST(EditModeHandover, TheOldEditorGoingLeavesTheNewOnesEditMode)
{
    // Each case builds a filter, an editor over it, a probe of the edited parameter's flag, and a
    // step that starts editing, which is a no-op unless given.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ImageFilter>()> filter;
        std::function<std::unique_ptr<QWidget>(ImageFilter*, Renderer*)> editor;
        std::function<bool(ImageFilter*)> edit;
        // The perspective editor edits its quadrilateral in its Draw method only.
        std::function<void(QWidget*)> startEditing = [](QWidget*) {};
    };
    // Clicks every radio button labelled Draw under the editor.
    const auto draw = [](QWidget* editor) {
        for (QRadioButton* button : editor->findChildren<QRadioButton*>())
            if (button->text() == QStringLiteral("Draw"))
                button->click();
    };
    const std::vector<Case> cases = {
        {"crop", [] { return std::make_shared<CropFilter>(); },
         [](ImageFilter* f, Renderer* r) { return std::make_unique<CropFilterEditor>(static_cast<CropFilter*>(f), r); },
         [](ImageFilter* f) { return static_cast<CropFilter*>(f)->cropRectParam()->edit(); }},
        {"rotate", [] { return std::make_shared<RotateFilter>(); },
         [](ImageFilter* f, Renderer* r) { return std::make_unique<RotateFilterEditor>(static_cast<RotateFilter*>(f), r); },
         [](ImageFilter* f) { return static_cast<RotateFilter*>(f)->angleParam()->edit(); }},
        {"perspective", [] { return std::make_shared<PerspectiveRotation>(); },
         [](ImageFilter* f, Renderer* r) {
             return std::make_unique<PerspectiveRotationEditor>(static_cast<PerspectiveRotation*>(f), r);
         },
         [](ImageFilter* f) { return static_cast<PerspectiveRotation*>(f)->perspectiveEditParam()->edit(); }, draw},
    };
    // Two editors share one filter and one view, the old one destroyed first. The flag and a tool
    // must survive its going, and both end only when the new editor goes too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRenderer view(nullptr);
        const std::shared_ptr<ImageFilter> filter = c.filter();
        std::unique_ptr<QWidget> old = c.editor(filter.get(), &view);
        c.startEditing(old.get());
        ASSERT_TRUE(c.edit(filter.get()));
        std::unique_ptr<QWidget> next = c.editor(filter.get(), &view);
        c.startEditing(next.get());
        old.reset();
        EXPECT_TRUE(c.edit(filter.get()));
        EXPECT_NE(view.interactiveTool(), nullptr);
        next.reset();
        EXPECT_FALSE(c.edit(filter.get()));
        EXPECT_EQ(view.interactiveTool(), nullptr);
    }
}
