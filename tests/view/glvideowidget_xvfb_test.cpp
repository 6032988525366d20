// The OpenGL surface and the player video view on a real X display (Mesa's software GL).
#include "context/mainctx.h"
#include "fixtures.h"
#include "logcapture.h"
#include "player/player.h"
#include "toolrecorder.h"
#include "view/glvideowidget.h"
#include "view/paintervideowidget.h"
#include "view/playerrenderer.h"
#include "view/videosurfacefactory.h"
#include "viewtestsupport.h"
#include "shownwidget.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

class GLVideoWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs an X display";
        if (preferredVideoSurfaceKind() != VideoSurfaceKind::OpenGL)
            GTEST_SKIP() << "no OpenGL context on this display";
        ASSERT_TRUE(testsupport::showExposed(widget, QSize(200, 200)));
    }

    QImage render() { return widget.grabFramebuffer(); }

    GLVideoWidget widget;
};

// An ARGB32 image over `bytes`, which hold blue, green, red, alpha per pixel.
QImage bgraImage(std::vector<uint8_t>& bytes, int width, int height, int bytesPerLine)
{
    return QImage(bytes.data(), width, height, bytesPerLine, QImage::Format_ARGB32);
}

TEST_F(GLVideoWidgetTest, BytesZeroZeroFFFFShowRed)
{
    std::vector<uint8_t> bytes(20 * 20 * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i + 0] = 0;
        bytes[i + 1] = 0;
        bytes[i + 2] = 255;
        bytes[i + 3] = 255;
    }
    widget.setFrameImage(bgraImage(bytes, 20, 20, 80));
    const QImage shot = render();
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::red)); // same ratio: the whole widget
    EXPECT_EQ(shot.pixelColor(198, 198), QColor(Qt::red));
}

TEST_F(GLVideoWidgetTest, OverlayIsBlendedPremultipliedOverTheFrame)
{
    auto picture = viewtest::solidPicture(100, 100, Qt::red);
    viewtest::addOverlay(*picture, QRect(0, 0, 50, 100), QColor(0, 255, 0, 128));
    const QImage frame(picture->frame->data[0], 100, 100, picture->frame->linesize[0], QImage::Format_ARGB32);
    widget.setFrameImage(frame);
    QImage shot = render();
    EXPECT_EQ(shot.pixelColor(50, 100), QColor(Qt::red)); // no overlay yet: one draw
    widget.setOverlayImage(picture->overlay);
    shot = render();
    const QColor blended = shot.pixelColor(50, 100);
    EXPECT_LE(viewtest::colourDistance(blended, QColor(127, 128, 0)), 2) << blended.name().toStdString();
    EXPECT_EQ(shot.pixelColor(150, 100), QColor(Qt::red));
    widget.clearOverlay();
    EXPECT_EQ(render().pixelColor(50, 100), QColor(Qt::red));
}

TEST_F(GLVideoWidgetTest, LetterboxZoomAndPanMatchThePainterSurface)
{
    // Red left half, blue right half, a white quarter of overlay at the top left.
    auto picture = viewtest::bgraPicture(200, 100, [](int x, int) { return x < 100 ? QColor(Qt::red) : QColor(Qt::blue); });
    viewtest::addOverlay(*picture, QRect(0, 0, 50, 25), QColor(255, 255, 255, 255));
    const QImage frame(picture->frame->data[0], 200, 100, picture->frame->linesize[0], QImage::Format_ARGB32);
    PainterVideoWidget painter;
    painter.resize(widget.size());
    for (VideoSurface* s : {static_cast<VideoSurface*>(&widget), static_cast<VideoSurface*>(&painter)}) {
        s->setFrameImage(frame);
        s->setOverlayImage(picture->overlay);
    }
    const struct {
        float zoom;
        QPointF pan;
    } views[] = {{1.0f, {0, 0}}, {2.0f, {0, 0}}, {1.0f, {40, -30}}, {1.5f, {-20, 10}}, {0.5f, {0, 0}}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "zoom " << v.zoom << " pan " << v.pan.x() << "," << v.pan.y());
        widget.setView(v.zoom, v.pan);
        painter.setView(v.zoom, v.pan);
        const QImage gl = render();
        const QImage reference = painter.grab().toImage();
        int mismatches = 0;
        for (int y = 3; y < 200; y += 10)
            for (int x = 3; x < 200; x += 10)
                if (viewtest::colourDistance(gl.pixelColor(x, y), reference.pixelColor(x, y)) > 8)
                    ++mismatches; // only pixels on an edge may differ by filtering
        EXPECT_LE(mismatches, 4);
    }
    // Letterboxed at zoom 1: bars above and below the 200x100 picture.
    widget.setView(1.0f, {});
    const QImage gl = render();
    EXPECT_EQ(gl.pixelColor(100, 20), QColor(Qt::black));
    EXPECT_EQ(gl.pixelColor(100, 180), QColor(Qt::black));
    EXPECT_EQ(gl.pixelColor(20, 60), QColor(Qt::white));
    EXPECT_EQ(gl.pixelColor(60, 100), QColor(Qt::red));
    EXPECT_EQ(gl.pixelColor(160, 100), QColor(Qt::blue));
}

TEST_F(GLVideoWidgetTest, PaddedLinesAreHonoured)
{
    // 30 pixels of 4 bytes in lines of 128 bytes; the padding is filled with blue that must
    // never show.
    const int width = 30, height = 20, stride = 128;
    std::vector<uint8_t> bytes(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < stride / 4; ++x) {
            uint8_t* p = bytes.data() + y * stride + x * 4;
            const bool padding = x >= width;
            const bool left = x < width / 2;
            p[0] = padding ? 255 : 0;              // blue
            p[1] = !padding && !left ? 255 : 0;    // green (right half)
            p[2] = !padding && left ? 255 : 0;     // red (left half)
            p[3] = 255;
        }
    }
    widget.resize(300, 200); // 30x20 fills it exactly
    widget.setFrameImage(bgraImage(bytes, width, height, stride));
    const QImage shot = render();
    EXPECT_EQ(shot.pixelColor(20, 100), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(280, 100), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(280, 5), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(20, 195), QColor(Qt::red));
}

TEST_F(GLVideoWidgetTest, UploadsOnlyChangedImagesAndReallocatesOnlyOnNewSizes)
{
    auto a = viewtest::solidPicture(64, 64, Qt::red);
    auto b = viewtest::solidPicture(64, 64, Qt::blue);
    auto c = viewtest::solidPicture(32, 16, Qt::green);
    auto wrap = [](const PictureData& p) {
        return QImage(p.frame->data[0], p.frame->width, p.frame->height, p.frame->linesize[0], QImage::Format_ARGB32);
    };
    const QImage imageA = wrap(*a);
    widget.setFrameImage(imageA);
    render();
    const int uploads = widget.textureUploads();
    const int allocations = widget.textureAllocations();

    // The same image pushed again with new zoom, pan and size: geometry only.
    widget.setFrameImage(imageA);
    widget.setView(2.0f, {10, 0});
    widget.resize(250, 150);
    EXPECT_EQ(render().pixelColor(125, 75), QColor(Qt::red));
    EXPECT_EQ(widget.textureUploads(), uploads);
    EXPECT_EQ(widget.textureAllocations(), allocations);

    widget.setFrameImage(wrap(*b)); // a new frame of the same size: upload, no allocation
    EXPECT_EQ(render().pixelColor(125, 75), QColor(Qt::blue));
    EXPECT_EQ(widget.textureUploads(), uploads + 1);
    EXPECT_EQ(widget.textureAllocations(), allocations);

    widget.setFrameImage(wrap(*c)); // a new size: a new texture
    EXPECT_EQ(render().pixelColor(125, 75), QColor(Qt::green));
    EXPECT_EQ(widget.textureUploads(), uploads + 2);
    EXPECT_EQ(widget.textureAllocations(), allocations + 1);
}

TEST_F(GLVideoWidgetTest, WithoutAFrameClearsToBlackAndSaysSoOnce)
{
    LogCapture log;
    widget.clearImages();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(render().pixelColor(100, 100), QColor(Qt::black));
    EXPECT_LE(log.count(QtDebugMsg, QStringLiteral("bail out render: no image frame")), 1);
    log.clear();
    auto picture = viewtest::solidPicture(8, 8, Qt::white);
    widget.setFrameImage(QImage(picture->frame->data[0], 8, 8, picture->frame->linesize[0], QImage::Format_ARGB32));
    EXPECT_EQ(render().pixelColor(100, 100), QColor(Qt::white));
    widget.clearImages(); // a new stretch without a frame is reported again, once
    render();
    render();
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("bail out render: no image frame")), 1);
}

// What the screen shows of a widget: its area grabbed from the X display (the GL surface is
// composed into the window, so grabbing the widget alone would not prove it reached the screen).
QImage grabFromScreen(QWidget& widget)
{
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    const QPixmap shot = widget.screen()->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// The frame number an indexed clip shown one screen pixel per picture pixel reads as.
int screenFrameIndex(const QImage& screen)
{
    std::vector<uint8_t> luma(size_t(screen.width()) * screen.height());
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            luma[size_t(y) * screen.width() + x] = uint8_t(qGray(screen.pixel(x, y)));
    return fixtures::readFrameIndex(luma.data(), screen.width(), screen.width(), screen.height());
}

// Largest channel difference between the screen and a picture of the same size, on a grid.
int worstDistance(const QImage& screen, const QImage& picture)
{
    if (screen.size() != picture.size())
        return 255;
    int worst = 0;
    for (int y = 0; y < screen.height(); y += 7)
        for (int x = 0; x < screen.width(); x += 5)
            worst = std::max(worst, viewtest::colourDistance(screen.pixelColor(x, y), picture.pixelColor(x, y)));
    return worst;
}

bool saveArtefact(const QImage& image, const QString& name)
{
    return image.save(fixtures::artefactPath(name));
}

TEST(PlayerRendererOnScreen, ShowsADecodedFixtureFrame)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    const QString clip = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(clip.isEmpty());
    int index = -1;
    auto picture = viewtest::decodeBgraFrame(clip, 37, &index);
    ASSERT_TRUE(picture);
    ASSERT_EQ(index, 37);

    PlayerRenderer view(nullptr);
    auto link = std::make_unique<viewtest::FakePlayerLink>();
    auto* fake = link.get();
    view.setPlayerLink(std::move(link));
    ASSERT_NE(qobject_cast<GLVideoWidget*>(view.videoWidget()), nullptr);
    // The clip's size: one screen pixel per picture pixel.
    ASSERT_TRUE(testsupport::showExposed(view, QSize(320, 240)));
    fake->publish(picture);

    // What is on screen is the decoded picture, pixel for pixel. On a loaded machine the
    // picture may reach the screen late: grab again until it is there.
    const QImage source(picture->frame->data[0], 320, 240, picture->frame->linesize[0], QImage::Format_ARGB32);
    QImage screen;
    const bool shown = QTest::qWaitFor([&] { return worstDistance(screen = grabFromScreen(view), source) <= 2; }, 5000);
    ASSERT_TRUE(saveArtefact(screen, QStringLiteral("playerrenderer-screenshot.png")));
    EXPECT_TRUE(shown) << "worst channel distance " << worstDistance(grabFromScreen(view), source);
    // And it still reads as frame 37 from its grey bars.
    EXPECT_EQ(screenFrameIndex(screen), 37);
}

TEST(PlayerRendererOnScreen, ShowsTheLoadedPlayersPictureAndItsTool)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    const QString clip = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(clip.isEmpty());
    // The program's own path: the context opens the file, lists its one track and loads it,
    // and the display chain hands the view BGRA pictures.
    MainCtx ctx;
    Player* player = ctx.player();
    ctx.openVideo(clip);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player->loadingState() == Player::LOADED && player->state() == Player::PAUSED && player->currentPicture(); },
        30000));

    PlayerRenderer view;
    view.setPlayer(player);
    ASSERT_NE(qobject_cast<GLVideoWidget*>(view.videoWidget()), nullptr);
    ASSERT_TRUE(testsupport::showExposed(view, QSize(320, 240)));
    QImage screen;
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenFrameIndex(screen = grabFromScreen(view)) == 0; }, 5000))
        << "reads as " << screenFrameIndex(screen);

    // A precise seek: the view follows the player's pictures.
    player->seekFrame(37, Player::PRECISE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenFrameIndex(screen = grabFromScreen(view)) == 37; }, 10000))
        << "reads as " << screenFrameIndex(screen);
    const PictureDataPtr picture = player->currentPicture();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->frame->format, AV_PIX_FMT_BGRA);
    const QImage source(picture->frame->data[0], 320, 240, picture->frame->linesize[0], QImage::Format_ARGB32);
    EXPECT_LE(worstDistance(screen, source), 2);

    // A tool paints over the picture, away from the bars that carry the frame number.
    viewtest::ToolRecorder tool;
    tool.square = QRectF(260, 190, 40, 30);
    view.setInteractiveTool(&tool);
    emit tool.requestRender();
    const bool toolShown =
        QTest::qWaitFor([&] { return (screen = grabFromScreen(view)).pixelColor(280, 205) == QColor(Qt::green); }, 5000);
    ASSERT_TRUE(saveArtefact(screen, QStringLiteral("playerrenderer-loaded-player.png")));
    EXPECT_TRUE(toolShown) << "tool paints " << tool.paints;
    EXPECT_EQ(screenFrameIndex(screen), 37);

    // Closing the media clears the view to black.
    ctx.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grabFromScreen(view).pixelColor(160, 120) == QColor(Qt::black); }, 5000));
    view.setInteractiveTool(nullptr);
}

} // namespace
