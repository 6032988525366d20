// Needs a real X display: the main window with the indexed clip open, the speed filter added
// from the menu, and the wheels marked with clicks on the picture as an analyst marks them.
#include "menuleaf.h"
#include "mainwindowonscreen.h"
#include "windowtestsupport.h"

#include "context/mainctx.h"
#include "context/menumodel.h"
#include "context/wheelpointfilter.h"
#include "filters/filterstack.h"
#include "filters/wheelpointspeedmodel.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/menutreeview.h"
#include "player/player.h"
#include "utils/picturedata.h"
#include "view/playerrenderer.h"
#include "wheelpoint/keypointspinbox.h"
#include "wheelpoint/wheelpointspeedview.h"
#include "wheelpoint/wheelpointtool.h"
#include "wheelpoint/wheelpointtoolbox.h"
#include "wheelpoint/wheelpointtoolbox_p.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace wheelpointxvfbtest {

using std::chrono::milliseconds;

// What the picture on screen is: the number its pixels carry and its presentation time.
struct Shown {
    // A frame of -1 and no time are what shown() gives when no picture is on screen.
    int64_t frame = -1;
    std::optional<milliseconds> time;
};

class WheelPointOnScreen : public MainWindowOnScreen
{
protected:
    // The window is reset before the context is closed; the wait for unloading is allowed to time
    // out, and the base TearDown runs last.
    void TearDown() override
    {
        window.reset();
        q.ctx->close();
        (void)QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::UNLOADED; }, 10000);
        MainWindowOnScreen::TearDown();
    }

    bool showFrame(uint64_t frame)
    {
        Player* player = q.ctx->player();
        // A precise seek, then a wait until the picture carries that frame number and the player
        // has paused.
        player->seekFrame(int(frame), Player::PRECISE);
        return QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = player->currentPicture();
                return picture && picture->frameNumber == int64_t(frame) && player->state() == Player::PAUSED;
            },
            10000);
    }

    // The frame comes from the index the fixture's pixels carry, and the time from the picture's
    // pts in its stream's time base, so key points are checked against what was decoded, not
    // against frameNumber.
    Shown shown() const
    {
        const PictureDataPtr picture = q.ctx->player()->currentPicture();
        if (!picture || !picture->source)
            return {};
        return {fixtures::readFrameIndex(picture->source.get()),
                WheelPointFilter::ptsToTime(picture->pts, picture->source->time_base)};
    }

    // Waits until the toolbox has loaded the frame on screen.
    bool toolboxFollows(WheelPointToolboxPrivate* d)
    {
        // The toolbox counts as caught up when the player is paused and its current frame is the
        // picture's frame number.
        return QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = q.ctx->player()->currentPicture();
                return picture && q.ctx->player()->state() == Player::PAUSED && d->currentFrame() == picture->frameNumber;
            },
            10000);
    }

    // Picks a wheel with its button and a click on the picture at a fraction of the view.
    void mark(WheelPointToolboxPrivate* d, WheelPointTool::Wheel wheel, QPointF at)
    {
        // The pick button arms the tool; the click must land while the tool is picking.
        QToolButton* button = wheel == WheelPointTool::Front ? d->frontPickButton : d->rearPickButton;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(d->tool->isPicking());
        PlayerRenderer* view = window->privatePart()->renderer;
        QWidget* target = view->cursorWidget();
        // The fraction is taken of the renderer's size and mapped into the cursor widget, the
        // widget that takes the click: at (0.4, 0.6) on a 1000 by 500 view that is (400, 300) in
        // the renderer.
        const QPoint p = target->mapFrom(view, QPoint(int(view->width() * at.x()), int(view->height() * at.y())));
        QTest::mouseClick(target, Qt::LeftButton, {}, p);
        QLineEdit* x = wheel == WheelPointTool::Front ? d->frontXEdit : d->rearXEdit;
        // A filled x entry is the sign that the mark was taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !x->text().isEmpty(); }, 5000));
    }
};

TEST_F(WheelPointOnScreen, WheelsMarkedOnThePictureBecomeKeyPointsOfTheFramesShown)
{
    ASSERT_TRUE(showFrame(12));
    MenuTreeView* menu = window->privatePart()->menuView;
    // The leaf is found by filter id; its label and its parent category are checked as the user
    // sees them.
    const QModelIndex leaf = menuLeafOf(*menu->model(), ImageFilter::WHEEL_POINT);
    ASSERT_TRUE(leaf.isValid());
    EXPECT_EQ(leaf.data().toString(), QStringLiteral("Speed (DXR)"));
    EXPECT_EQ(leaf.parent().data().toString(), QStringLiteral("Analyze"));
    // Expanding and scrolling first puts the leaf's rectangle on screen before it is clicked.
    menu->expand(leaf.parent());
    menu->scrollTo(leaf);
    QApplication::processEvents();
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualRect(leaf).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<WheelPointToolbox*>(window->privatePart()->currentToolbox); }, 5000));
    auto* toolbox = qobject_cast<WheelPointToolbox*>(window->privatePart()->currentToolbox);
    WheelPointToolboxPrivate* d = toolbox->privatePart();
    // Opening the filter makes its tool the renderer's interactive tool.
    EXPECT_EQ(window->privatePart()->renderer->interactiveTool(), d->tool.data());
    ASSERT_TRUE(toolboxFollows(d));
    const std::shared_ptr<WheelPointSpeedModel> model = q.ctx->wheelPointSpeedModel();
    ASSERT_TRUE(model);

    std::vector<Shown> marked;
    // Two rounds: the second steps one frame on with the toolbox's button, where the front point
    // starts unset. Each round shifts both marks by 0.02 of the width, and the key point count
    // rises by one per round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            const int64_t before = d->currentFrame();
            QTest::mouseClick(d->nextFrameButton, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->currentFrame() == before + 1; }, 10000));
            ASSERT_TRUE(toolboxFollows(d));
            EXPECT_FALSE(d->tool->frontPointSet());
        }
        marked.push_back(shown());
        // Rear at 0.4 and front at 0.6 of the width, so each key point's rear x is below its front
        // x.
        ASSERT_NO_FATAL_FAILURE(mark(d, WheelPointTool::Rear, {0.4 + 0.02 * round, 0.6}));
        ASSERT_NO_FATAL_FAILURE(mark(d, WheelPointTool::Front, {0.6 + 0.02 * round, 0.62}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->keyPointCount() == round + 1; }, 5000));
    }

    auto* page = window->findChild<WheelPointSpeedView*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->model(), model);
    auto* table = page->findChild<QTableView*>();
    ASSERT_TRUE(table && table->model());
    // Two key points give three rows: one each and an interval row between them.
    EXPECT_EQ(table->model()->rowCount(), 3);
    const QList<KeyPoint> points = model->keyPoints();
    ASSERT_EQ(points.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Each key point carries the frame and time actually shown when it was marked.
        EXPECT_EQ(points[i].frame, marked[i].frame);
        ASSERT_TRUE(marked[i].time);
        EXPECT_EQ(points[i].time, *marked[i].time);
        EXPECT_LT(points[i].rearX, points[i].frontX);
    }
    EXPECT_EQ(points[1].frame, points[0].frame + 1);

    // Stepping back to the first key point seeks there precisely.
    KeyPointSpinBox* spin = d->spinBox;
    // The spin box sits on the last key point, index 1; stepping down by one seeks to the first
    // key point's frame.
    ASSERT_EQ(spin->index(), 1);
    spin->stepBy(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->currentFrame() == points[0].frame; }, 10000));
    ASSERT_TRUE(toolboxFollows(d));
    EXPECT_EQ(shown().frame, points[0].frame);
    EXPECT_EQ(spin->index(), 0);
    // The toolbox reloads that key point's rear x, shown with two decimals.
    EXPECT_EQ(d->rearXEdit->text(), QString::number(points[0].rearX, 'f', 2));
    QApplication::processEvents();
    // The window grab is kept as an artefact to look at.
    EXPECT_TRUE(window->grab().save(fixtures::artefactPath(QStringLiteral("wheelpoint-window.png"))));
}

} // namespace wheelpointxvfbtest
