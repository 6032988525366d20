// The wheel-point toolbox offscreen, against a real filter and model: frames arrive as the
// display thread sends them (the filter processes a picture on another thread and the toolbox
// hears of it queued), and the wheels are placed through the tool and the edits.
#include "context/mainctx.h"
#include "context/wheelpointfilter.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/wheelpointfiltermodelparam.h"
#include "filters/wheelpointspeedmodel.h"
#include "testthread.h"
#include "utils/picturedata.h"
#include "view/renderer.h"
#include "view/renderer_p.h"
#include "wheelpoint/keypointlineedit.h"
#include "wheelpoint/keypointspinbox.h"
#include "wheelpoint/wheelpointtool.h"
#include "wheelpoint/wheelpointtoolbox.h"
#include "wheelpoint/wheelpointtoolbox_p.h"
#include "widgets/styleclasses.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace wheelpointtoolboxtest {

using std::chrono::milliseconds;

// A Renderer built on a default RendererPrivate that adds nothing of its own; the toolbox installs
// its WheelPointTool on it, and the tests read that tool back through interactiveTool().
class FakeRenderer : public Renderer
{
public:
    FakeRenderer()
        : Renderer(std::make_unique<RendererPrivate>())
    {
    }
};

// Returns the label texts of the toolbox's form in row order, found through the first QScrollArea
// child and its widget's layout. A missing area, widget or form layout gives an empty list, and a
// row whose label is not a QLabel is left out.
QStringList rowLabels(ToolBox* box)
{
    QStringList labels;
    auto* area = box->findChild<QScrollArea*>();
    auto* form = area && area->widget() ? qobject_cast<QFormLayout*>(area->widget()->layout()) : nullptr;
    if (!form)
        return labels;
    for (int row = 0; row < form->rowCount(); ++row)
        if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                labels << label->text();
    return labels;
}

// Searches all of the toolbox's descendants, not only the footer, for the first button with
// exactly this text; returns nullptr when none matches, and the tests that click the result take
// it to exist.
QPushButton* footerButton(ToolBox* box, const QString& text)
{
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// True when the edit carries the "danger" style class, the mark the toolbox puts on a coordinate
// edit it flags.
bool danger(QLineEdit* edit)
{
    return styleClasses(edit).contains(QStringLiteral("danger"));
}

class WheelPointToolboxTest : public ::testing::Test
{
protected:
    void SetUp() override { make(); }

    // Called again by tests that reset the toolbox, since d would otherwise point into the
    // destroyed one.
    void make()
    {
        toolbox = std::make_unique<WheelPointToolbox>(filter.get(), renderer.get(), ctx);
        d = toolbox->privatePart();
    }

    // What the display thread does for a shown picture: 40 ms per frame.
    void process(int64_t frame)
    {
        PictureData picture(8, 8, AVRational{1, 1}, AV_PIX_FMT_BGRA);
        picture.frameNumber = frame;
        // pts equals the frame number and the time base is 1/25 s, so frame n lies at n × 40 ms:
        // frame 7 gives 280 ms and frame 20 gives 800 ms, the times the key-point checks expect.
        picture.pts = frame;
        picture.source = picture.frame;
        picture.source->time_base = AVRational{1, 25};
        WheelPointFilter* f = filter.get();
        // The lambda holds its own copy of the picture for the other thread to use.
        TestThread thread([f, picture] { f->process(picture); });
        // An ASSERT in a helper returns only from the helper, but a thread that does not finish
        // within 5 s still fails the test.
        ASSERT_TRUE(thread.join(5000));
    }
    // ... and the queued refresh it causes, run.
    void show(int64_t frame)
    {
        process(frame);
        // qWaitFor runs the event loop for up to 5 s, which is what lets the queued refresh reach
        // the toolbox; the streamed frame number tells which call timed out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->currentFrame() == frame; }, 5000)) << frame;
    }

    // The parameter holds the model by shared pointer; the test that destroys the filter keeps its
    // own copy of that pointer to go on using the model.
    WheelPointSpeedModel& model() { return *filter->modelParameter()->value(); }
    // Null when the renderer holds no tool or one of another type, as after the toolbox that
    // installed it is gone.
    WheelPointTool* tool() const { return qobject_cast<WheelPointTool*>(renderer->interactiveTool()); }
    KeyPointSpinBox* spin() const { return d->spinBox; }
    QString spinText() const { return spin()->keyPointLineEdit()->text(); }

    // A pick on the picture as the view delivers it, then the view's paint; picture pixels are
    // view coordinates halved.
    void pick(WheelPointTool::Wheel wheel, QPointF view)
    {
        QToolButton* button = wheel == WheelPointTool::Front ? d->frontPickButton : d->rearPickButton;
        button->click();
        ASSERT_TRUE(button->isChecked());
        ASSERT_TRUE(tool()->isPicking());
        // Press and release land on one point with no move between them, unlike the drag test,
        // which follows its press with a move.
        QMouseEvent press(QEvent::MouseButtonPress, view, view, view, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        tool()->mousePressEvent(&press);
        QMouseEvent release(QEvent::MouseButtonRelease, view, view, view, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        tool()->mouseReleaseEvent(&release);
        // The pick test and the drag test both paint before they read the edits or the model.
        paint();
    }
    void paint()
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        tool()->paint(&painter, QTransform::fromScale(0.5, 0.5));
    }
    static KeyPoint keyPoint(int64_t frame)
    {
        // Fields are frame, time, front x, front y, rear x, rear y, as the pick test's expected
        // key point shows. Frame 20 gives 800 ms, front (120, 50) and rear (40, 55), which the
        // edits show as 120.00 and 40.00.
        return KeyPoint{frame, milliseconds(frame * 40), 100.0 + frame, 50.0, 20.0 + frame, 55.0};
    }
    void threeKeyPoints()
    {
        // Key points at frames 10, 20 and 30 are indices 0, 1 and 2; frames 5, 15 and 25 fall
        // before and between them.
        for (int64_t frame : {10, 20, 30})
            model().setKeyPoint(keyPoint(frame));
    }

    // Members are built in this order and destroyed in reverse: the toolbox goes before the
    // renderer and filter it was given, and ctx outlives the filter built from ctx.get().
    std::shared_ptr<MainCtx> ctx = std::make_shared<MainCtx>();
    std::unique_ptr<WheelPointFilter> filter = std::make_unique<WheelPointFilter>(ctx.get());
    std::unique_ptr<FakeRenderer> renderer = std::make_unique<FakeRenderer>();
    std::unique_ptr<WheelPointToolbox> toolbox;
    WheelPointToolboxPrivate* d = nullptr;
};

TEST_F(WheelPointToolboxTest, RowsFooterAndTheStateBeforeAnyPicture)
{
    EXPECT_EQ(rowLabels(toolbox.get()),
              QStringList({QStringLiteral("Position"), QStringLiteral("Rear (x,y)"), QStringLiteral("Front (x,y)"),
                           QStringLiteral("Marker Size")}));
    EXPECT_TRUE(footerButton(toolbox.get(), QStringLiteral("Apply")));
    EXPECT_TRUE(footerButton(toolbox.get(), QStringLiteral("Reset")));
    ASSERT_TRUE(tool());
    // The tool's Qt parent is the toolbox, so it is deleted with it, which the closing test relies
    // on.
    EXPECT_EQ(tool()->parent(), toolbox.get());
    // -1 means no frame yet; with no frame the remove button is still enabled, and the spin box
    // offers no steps and reads Assign.
    EXPECT_EQ(d->currentFrame(), -1);
    for (QLineEdit* edit : {d->frontXEdit.data(), d->frontYEdit.data(), d->rearXEdit.data(), d->rearYEdit.data()})
        EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(d->removeButton->isEnabled());
    EXPECT_EQ(spinText(), QStringLiteral("Assign"));
    EXPECT_EQ(spin()->stepEnabled(), QAbstractSpinBox::StepNone);
    EXPECT_TRUE(spin()->isReadOnly());
    // Nothing to write on before the first picture.
    d->rearXEdit->setText(QStringLiteral("1"));
    d->rearYEdit->setText(QStringLiteral("2"));
    d->frontXEdit->setText(QStringLiteral("3"));
    d->frontYEdit->setText(QStringLiteral("4"));
    EXPECT_EQ(model().keyPointCount(), 0);

    // The first picture, frame 0, holds no key point: the remove button turns off and the text
    // typed before is gone from the edits.
    show(0);
    EXPECT_FALSE(d->removeButton->isEnabled());
    EXPECT_TRUE(d->frontXEdit->text().isEmpty());
}

TEST_F(WheelPointToolboxTest, ThePositionAmongKeyPointsAndTheStepsOffered)
{
    threeKeyPoints();
    using S = QAbstractSpinBox;
    // Each case is a shown frame, the spin box text, its accented index and the steps offered.
    // Between key points the box reads Assign with no accent; up is offered while a key point lies
    // after the frame and down while one lies before, so frame 5 offers only up and frame 30 only
    // down.
    const struct {
        int64_t frame;
        const char* text;
        const char* accent;
        S::StepEnabled steps;
    } cases[] = {
        {5, "Assign", "", S::StepUpEnabled},
        {10, "1 of 3", "1", S::StepUpEnabled},
        {15, "Assign", "", S::StepUpEnabled},
        {20, "2 of 3", "2", S::StepUpEnabled | S::StepDownEnabled},
        {25, "Assign", "", S::StepUpEnabled | S::StepDownEnabled},
        {30, "3 of 3", "3", S::StepDownEnabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        show(c.frame);
        EXPECT_EQ(spinText(), QString::fromLatin1(c.text));
        EXPECT_EQ(spin()->keyPointLineEdit()->accentText(), QString::fromLatin1(c.accent));
        EXPECT_EQ(spin()->stepEnabled(), c.steps);
        // The remove button is enabled exactly on frames that hold a key point, i.e. where an
        // accent is shown.
        EXPECT_EQ(d->removeButton->isEnabled(), QString::fromLatin1(c.accent).size() > 0);
    }
    // A key point added elsewhere changes the count, also where the index stays.
    show(20);
    // No new picture is shown: the model change alone turns the text to index 2 of now 4.
    model().setKeyPoint(keyPoint(40));
    EXPECT_EQ(spinText(), QStringLiteral("2 of 4"));
}

TEST_F(WheelPointToolboxTest, StepsSelectKeyPointsAndTheRefreshThatFollowsDoesNotSeekAgain)
{
    threeKeyPoints();
    const struct {
        int64_t frame;
        int steps;
        int index;
    } cases[] = {{25, -1, 1}, {25, 1, 2}, {5, 1, 0}, {15, 1, 1}, {30, -2, 0}, {10, 5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " by " << c.steps);
        show(c.frame);
        QSignalSpy selected(spin(), &KeyPointSpinBox::valueChanged);
        spin()->stepBy(c.steps);
        // One stepBy emits valueChanged once, however many steps it covers.
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected[0][0].toInt(), c.index);
        // The player shows the key point's frame; the refresh selects the same index quietly.
        show(model().keyPoints()[c.index].frame);
        // The spy count staying at 1 shows the refresh chose the same index without emitting.
        EXPECT_EQ(spin()->index(), c.index);
        EXPECT_EQ(selected.count(), 1);
    }
}

TEST_F(WheelPointToolboxTest, TheArrowKeysStepThoughTheBoxIsReadOnly)
{
    threeKeyPoints();
    show(25);
    // Read-only does not block the keys: Down from frame 25 selects index 1, the key point at
    // frame 20.
    QTest::keyClick(spin(), Qt::Key_Down);
    EXPECT_EQ(spin()->index(), 1);
    show(30);
    // Not offered on the last key point.
    QTest::keyClick(spin(), Qt::Key_Up);
    EXPECT_EQ(spin()->index(), 2);
    // PageDown asks for a larger step from index 2 and stops at index 0.
    QTest::keyClick(spin(), Qt::Key_PageDown);
    EXPECT_EQ(spin()->index(), 0);
}

TEST_F(WheelPointToolboxTest, ASingleKeyPointIsReachedFromBeforeIt)
{
    model().setKeyPoint(keyPoint(10));
    // Frame 4 lies before the only key point, so only up is offered and one step selects index 0.
    show(4);
    EXPECT_EQ(spin()->stepEnabled(), QAbstractSpinBox::StepUpEnabled);
    QSignalSpy selected(spin(), &KeyPointSpinBox::valueChanged);
    spin()->stepBy(1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(spin()->index(), 0);
}

TEST_F(WheelPointToolboxTest, PickingFrontThenRearWritesTheKeyPoint)
{
    show(7);
    pick(WheelPointTool::Front, {81, 41.5});
    // View (81, 41.5) halves to picture (40.5, 20.75), shown with two decimals.
    EXPECT_EQ(d->frontXEdit->text(), QStringLiteral("40.50"));
    EXPECT_EQ(d->frontYEdit->text(), QStringLiteral("20.75"));
    // After a pick neither pick button stays checked. Only the rear edits are marked, as the wheel
    // still missing; no key point is written and the filter is not applied until both wheels are
    // set.
    EXPECT_FALSE(d->frontPickButton->isChecked());
    EXPECT_FALSE(d->rearPickButton->isChecked());
    EXPECT_TRUE(danger(d->rearXEdit));
    EXPECT_TRUE(danger(d->rearYEdit));
    EXPECT_FALSE(danger(d->frontXEdit));
    EXPECT_EQ(model().keyPointCount(), 0);
    EXPECT_FALSE(filter->isApplied());

    // View (-10, 30) gives rear (-5, 15), a negative picture coordinate that is accepted. The
    // second wheel completes the pair, writing the key point at frame 7, 280 ms, and applying the
    // filter.
    pick(WheelPointTool::Rear, {-10, 30});
    ASSERT_EQ(model().keyPointCount(), 1);
    EXPECT_EQ(model().keyPoints()[0], (KeyPoint{7, milliseconds(280), 40.5, 20.75, -5, 15}));
    EXPECT_FALSE(danger(d->rearXEdit));
    EXPECT_TRUE(d->removeButton->isEnabled());
    EXPECT_TRUE(filter->isApplied());
    EXPECT_TRUE(footerButton(toolbox.get(), QStringLiteral("Remove")));
    EXPECT_EQ(spinText(), QStringLiteral("1 of 1"));

    // Dragging the front marker rewrites the key point.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(81, 41.5), QPointF(81, 41.5), QPointF(81, 41.5),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press lands on the front marker's view position; the 10 view pixel move is 5 picture
    // pixels, so front x goes from 40.5 to 45.5.
    tool()->mousePressEvent(&press);
    QMouseEvent move(QEvent::MouseMove, QPointF(91, 41.5), QPointF(91, 41.5), QPointF(91, 41.5), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    tool()->mouseMoveEvent(&move);
    paint();
    EXPECT_EQ(model().keyPoints()[0].frontX, 45.5);
    EXPECT_EQ(d->frontXEdit->text(), QStringLiteral("45.50"));
}

TEST_F(WheelPointToolboxTest, TypedCoordinatesMoveTheMarkersOnceComplete)
{
    show(3);
    // Once both rear fields hold numbers the tool's rear marker moves to (1, 2), though nothing is
    // written while the front is unset.
    d->rearXEdit->setText(QStringLiteral("1"));
    d->rearYEdit->setText(QStringLiteral("2"));
    EXPECT_TRUE(tool()->rearPointSet());
    EXPECT_EQ(tool()->imageRearPoint(), QPointF(1, 2));
    const QPointF frontBefore = tool()->imageFrontPoint();
    // One front field alone moves nothing and writes nothing; the Y field completes the pair,
    // which moves the front marker and writes frame 3 at 120 ms with front (30, 40) and rear (1,
    // 2).
    d->frontXEdit->setText(QStringLiteral("30"));
    EXPECT_EQ(tool()->imageFrontPoint(), frontBefore);
    EXPECT_FALSE(tool()->frontPointSet());
    EXPECT_EQ(model().keyPointCount(), 0);
    d->frontYEdit->setText(QStringLiteral("40"));
    EXPECT_EQ(tool()->imageFrontPoint(), QPointF(30, 40));
    EXPECT_TRUE(tool()->frontPointSet());
    ASSERT_EQ(model().keyPointCount(), 1);
    EXPECT_EQ(model().keyPoints()[0], (KeyPoint{3, milliseconds(120), 30, 40, 1, 2}));
}

TEST_F(WheelPointToolboxTest, CoordinatesThatAreNotFiniteNumbersAreMarkedAndNeverWritten)
{
    model().setKeyPoint(keyPoint(3));
    show(3);
    const KeyPoint stored = model().keyPoints()[0];
    // "1e999" overflows a double to infinity and "abc" is no number at all; each is tried in turn
    // on rear x.
    for (const char* text : {"inf", "nan", "-inf", "1e999", "abc"}) {
        SCOPED_TRACE(text);
        d->rearXEdit->setText(QString::fromLatin1(text));
        // The rear pair is complete only as text: nothing reaches the tool or the model.
        EXPECT_EQ(model().keyPoints()[0].rearX, stored.rearX);
        // A front change commits all four, and marks the one that is not a number.
        d->frontXEdit->setText(QStringLiteral("8"));
        // The bad field is marked and the key point keeps every stored value, the front x of 8
        // included.
        EXPECT_TRUE(danger(d->rearXEdit));
        EXPECT_EQ(model().keyPoints()[0], stored);
        // Restores front x as the toolbox writes it, with two decimals (103.00 for frame 3), so
        // each pass starts from the stored key point.
        d->frontXEdit->setText(QString::number(stored.frontX, 'f', 2));
    }
    EXPECT_TRUE(std::isfinite(tool()->imageRearPoint().x()));
}

TEST_F(WheelPointToolboxTest, ACommitLandsOnTheFrameShownEvenWhileANewerRefreshIsQueued)
{
    show(20);
    d->rearXEdit->setText(QStringLiteral("1"));
    d->rearYEdit->setText(QStringLiteral("2"));
    // The display thread moves on; its refresh has not run yet.
    process(21);
    ASSERT_EQ(filter->frameNumber(), 21);
    ASSERT_EQ(d->currentFrame(), 20);
    d->frontXEdit->setText(QStringLiteral("3"));
    d->frontYEdit->setText(QStringLiteral("4"));
    // The commit uses the toolbox's frame, 20 at 800 ms, not the filter's newer one.
    ASSERT_EQ(model().keyPointCount(), 1);
    EXPECT_EQ(model().keyPoints()[0], (KeyPoint{20, milliseconds(800), 3, 4, 1, 2}));
    // The queued refresh then loads frame 21, which has no key point.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->currentFrame() == 21; }, 5000));
    EXPECT_FALSE(tool()->frontPointSet());
    EXPECT_TRUE(d->frontXEdit->text().isEmpty());

    // The trash button removes the key point shown, not the newer frame's.
    show(20);
    // A refresh for frame 22 is again left queued when remove is clicked, and the key point at 20
    // is the one removed.
    process(22);
    ASSERT_TRUE(d->removeButton->isEnabled());
    d->removeButton->click();
    EXPECT_EQ(model().keyPointCount(), 0);
}

TEST_F(WheelPointToolboxTest, KeyPointsChangedElsewhereLeaveNoStaleMarks)
{
    threeKeyPoints();
    show(20);
    // Frame 20 shows its key point with rear x 40.00; picking is armed and a danger mark is added
    // by hand, so the removal must clear both.
    EXPECT_TRUE(tool()->frontPointSet());
    EXPECT_EQ(d->rearXEdit->text(), QStringLiteral("40.00"));
    d->frontPickButton->click();
    ASSERT_TRUE(tool()->isPicking());
    addClass(d->rearYEdit, QStringLiteral("danger"));

    // Deleted from the Speed page.
    model().removeKeyPoint(20);
    // With no new picture, markers, picking, the pick button, edits, marks, the remove button and
    // the spin box text all return to the empty-frame state.
    EXPECT_FALSE(tool()->frontPointSet());
    EXPECT_FALSE(tool()->rearPointSet());
    EXPECT_FALSE(tool()->isPicking());
    EXPECT_FALSE(d->frontPickButton->isChecked());
    EXPECT_TRUE(d->rearXEdit->text().isEmpty());
    EXPECT_FALSE(danger(d->rearYEdit));
    EXPECT_FALSE(d->removeButton->isEnabled());
    EXPECT_EQ(spinText(), QStringLiteral("Assign"));

    // Reset in the footer: the key points go, the marker size returns, the filter is not applied.
    model().setKeyPoint(keyPoint(20));
    EXPECT_TRUE(tool()->frontPointSet());
    // Size and applied state are changed first so Reset is seen to restore size 3.0 and clear
    // applied.
    filter->markerSizeParameter()->setValue(6.0f);
    filter->setIsApplied(true);
    footerButton(toolbox.get(), QStringLiteral("Reset"))->click();
    EXPECT_EQ(model().keyPointCount(), 0);
    EXPECT_FALSE(tool()->frontPointSet());
    EXPECT_TRUE(d->frontXEdit->text().isEmpty());
    EXPECT_EQ(tool()->markerSize(), 3.0f);
    EXPECT_FALSE(filter->isApplied());

    // A session's key points for the frame on screen.
    QJsonObject saved;
    model().setKeyPoint(keyPoint(20));
    // The key point is saved to JSON, the model cleared and the JSON read back; markers and edits
    // return for frame 20, front x 120.00, without a new picture.
    filter->modelParameter()->valueToJson(saved);
    model().clear();
    ASSERT_FALSE(tool()->frontPointSet());
    ASSERT_TRUE(filter->modelParameter()->valueFromJson(saved));
    EXPECT_TRUE(tool()->frontPointSet());
    EXPECT_EQ(d->frontXEdit->text(), QStringLiteral("120.00"));
}

TEST_F(WheelPointToolboxTest, TheTrashButtonAndResetRepaintTheMarkers)
{
    model().setKeyPoint(keyPoint(20));
    show(20);
    ASSERT_TRUE(tool()->frontPointSet());
    // requestRender is how the tool asks the view to repaint; at least one must follow each change
    // that hides the markers.
    QSignalSpy repaints(tool(), &InteractiveTool::requestRender);
    d->removeButton->click();
    ASSERT_FALSE(tool()->frontPointSet());
    EXPECT_GE(repaints.count(), 1);

    model().setKeyPoint(keyPoint(20));
    ASSERT_TRUE(tool()->frontPointSet());
    repaints.clear();
    // The marker size is already the default: only the hidden markers can ask.
    footerButton(toolbox.get(), QStringLiteral("Reset"))->click();
    ASSERT_FALSE(tool()->frontPointSet());
    EXPECT_GE(repaints.count(), 1);
}

TEST_F(WheelPointToolboxTest, TheSliderSizesTheMarkers)
{
    // The slider counts tenths of the marker size: 30 is the default 3.0, 5 to 150 span 0.5 to
    // 15.0, and 47 sets 4.7.
    EXPECT_EQ(d->markerSlider->value(), 30);
    EXPECT_EQ(d->markerSlider->minimum(), 5);
    EXPECT_EQ(d->markerSlider->maximum(), 150);
    d->markerSlider->setValue(47);
    EXPECT_EQ(filter->markerSizeParameter()->value(), 4.7f);
    EXPECT_EQ(tool()->markerSize(), 4.7f);
    // Every step of the parameter opens at its own position.
    for (int tenths = 5; tenths <= 150; ++tenths) {
        filter->markerSizeParameter()->setValue(float(tenths / 10.0));
        toolbox.reset();
        make();
        ASSERT_EQ(d->markerSlider->value(), tenths);
    }
}

TEST_F(WheelPointToolboxTest, ClosingTakesTheToolOffTheView)
{
    // A QPointer turns null when its object is deleted, which shows the tool died with the
    // toolbox.
    const QPointer<WheelPointTool> first(tool());
    ASSERT_TRUE(first);
    toolbox.reset();
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
    EXPECT_FALSE(first);

    // The panel makes the next editor before it deletes this one.
    make();
    auto next = std::make_unique<WheelPointToolbox>(filter.get(), renderer.get(), ctx);
    const QPointer<WheelPointTool> second(qobject_cast<WheelPointTool*>(renderer->interactiveTool()));
    toolbox.reset();
    EXPECT_EQ(renderer->interactiveTool(), second.data());
    EXPECT_TRUE(second);
    next.reset();
    EXPECT_EQ(renderer->interactiveTool(), nullptr);
}

TEST_F(WheelPointToolboxTest, TheRendererOrTheFilterMayGoFirst)
{
    model().setKeyPoint(keyPoint(2));
    show(2);
    renderer.reset();
    // With the renderer gone an edit still reaches the model: front x becomes 9.
    d->frontXEdit->setText(QStringLiteral("9"));
    EXPECT_EQ(model().keyPoints()[0].frontX, 9);

    const std::shared_ptr<WheelPointSpeedModel> kept = filter->modelParameter()->value();
    filter.reset();
    // Model changes, edits, the remove button, the slider and the toolbox's destruction all run
    // with renderer and filter gone; the test checks only that they complete.
    kept->setKeyPoint(keyPoint(5));
    kept->removeKeyPoint(2);
    d->rearXEdit->setText(QStringLiteral("4"));
    d->removeButton->click();
    d->markerSlider->setValue(80);
    toolbox.reset();
}

} // namespace wheelpointtoolboxtest
