// Needs a real X display: the levels, rotate, perspective and motion-vector editors opened from
// the menu with a clip shown, driven on the viewer and on the picture, and captured beside the
// picture as artefacts.
#include "menuleaf.h"
#include "onscreensupport.h"
#include "../mainwindow/windowtestsupport.h"

#include "context/menumodel.h"
#include "editors/lutviewer.h"
#include "editors/lutviewermath.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "filters/filterstack.h"
#include "filters/levelfilter.h"
#include "filters/perspectiverotation.h"
#include "filters/perspectiverotationquadparameter.h"
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "fixtures.h"
#include "mainwindow/framecopy.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/menutreeview.h"
#include "player/player.h"
#include "view/playerrenderer.h"
#include "view/quadtool.h"
#include "view/rectangletool.h"
#include "view/rotatetool.h"
#include "widgets/toolbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tooleditorsxvfbtest {

// Builds a mouse event at pos in widget coordinates, with the global position mapped from it, and
// delivers it with sendEvent. sendEvent is synchronous, so the widget has handled the event when
// the call returns.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
}

// A left press, two moves with the button held (halfway, then the end) and a release; e.g. from
// (0,0) to (10,20) passes through (5,10).
void dragOn(QWidget* widget, QPointF from, QPointF to)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Adds to the on-screen editor window the renderer, a menu-driven opener and a screen capture.
class ToolEditorsOnScreen : public editorstest::EditorWindowOnScreen
{
protected:
    PlayerRenderer* renderer() const { return window->privatePart()->renderer; }

    // Opens the editor of `id` from the menu and waits for the picture made through the chain
    // that holds the new filter.
    ToolBox* open(ImageFilter::ImageFilterId id, const char* form)
    {
        // The leaf's parent is expanded and the leaf scrolled into view, and events are processed
        // before the click so that visualRect gives its current on-screen place.
        MenuTreeView* menu = window->privatePart()->menuView;
        const QModelIndex leaf = menuLeafOf(*menu->model(), id);
        EXPECT_TRUE(leaf.isValid());
        if (!leaf.isValid())
            return nullptr;
        // The picture shown before the click is kept so the later wait can tell when a new one has
        // arrived.
        const PictureDataPtr shownBefore = q.ctx->player()->currentPicture();
        menu->expand(leaf.parent());
        menu->scrollTo(leaf);
        QApplication::processEvents();
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualRect(leaf).center());
        // Waits up to 5 seconds for a visible editor whose edited filter has this id; on timeout
        // it returns null so the caller's ASSERT fails.
        if (!QTest::qWaitFor([&] { return editor() && edited() && edited()->id() == id && editor()->isVisible(); }, 5000))
            return nullptr;
        EXPECT_STREQ(editor()->metaObject()->className(), form);
        EXPECT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->currentPicture() != shownBefore; }, 5000));
        return editor();
    }

    // The window as the screen shows it: the editor beside the picture.
    void capture(const QString& name)
    {
        QApplication::processEvents();
        // Grabs the screen area under the window instead of rendering the widget, so the file
        // holds what the display shows; it is saved under the artefact path as editor-<name>.png.
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        const QImage shot =
            window->screen()->grabWindow(0, origin.x(), origin.y(), window->width(), window->height()).toImage();
        EXPECT_TRUE(shot.save(fixtures::artefactPath(QStringLiteral("editor-") + name + QStringLiteral(".png"))));
    }
};

// Drags the black-point handle along the viewer's bottom strip from x=8 to one pixel past level
// 100's x. It then expects black at 100, the first field showing it, a changed frame and a
// histogram with data.
TEST_F(ToolEditorsOnScreen, DraggingTheBlackHandleChangesTheFrame)
{
    ToolBox* box = open(ImageFilter::LEVEL, "LevelFilterEditor");
    ASSERT_TRUE(box);
    auto* filter = qobject_cast<LevelFilter*>(edited());
    auto* viewer = box->findChild<LUTViewer*>();
    ASSERT_TRUE(filter && viewer);
    ASSERT_TRUE(viewer->isVisible());
    const QImage before = copied();
    // Ten pixels above the viewer's bottom edge.
    const int strip = viewer->height() - 10;
    const double to = lutviewermath::levelToX(100, viewer->width()) + 1;
    dragOn(viewer, QPointF(8, strip), QPointF(to, strip));
    EXPECT_EQ(filter->black()->value(), 100);
    EXPECT_EQ(box->findChildren<QLineEdit*>()[0]->text(), QStringLiteral("100"));
    // Up to 10 seconds for the copied frame to change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied() != before; }, 10000));
    // The histogram of the shown frame has reached the viewer.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // A positive count in any of the 256 bins is enough.
        for (int bin = 0; bin < 256; ++bin)
            if (filter->histogramAt(bin) > 0)
                return true;
        return false;
    }, 5000));
    capture(QStringLiteral("levels"));
}

TEST_F(ToolEditorsOnScreen, DraggingTheRotationHandleMovesTheAngleField)
{
    ToolBox* box = open(ImageFilter::ROTATE, "RotateFilterEditor");
    ASSERT_TRUE(box);
    auto* filter = qobject_cast<RotateFilter*>(edited());
    ASSERT_TRUE(filter);
    auto* tool = qobject_cast<RotateTool*>(renderer()->interactiveTool());
    ASSERT_TRUE(tool);
    EXPECT_TRUE(filter->angleParam()->edit());
    QLineEdit* field = box->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    QWidget* surface = renderer()->cursorWidget();
    // At angle 0 the handle ends a quarter of the view's width left of its centre; it is placed
    // at paint time, so the drag is repeated until a paint has put it there.
    const QPointF handle(surface->width() * 0.25, surface->height() * 0.5);
    // Target is the handle's point turned by 30 degrees (pi/6) about the centre at the same
    // radius, a quarter of the width. E.g. for an 800 by 600 surface, the handle is at (200,300)
    // and the target at (400−200·cos30°, 300+200·sin30°) ≈ (226.8, 400).
    const QPointF turned(surface->width() * 0.5 - surface->width() * 0.25 * std::cos(M_PI / 6),
                         surface->height() * 0.5 + surface->width() * 0.25 * std::sin(M_PI / 6));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dragOn(surface, handle, turned);
        return std::abs(filter->angleParam()->value()) > 1.0f;
    }, 5000));
    const float angle = filter->angleParam()->value();
    // Only the magnitude is checked, to within one degree.
    EXPECT_NEAR(std::abs(angle), 30.0f, 1.0f);
    // The field shows the parameter to two decimals, and the tool holds exactly the float widened
    // to double.
    EXPECT_EQ(field->text(), QString::number(angle, 'f', 2));
    EXPECT_EQ(tool->angle(), double(angle));
    capture(QStringLiteral("rotate"));
}

TEST_F(ToolEditorsOnScreen, FourPointsAndSolveFillTheAdjustRows)
{
    ToolBox* box = open(ImageFilter::PERSPECTIVE, "PerspectiveRotationEditor");
    ASSERT_TRUE(box);
    auto* filter = qobject_cast<PerspectiveRotation*>(edited());
    ASSERT_TRUE(filter);
    QRadioButton* draw = nullptr;
    QRadioButton* adjust = nullptr;
    // Finds the two method buttons by their labels; the ASSERT below stops the test if either is
    // missing.
    for (QRadioButton* b : box->findChildren<QRadioButton*>()) {
        if (b->text() == QStringLiteral("Draw"))
            draw = b;
        if (b->text() == QStringLiteral("Adjust"))
            adjust = b;
    }
    ASSERT_TRUE(draw && adjust);
    draw->click();
    ASSERT_TRUE(qobject_cast<QuadTool*>(renderer()->interactiveTool()));
    QPushButton* solve = nullptr;
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Solve"))
            solve = b;
    ASSERT_TRUE(solve);

    // A rectangle turned by 8 degrees about the view's centre, well inside the picture.
    QWidget* surface = renderer()->cursorWidget();
    const QPointF centre(surface->width() / 2.0, surface->height() / 2.0);
    const double a = 8.0 * M_PI / 180.0;
    // Each corner of a 180 by 120 rectangle centred on the origin is rotated by a and moved to the
    // centre, then clicked with a press and a release. E.g. (90,−60) becomes centre + (97.47,
    // −46.89).
    for (QPointF corner : {QPointF(-90, -60), QPointF(90, -60), QPointF(90, 60), QPointF(-90, 60)}) {
        const QPointF p = centre + QPointF(corner.x() * std::cos(a) - corner.y() * std::sin(a),
                                           corner.x() * std::sin(a) + corner.y() * std::cos(a));
        sendMouse(surface, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        sendMouse(surface, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // A repaint is requested after every click.
        renderer()->update();
    }
    // Solve enables once the tool holds all four corners.
    ASSERT_TRUE(QTest::qWaitFor([&] { return solve->isEnabled(); }, 5000));
    capture(QStringLiteral("perspective-draw"));
    const QImage before = copied();
    solve->click();
    // Solve counts as done once the angle moves by more than one degree.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(filter->angleParam()->value()) > 1.0f; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied() != before; }, 10000));

    // Back in Adjust, the tool is gone and the three edits show the angle, the vertical shift and
    // the horizontal shift, in that order and to two decimals each.
    adjust->click();
    EXPECT_EQ(renderer()->interactiveTool(), nullptr);
    const QList<QLineEdit*> edits = box->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 3);
    const FilterParameterFloatRange* params[] = {filter->angleParam(), filter->shiftVParam(), filter->shiftHParam()};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(edits[i]->text(), QString::number(params[i]->value(), 'f', 2)) << i;
    capture(QStringLiteral("perspective-adjust"));
}

// Captures the motion-vector editor once as opened and again after its Quantization option is
// chosen.
TEST_F(ToolEditorsOnScreen, MotionVectorLegendBesideThePicture)
{
    ToolBox* box = open(ImageFilter::MOTION_VECTOR, "MotionVectorEditor");
    ASSERT_TRUE(box);
    capture(QStringLiteral("motionvectors"));
    for (QRadioButton* b : box->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("Quantization"))
            b->click();
    capture(QStringLiteral("motionvectors-quantization"));
}

// The window makes each editor before it deletes the one before: every editor in the row must
// find its own tool on the picture, working, once the one before is gone.
TEST_F(ToolEditorsOnScreen, RotateCropPerspectiveCropEachLeaveTheirToolWorking)
{
    QWidget* surface = renderer()->cursorWidget();
    // Opens an editor, then waits for the previous ToolBox, held by a QPointer, to become null
    // once the window has deleted it. The new box then becomes previous for the next call; with a
    // null previous the wait passes at once.
    const auto opened = [&](ImageFilter::ImageFilterId id, const char* form, QPointer<ToolBox>& previous) -> ToolBox* {
        ToolBox* box = open(id, form);
        if (!box)
            return nullptr;
        // The editor before goes from the event loop; its going must leave this one's tool.
        EXPECT_TRUE(QTest::qWaitFor([&] { return previous.isNull(); }, 5000));
        previous = box;
        return box;
    };
    // Expects a RectangleTool owned by box, then repeats a drag from 35% to 60% of the surface on
    // both axes, grabbing the renderer each time to force a paint, until the crop rectangle is
    // wider than 10.
    const auto cropDrag = [&](ToolBox* box) {
        auto* crop = qobject_cast<CropFilter*>(edited());
        ASSERT_TRUE(crop);
        auto* tool = qobject_cast<RectangleTool*>(renderer()->interactiveTool());
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->parent(), box);
        const QPointF from(surface->width() * 0.35, surface->height() * 0.35);
        const QPointF to(surface->width() * 0.6, surface->height() * 0.6);
        // The tool hands the picture rectangle over at its next paint.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                dragOn(surface, from, to);
                renderer()->grab();
                return crop->cropRectParam()->value().width() > 10;
            },
            5000));
    };

    QPointer<ToolBox> previous;
    ToolBox* box = opened(ImageFilter::ROTATE, "RotateFilterEditor", previous);
    ASSERT_TRUE(box);
    auto* rotate = qobject_cast<RotateFilter*>(edited());
    ASSERT_TRUE(rotate);
    ASSERT_TRUE(qobject_cast<RotateTool*>(renderer()->interactiveTool()));
    const QPointF handle(surface->width() * 0.25, surface->height() * 0.5);
    // A quarter width straight below the centre, a quarter turn from the handle; only an angle
    // above one degree is required.
    const QPointF turned(surface->width() * 0.5, surface->height() * 0.5 + surface->width() * 0.25);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            dragOn(surface, handle, turned);
            return std::abs(rotate->angleParam()->value()) > 1.0f;
        },
        5000));

    box = opened(ImageFilter::CROP, "CropFilterEditor", previous);
    ASSERT_TRUE(box);
    ASSERT_NO_FATAL_FAILURE(cropDrag(box));

    box = opened(ImageFilter::PERSPECTIVE, "PerspectiveRotationEditor", previous);
    ASSERT_TRUE(box);
    auto* perspective = qobject_cast<PerspectiveRotation*>(edited());
    ASSERT_TRUE(perspective);
    for (QRadioButton* b : box->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("Draw"))
            b->click();
    auto* quad = qobject_cast<QuadTool*>(renderer()->interactiveTool());
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->parent(), box);
    // One click at 40% of the surface on both axes; the renderer is grabbed in the wait below
    // until the quad parameter holds exactly that one point.
    const QPointF point(surface->width() * 0.4, surface->height() * 0.4);
    sendMouse(surface, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    sendMouse(surface, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            renderer()->grab();
            return perspective->perspectiveEditParam()->value().size() == 1;
        },
        5000));

    // Crop again after perspective, so each editor in the row has followed a different one.
    box = opened(ImageFilter::CROP, "CropFilterEditor", previous);
    ASSERT_TRUE(box);
    ASSERT_NO_FATAL_FAILURE(cropDrag(box));
}

} // namespace tooleditorsxvfbtest
