// The on-picture tools over the OpenGL surface on a real X display (Mesa's software GL):
// screenshots of each tool over a decoded fixture frame, and drags that never upload the
// picture again.
#include "fixtures.h"
#include "view/glvideowidget.h"
#include "view/measuretool.h"
#include "view/playerrenderer.h"
#include "view/quadtool.h"
#include "view/rectangletool.h"
#include "view/rotatetool.h"
#include "view/videosurfacefactory.h"
#include "view/viewgeometry.h"
#include "viewtestsupport.h"
#include "shownwidget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Each test gets a fresh PlayerRenderer fed by a fake player link. SetUp skips the test on the
// offscreen platform, or when the preferred surface is not OpenGL, so only a display with a GL
// context runs these.
class PictureToolsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs an X display";
        if (preferredVideoSurfaceKind() != VideoSurfaceKind::OpenGL)
            GTEST_SKIP() << "no OpenGL context on this display";
        auto link = std::make_unique<viewtest::FakePlayerLink>();
        // fake keeps a raw pointer after the link moves into the view. It stays valid for the
        // fixture's lifetime, since view is a member.
        fake = link.get();
        view.setPlayerLink(std::move(link));
    }

    void showAt(QSize size)
    {
        // An ASSERT inside a helper ends only the helper, so a failure here is recorded but the
        // calling test body continues.
        ASSERT_TRUE(testsupport::showExposed(view, size));
    }
    QRectF viewRect() const { return QRectF(QPointF(0, 0), QSizeF(view.size())); }
    // Maps an image pixel to a widget point. The inverse of the widget-to-image transform gives
    // the unzoomed visual point, and viewTransform then applies the fake's current zoom and pan.
    // It reads fake->picture, so a picture must already be published.
    QPointF widgetAt(QPointF image) const
    {
        const QSize size(fake->picture->frame->width, fake->picture->frame->height);
        const QPointF visual = widgetToImageTransform(viewRect(), size).inverted().map(image);
        return viewTransform(viewRect(), fake->zoomValue, fake->panValue).map(visual);
    }
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Events go to the cursor widget, the layer on top that receives input for the view.
        QMouseEvent e(type, pos, pos, view.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view.cursorWidget(), &e);
    }
    void click(QPointF pos)
    {
        mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    QImage grabFromScreen()
    {
        const QPoint origin = view.mapToGlobal(QPoint(0, 0));
        // Reads the screen itself rather than view.grab(), so the test sees what the GL surface
        // actually composited.
        return view.screen()->grabWindow(0, origin.x(), origin.y(), view.width(), view.height()).toImage();
    }
    // Screen pixels close to the tools' accent colour.
    static int accentPixels(const QImage& shot)
    {
        // Counts pixels within colour distance 24 of the accent colour across the whole shot. A
        // 480x360 view means 172800 pixels checked per call, and an empty image gives 0.
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += viewtest::colourDistance(shot.pixelColor(x, y), QColor(0xCE, 0xF5, 0x3A)) <= 24 ? 1 : 0;
        return n;
    }

    PlayerRenderer view{nullptr};
    viewtest::FakePlayerLink* fake = nullptr;
};

TEST_F(PictureToolsOnScreen, EachToolOverAFixtureFrameZoomedAndPanned)
{
    const QString clip = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(clip.isEmpty());
    // Decodes frame 37 of the indexed clip into a BGRA picture, the format the view shows.
    auto picture = viewtest::decodeBgraFrame(clip, 37);
    ASSERT_TRUE(picture);
    showAt({480, 360});
    fake->publish(picture);
    // Zoom and pan are set before any tool is used, so every widgetAt below maps through them.
    fake->setZoom(1.5f);
    fake->setPan({30, -20});

    // The tools live on the stack and are installed one at a time; each row's use() gives its tool
    // something to draw.
    QuadTool quad;
    MeasureTool measure;
    RectangleTool rectangle;
    RotateTool rotate;
    const struct {
        const char* name;
        InteractiveTool* tool;
        std::function<void()> use;
    } tools[] = {
        {"quad", &quad, [&] { for (QPointF p : {QPointF(90, 70), QPointF(230, 80), QPointF(220, 190), QPointF(100, 180)}) click(widgetAt(p)); }},
        {"measure", &measure, [&] { click(widgetAt({100, 150})); click(widgetAt({220, 90})); }},
        {"rectangle", &rectangle, [&] {
             mouse(QEvent::MouseButtonPress, widgetAt({110, 80}), Qt::LeftButton, Qt::LeftButton);
             mouse(QEvent::MouseMove, widgetAt({150, 120}), Qt::NoButton, Qt::LeftButton);
             // A grab in the middle of the drag forces a paint while the button is still held.
             view.grab();
             mouse(QEvent::MouseMove, widgetAt({210, 170}), Qt::NoButton, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, widgetAt({210, 170}), Qt::LeftButton, Qt::NoButton);
         }},
        {"rotate", &rotate, [&] { rotate.setAngle(30); }},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.name);
        // The screen first shows no tool, so the shot below is this tool's own.
        view.setInteractiveTool(nullptr);
        // Polls for up to 5 s until the grabbed screen shows no accent pixels at all.
        ASSERT_TRUE(QTest::qWaitFor([&] { return accentPixels(grabFromScreen()) == 0; }, 5000));
        view.setInteractiveTool(t.tool);
        t.use();
        QImage shot;
        // shot is assigned inside the predicate, so after the wait it holds the last grab whether
        // or not more than 40 accent pixels appeared. It is saved before the expectation, so the
        // artefact exists even when the check fails.
        const bool drawn = QTest::qWaitFor([&] { return accentPixels(shot = grabFromScreen()) > 40; }, 5000);
        ASSERT_TRUE(shot.save(fixtures::artefactPath(QStringLiteral("picturetool-%1.png").arg(QLatin1String(t.name)))));
        EXPECT_TRUE(drawn) << accentPixels(shot) << " accent pixels";
    }
    // The rectangle's dimming: the picture outside it is darker than inside.
    view.setInteractiveTool(nullptr);
    QImage plain;
    ASSERT_TRUE(QTest::qWaitFor([&] { return accentPixels(plain = grabFromScreen()) == 0; }, 5000));
    // The rectangle tool keeps the rectangle dragged earlier, so reinstalling it redraws that
    // rectangle with no new input.
    view.setInteractiveTool(&rectangle);
    QImage dimmed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return accentPixels(dimmed = grabFromScreen()) > 40; }, 5000));
    // Points on the frame's white bars, left of the rectangle and just inside it.
    const QPoint outside(37, 180);
    // The widget position of the rectangle's first corner (image point 110, 80), moved 12 right
    // and 90 down.
    const QPoint inside(widgetAt({110, 80}).toPoint() + QPoint(12, 90));
    // Both sample points must be bright on the undimmed picture, or the halving check below would
    // prove nothing.
    ASSERT_GT(qGray(plain.pixel(outside)), 200);
    ASSERT_GT(qGray(plain.pixel(inside)), 200);
    // Outside the rectangle, grey drops to about half of its plain value, within 4. Inside, the
    // colour stays within distance 2.
    EXPECT_NEAR(qGray(dimmed.pixel(outside)), qGray(plain.pixel(outside)) / 2, 4);
    EXPECT_LE(viewtest::colourDistance(dimmed.pixelColor(inside), plain.pixelColor(inside)), 2);
}

TEST_F(PictureToolsOnScreen, DraggingAToolRepaintsOnlyTheToolLayer)
{
    auto picture = std::make_shared<PictureData>(1920, 1080, AVRational{1, 1}, AV_PIX_FMT_BGRA);
    for (int y = 0; y < 1080; ++y)
        std::memset(picture->frame->data[0] + ptrdiff_t(y) * picture->frame->linesize[0], 0x60, 1920 * 4);
    showAt({960, 540});
    auto* gl = qobject_cast<GLVideoWidget*>(view.videoWidget());
    ASSERT_NE(gl, nullptr);
    fake->publish(picture);
    // Waits for the first upload, then 50 ms more so any late upload lands before the count is
    // taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gl->textureUploads() > 0; }, 5000));
    QTest::qWait(50);
    const int uploads = gl->textureUploads();

    QuadTool quad;
    view.setInteractiveTool(&quad);
    QSignalSpy written(&quad, &QuadTool::imageQuadChanged); // once per paint after a move
    mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 20; ++i) {
        const int before = written.count();
        // Move i goes to (300 + 10i, 200 + 5i). Move 20 reaches (500, 300), where the release
        // happens.
        mouse(QEvent::MouseMove, QPointF(300 + 10 * i, 200 + 5 * i), Qt::NoButton, Qt::LeftButton);
        // Each move waits for its imageQuadChanged, so every move has been painted before the next
        // one is sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() > before; }, 5000)) << "move " << i;
    }
    mouse(QEvent::MouseButtonRelease, {500, 300}, Qt::LeftButton, Qt::NoButton);
    QTest::qWait(50);
    // No new texture uploads: twenty painted moves reused the picture already on the GPU.
    EXPECT_EQ(gl->textureUploads(), uploads);
    // The drag reached the picture: 1920 / 960 picture pixels per view unit.
    ASSERT_EQ(quad.imageQuad().size(), 1);
    // A 960x540 view shows the 1920x1080 picture at zoom 1 with a factor of 2, so the release at
    // (500, 300) maps to image (1000, 600).
    EXPECT_NEAR(quad.imageQuad()[0].x(), 1000.0, 1e-4);
    EXPECT_NEAR(quad.imageQuad()[0].y(), 600.0, 1e-4);
}

} // namespace
