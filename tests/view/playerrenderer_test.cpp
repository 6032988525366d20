// The player video view on the painter surface (Qt's offscreen platform).
#include "logcapture.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "toolrecorder.h"
#include "view/playerrenderer.h"
#include "view/videosurfacefactory.h"
#include "view/viewgeometry.h"
#include "viewtestsupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using viewtest::FakePlayerLink;
using viewtest::ToolRecorder;

class PlayerRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto link = std::make_unique<FakePlayerLink>();
        fake = link.get();
        view.resize(400, 400);
        view.setPlayerLink(std::move(link));
        view.show();
    }

    // Input arrives at the tool layer on top, which hands it to the view.
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, pos, pos, view.mapToGlobal(pos), button, buttons, mods);
        QCoreApplication::sendEvent(view.cursorWidget(), &e);
    }
    bool key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(view.cursorWidget(), &e);
        return e.isAccepted();
    }
    void wheel(int delta)
    {
        QWheelEvent e(QPointF(200, 200), view.mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.cursorWidget(), &e);
    }
    QColor pixel(int x, int y) { return view.grab().toImage().pixelColor(x, y); }

    PlayerRenderer view{nullptr};
    FakePlayerLink* fake = nullptr;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget* widget, int& count)
        : m_count(count)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

private:
    int& m_count;
};

// 200x100, red left half, blue right half.
std::shared_ptr<PictureData> halves()
{
    return viewtest::bgraPicture(200, 100, [](int x, int) { return x < 100 ? QColor(Qt::red) : QColor(Qt::blue); });
}

TEST_F(PlayerRendererTest, UsesThePainterSurfaceOffscreen)
{
    EXPECT_EQ(preferredVideoSurfaceKind(), VideoSurfaceKind::Painter);
    ASSERT_NE(view.videoWidget(), nullptr);
    EXPECT_EQ(view.videoWidget()->geometry(), view.rect());
    EXPECT_EQ(view.cursorWidget()->geometry(), view.rect());
}

TEST_F(PlayerRendererTest, LetterboxesThePicture)
{
    fake->publish(halves());
    // 200x100 in 400x400: the picture covers y 100 ... 300, black above and below.
    EXPECT_EQ(pixel(200, 50), QColor(Qt::black));
    EXPECT_EQ(pixel(200, 350), QColor(Qt::black));
    EXPECT_EQ(pixel(50, 200), QColor(Qt::red));
    EXPECT_EQ(pixel(350, 200), QColor(Qt::blue));
    EXPECT_EQ(pixel(5, 105), QColor(Qt::red));
    EXPECT_EQ(pixel(395, 295), QColor(Qt::blue));
}

TEST_F(PlayerRendererTest, ZoomAndPanMoveThePicture)
{
    fake->publish(halves());
    fake->setZoom(2.0f); // zoomChanged repaints with the new value
    // Widget x maps to visual x 200 + (x - 200) / 2, image x = visual / 2: 150 -> 87.5 (red),
    // 250 -> 112.5 (blue). The zoomed picture covers the whole view, bars included.
    EXPECT_EQ(pixel(150, 200), QColor(Qt::red));
    EXPECT_EQ(pixel(250, 200), QColor(Qt::blue));
    EXPECT_EQ(pixel(100, 20), QColor(Qt::red));
    EXPECT_EQ(pixel(300, 380), QColor(Qt::blue));

    fake->setZoom(1.0f);
    fake->setPan({100, 0}); // un-zoomed units: the picture moves 100 px right
    EXPECT_EQ(pixel(50, 200), QColor(Qt::black));
    EXPECT_EQ(pixel(150, 200), QColor(Qt::red));
    EXPECT_EQ(pixel(390, 200), QColor(Qt::blue));

    fake->setZoom(2.0f); // with zoom 2 the same pan moves it 200 px
    // widget x = 200 + 2 (v + 100 - 200): image x 0 (v 0) lands at 0, image x 50 (v 100) at 200.
    EXPECT_EQ(pixel(190, 200), QColor(Qt::red));
    EXPECT_EQ(pixel(210, 200), QColor(Qt::red));
}

TEST_F(PlayerRendererTest, OverlayIsCompositedPremultipliedOverTheFrame)
{
    auto picture = viewtest::solidPicture(200, 200, Qt::red);
    viewtest::addOverlay(*picture, QRect(0, 0, 100, 200), QColor(0, 255, 0, 128));
    fake->publish(picture);
    // Half-transparent green over red: red scaled by 1 - alpha, plus green.
    const QColor blended = pixel(100, 200);
    EXPECT_LE(viewtest::colourDistance(blended, QColor(127, 128, 0)), 2) << blended.name().toStdString();
    EXPECT_EQ(pixel(300, 200), QColor(Qt::red));
}

TEST_F(PlayerRendererTest, ShowsThePictureOnlyWhileLoaded)
{
    QSignalSpy sizes(&view, &Renderer::contentSizeChanged);
    fake->publish(halves());
    EXPECT_EQ(pixel(50, 200), QColor(Qt::red));
    fake->setState(Player::LOADING);
    EXPECT_EQ(pixel(50, 200), QColor(Qt::black));
    fake->setState(Player::LOADED); // shows the player's current picture again
    EXPECT_EQ(pixel(50, 200), QColor(Qt::red));
    fake->setState(Player::FAILED);
    EXPECT_EQ(pixel(50, 200), QColor(Qt::black));
    EXPECT_EQ(sizes.count(), 4);
}

TEST_F(PlayerRendererTest, ContentSizeChangesOnlyWithTheFrameSize)
{
    QSignalSpy sizes(&view, &Renderer::contentSizeChanged);
    fake->publish(halves());
    EXPECT_EQ(sizes.count(), 1);
    fake->publish(halves()); // same size
    EXPECT_EQ(sizes.count(), 1);
    fake->publish(viewtest::solidPicture(64, 48, Qt::white));
    EXPECT_EQ(sizes.count(), 2);
    fake->publish(nullptr); // empty: the invalid size
    EXPECT_EQ(sizes.count(), 3);
    fake->publish(nullptr);
    EXPECT_EQ(sizes.count(), 3);
}

TEST_F(PlayerRendererTest, ThePreviousPictureLivesUntilTheSurfaceHasTheNewOne)
{
    // Listeners of contentSizeChanged may repaint at once (an editor's tool does) while the
    // surface still holds the previous picture's pixels: they must still be there.
    auto first = halves();
    std::weak_ptr<PictureData> previous = first;
    fake->publish(std::move(first)); // from here on only the view holds it
    bool previousAlive = false;
    QImage seen;
    QObject::connect(&view, &Renderer::contentSizeChanged, &view, [&] {
        previousAlive = !previous.expired();
        seen = view.grab().toImage();
    });
    fake->publish(viewtest::solidPicture(100, 100, Qt::green));
    ASSERT_FALSE(seen.isNull());
    EXPECT_TRUE(previousAlive);
    EXPECT_TRUE(previous.expired()); // released once the surface has the new picture
    EXPECT_EQ(pixel(200, 200), QColor(Qt::green));
}

TEST_F(PlayerRendererTest, APictureInAnotherFormatIsLeftOutWithAWarning)
{
    LogCapture log;
    fake->publish(halves());
    auto yuv = std::make_shared<PictureData>(64, 48, AVRational{1, 1}, AV_PIX_FMT_YUV420P);
    fake->publish(yuv);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("video view: cannot show picture: Unsupported AVPixelFormat")));
    EXPECT_EQ(pixel(50, 200), QColor(Qt::black));
    fake->publish(halves());
    EXPECT_EQ(pixel(50, 200), QColor(Qt::red));
}

TEST_F(PlayerRendererTest, ToolGetsVisualCoordinates)
{
    ToolRecorder tool;
    view.setInteractiveTool(&tool);
    view.resize(1000, 1000); // the tool hears of it
    fake->zoomValue = 2.0f;
    fake->panValue = {10, 0};
    mouse(QEvent::MouseButtonPress, {500, 500}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseMove, {520, 500}, Qt::NoButton, Qt::NoButton); // hover moves too
    mouse(QEvent::MouseButtonRelease, {520, 500}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(tool.events.size(), 3u);
    EXPECT_EQ(tool.events[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(tool.events[0].position, QPointF(490, 500));
    EXPECT_EQ(tool.events[0].scenePosition, QPointF(490, 500));
    EXPECT_EQ(tool.events[0].buttons, Qt::LeftButton);
    EXPECT_EQ(tool.events[0].modifiers, Qt::ShiftModifier);
    EXPECT_EQ(tool.events[1].type, QEvent::MouseMove);
    EXPECT_EQ(tool.events[1].position, QPointF(500, 500));
    EXPECT_EQ(tool.events[2].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(tool.events[2].button, Qt::LeftButton);
    EXPECT_EQ(tool.resizes, 1);
}

TEST_F(PlayerRendererTest, CtrlLeftDragPansWhileTheToolGetsNothing)
{
    ToolRecorder tool;
    view.setInteractiveTool(&tool);
    fake->zoomValue = 2.0f;
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(view.cursorWidget()->cursor().shape(), Qt::ClosedHandCursor);
    mouse(QEvent::MouseMove, {130, 110}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    mouse(QEvent::MouseMove, {140, 90}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    // Widget pixels, not divided by the zoom.
    EXPECT_EQ(fake->panValue, QPointF(40, -10));
    // A right-button release during the pan belongs to the tool.
    mouse(QEvent::MouseButtonRelease, {140, 90}, Qt::RightButton, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(tool.events.size(), 1u);
    EXPECT_EQ(tool.events[0].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(tool.events[0].button, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, {140, 90}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view.cursorWidget()->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(tool.events.size(), 1u);
    // After the pan, moves reach the tool again.
    mouse(QEvent::MouseMove, {150, 90}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(tool.events.size(), 2u);
}

TEST_F(PlayerRendererTest, MiddleDragPans)
{
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseMove, {5, 30}, Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, {5, 30}, Qt::MiddleButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(fake->panValue, QPointF(-5, 20));
}

TEST_F(PlayerRendererTest, WheelZoomsInStepsOfAThousandthPerUnit)
{
    wheel(120);
    EXPECT_FLOAT_EQ(fake->zoomValue, 1.12f);
    wheel(-240);
    EXPECT_FLOAT_EQ(fake->zoomValue, float(double(1.12f) - 0.24));
    for (int i = 0; i < 20; ++i)
        wheel(-1200);
    EXPECT_FLOAT_EQ(fake->zoomValue, 0.1f); // the player clamps
}

TEST_F(PlayerRendererTest, KeysPauseResetZoomAndStep)
{
    fake->zoomValue = 3.0f;
    fake->panValue = {5, 5};
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_TRUE(key(Qt::Key_Space)); // pauses only: a second press does not resume
    EXPECT_TRUE(key(Qt::Key_F));
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_TRUE(key(Qt::Key_A)); // swallowed
    EXPECT_EQ(fake->pauses, 2);
    EXPECT_EQ(fake->resets, 1);
    EXPECT_EQ(fake->steps, 1);
    EXPECT_EQ(fake->zoomValue, 1.0f);
    EXPECT_EQ(fake->panValue, QPointF());
}

TEST_F(PlayerRendererTest, ToolIsPaintedZoomedAndPanned)
{
    ToolRecorder tool;
    tool.square = QRectF(190, 190, 20, 20); // visual coordinates
    view.setInteractiveTool(&tool);
    fake->publish(halves());
    EXPECT_EQ(pixel(200, 200), QColor(Qt::green));
    EXPECT_EQ(pixel(185, 200), QColor(Qt::red));
    fake->setZoom(2.0f); // the square now spans 180 ... 220
    emit tool.requestRender();
    EXPECT_EQ(pixel(185, 200), QColor(Qt::green));
    EXPECT_EQ(tool.lastTransform, widgetToImageTransform(QRectF(0, 0, 400, 400), QSize(200, 100)));
}

TEST_F(PlayerRendererTest, ToolLayerIsRepaintedWhenTheToolOrTheViewChanges)
{
    // Without a grab: only what the view asks for is painted.
    fake->publish(halves());
    ToolRecorder tool;
    const auto repaintsAfter = [&](const std::function<void()>& change) {
        QCoreApplication::processEvents();
        const int before = tool.paints;
        change();
        return QTest::qWaitFor([&] { return tool.paints > before; }, 2000);
    };
    EXPECT_TRUE(repaintsAfter([&] { view.setInteractiveTool(&tool); })) << "installed";
    EXPECT_TRUE(repaintsAfter([&] { emit tool.requestRender(); })) << "the tool asked";
    EXPECT_TRUE(repaintsAfter([&] { fake->setZoom(2.0f); })) << "zoomed elsewhere";
    EXPECT_TRUE(repaintsAfter([&] { fake->setPan({10, 0}); })) << "panned elsewhere";
    EXPECT_TRUE(repaintsAfter([&] { fake->publish(viewtest::solidPicture(64, 48, Qt::white)); })) << "new frame size";

    // Taken away, the tool's drawing goes with it.
    tool.square = QRectF(190, 190, 20, 20);
    emit tool.requestRender();
    QCoreApplication::processEvents();
    ToolRecorder other;
    view.setInteractiveTool(&other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.paints > 0; }, 2000));

    // Deleted while installed, its drawing goes too.
    auto* doomed = new ToolRecorder;
    view.setInteractiveTool(doomed);
    QCoreApplication::processEvents();
    int layerPaints = 0;
    PaintCounter counter(view.cursorWidget(), layerPaints);
    delete doomed;
    EXPECT_TRUE(QTest::qWaitFor([&] { return layerPaints > 0; }, 2000));
}

TEST(PlayerRendererBinding, AToolThatDiesWithTheViewReachesNothing)
{
    auto* view = new PlayerRenderer(nullptr);
    auto* tool = new ToolRecorder(view); // deleted among the view's children
    view->setInteractiveTool(tool);
    ASSERT_EQ(view->interactiveTool(), tool);
    QPointer<ToolRecorder> watched(tool);
    int ends = 0;
    QObject::connect(tool, &QObject::destroyed, qApp, [&] { ++ends; });
    delete view; // the sanitizers catch a use of the view's released state
    // The tool ended inside the view's deletion, still installed: the case this guards.
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(ends, 1);
}

TEST(PlayerRendererBinding, WithoutAPlayerInputDoesNothing)
{
    PlayerRenderer view(nullptr);
    view.resize(200, 200);
    ToolRecorder tool;
    view.setInteractiveTool(&tool);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.cursorWidget(), &press);
    EXPECT_TRUE(tool.events.empty());
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 100), QColor(Qt::black));
}

TEST(PlayerRendererBinding, BindsAPlayerOnceAndSurvivesItsDeletion)
{
    PlayerRenderer view(nullptr);
    QSignalSpy changed(&view, qOverload<>(&PlayerRenderer::playerChanged));
    PacketIndex index;
    auto* player = new Player(&index);
    view.setPlayer(player);
    view.setPlayer(player);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view.player(), player);
    delete player;
    EXPECT_EQ(view.player(), nullptr);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &space); // reaches no deleted player
    view.setPlayerLink(nullptr);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
