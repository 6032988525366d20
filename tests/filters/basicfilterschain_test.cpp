/*
 * Drives the program's real context through its filter stack on the indexed H.264 fixture clip,
 * and checks the player's playable range, the frame it settles on and the pixels it publishes. The
 * fixture installs its own factory as the global filter factory and points it at a fresh MainCtx
 * for each test, then tears both down in reverse order. Loading, seeking and filtering finish on
 * the player's own threads, so the helpers poll with QTest::qWaitFor. Each test opens the clip or
 * a session and waits for frame 0 before it touches the chain.
 */
#include "base/release.h"
#include "playersettle.h"
#include "context/mainctx.h"
#include "context/holvikfilterfactory.h"
#include "context/trimfilter.h"
#include "filters/filterparameterintrange.h"
#include "filters/filterstack.h"
#include "fixtures.h"
#include "utils/picturedata.h"
#include "player/player.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

// The trim, exposure, flip, crop and aspect-ratio filters in the program's own chain: the
// context, its filter stack, the real player and session files, on the indexed clip.

namespace {

using F = ImageFilter;

class FilterChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory goes global before the context exists and is handed that context right
        // after, so both links are in place before any test opens media.
        FilterFactory::setInstance(&factory);
        ctx = std::make_unique<MainCtx>();
        factory.setMainCtx(ctx.get());
        media = fixtures::path(fixtures::Media::IndexedH264);
    }
    void TearDown() override
    {
        // This reverses SetUp: the context is destroyed while the factory is still installed and
        // still points at it, and only then are both links cleared.
        ctx.reset();
        factory.setMainCtx(nullptr);
        FilterFactory::setInstance(nullptr);
        // Filters dropped on the player's threads are deleted on this one.
        QCoreApplication::processEvents();
    }

    Player* player() const { return ctx->player(); }

    // True once the session is loaded and the player is paused on a published picture of frame 0,
    // with its last frame index at 99, which is the clip's full range 0–99; it gives up after 20
    // seconds.
    bool opened()
    {
        return QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = player()->currentPicture();
                return ctx->sessionState() == MainCtx::LOADED && player()->state() == Player::PAUSED && picture
                       && picture->frameNumber == 0 && player()->lastFrameMax() == 99;
            },
            20000);
    }

    // Both ends must match at the same moment; the wait allows for the range change reaching the
    // player asynchronously.
    bool rangeIs(uint64_t first, uint64_t last)
    {
        return QTest::qWaitFor([&] { return player()->firstFrame() == first && player()->lastFrame() == last; }, 10000);
    }

    // The player's counter and the published picture must both be at the frame, so a counter that
    // has moved ahead of its picture does not pass.
    bool settlesOn(uint64_t frame)
    {
        const auto on = [&] {
            const PictureDataPtr picture = player()->currentPicture();
            return player()->frameNumber() == frame && picture && picture->frameNumber == int64_t(frame);
        };
        // Every command sent has been handled, so no seek is still on its way.
        if (!playertest::settled(*player()))
            return false;
        return QTest::qWaitFor(on, 10000);
    }

    // Returns the first TrimFilter in a snapshot of the chain, or null when the chain holds none.
    TrimFilter* trimInChain() const
    {
        for (const auto& filter : ctx->filterStack()->snapshot())
            if (auto* trim = qobject_cast<TrimFilter*>(filter.get()))
                return trim;
        return nullptr;
    }

    // Declared before ctx, so it is destroyed after it and the factory outlives the context.
    HolvikFilterFactory factory;
    std::unique_ptr<MainCtx> ctx;
    QString media;
};

TEST_F(FilterChainTest, TrimSetsThePlayableRangeAndRemovingItGivesItBack)
{
    ctx->openVideo(media);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(ctx->filterStack()->addFilter(F::TRIM)); // what Edit → Trim does
    TrimFilter* trim = trimInChain();
    ASSERT_TRUE(trim);
    // First 10 and last 20 give the range 10–20; the frame shown before was 0, which lies outside
    // it.
    trim->firstParam()->setValue(10);
    trim->lastParam()->setValue(20);
    ASSERT_TRUE(rangeIs(10, 20));
    EXPECT_TRUE(settlesOn(10)) << "the shown frame moves into the range";

    // From 18, four steps would reach 22, but the range ends at 20, so the player must stop there
    // after two steps.
    player()->seekFrame(18, Player::PRECISE);
    ASSERT_TRUE(settlesOn(18));
    for (int i = 0; i < 4; ++i)
        player()->nextFrame();
    EXPECT_TRUE(settlesOn(20)) << "stepping stops at the range's end";

    // Removing the trim must restore the full range 0–99 that the clip had when it opened.
    ASSERT_TRUE(ctx->filterStack()->removeFilter(trim));
    EXPECT_TRUE(rangeIs(0, 99));
}

TEST_F(FilterChainTest, ATrimRemovedWhilePlayingGivesTheRangeBack)
{
    ctx->openVideo(media);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(ctx->filterStack()->addFilter(F::TRIM));
    TrimFilter* trim = trimInChain();
    ASSERT_TRUE(trim);
    trim->lastParam()->setValue(90);
    ASSERT_TRUE(rangeIs(0, 90));
    player()->play();
    // Waiting for a frame past 2 makes sure playback is really running when the trim is removed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player()->state() == Player::PLAYING && player()->frameNumber() > 2; }, 10000));
    ASSERT_TRUE(ctx->filterStack()->removeFilter(trim));
    EXPECT_TRUE(rangeIs(0, 99));
    // Leaves the player paused before TearDown destroys the context.
    player()->pause();
}

TEST_F(FilterChainTest, TheContextGoesWithATrimInItsChain)
{
    ctx->openVideo(media);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(ctx->filterStack()->addFilter(F::TRIM));
    trimInChain()->firstParam()->setValue(5);
    ASSERT_TRUE(rangeIs(5, 99));
    player()->play();
    // The context is destroyed while playing with a trim in its chain. The test passes if this and
    // the draining of queued deletions finish without a crash or hang; TearDown's later reset then
    // has nothing to destroy.
    ctx.reset();
    QCoreApplication::processEvents();
}

// Frame 0 through exposure +1, a half turn, a crop of the middle and a 4:3 resample of the
// crop, from a session file: the published picture is the decoded frame's pixels as the
// tables say.
TEST_F(FilterChainTest, ASessionRestoresTheChainAndItsPixels)
{
    // The frame as the chain receives it in BGRA, without user filters.
    ctx->openVideo(media);
    ASSERT_TRUE(opened());
    const PictureDataPtr plain = player()->currentPicture();
    // This BGRA 320×240 frame is the reference that the pixel check reads from, four bytes per
    // pixel.
    ASSERT_EQ(plain->frame->format, AV_PIX_FMT_BGRA);
    ASSERT_EQ(plain->frame->width, 320);
    ASSERT_EQ(plain->frame->height, 240);

    const auto param = [](const char* name, const QJsonValue& value) {
        return QJsonObject{{"name", name}, {"enabled", true}, {"value", value}};
    };
    // Written out as a session file, this list is also exactly what saving must reproduce.
    const QJsonArray filters = {
        QJsonObject{{"name", "Exposure"},
                    {"id", 2},
                    {"params", QJsonObject{{"exposure", param("Exposure", 1.0)}, {"black", param("Black level", 0.0)}}}},
        QJsonObject{{"name", "Flip image"},
                    {"id", 4},
                    {"params", QJsonObject{{"flipVt", param("Vertical", true)}, {"flipHz", param("Horizontal", true)}}}},
        QJsonObject{{"name", "Crop"},
                    {"id", 9},
                    {"params", QJsonObject{{"cropRect", param("Rectangle", QJsonArray{40, 30, 160, 120})}}}},
        QJsonObject{{"name", "Aspect Ratio"},
                    {"id", 12},
                    {"params", QJsonObject{{"method", param("Method", 0)},
                                           {"ratio", param("Ratio", 1)},
                                           {"customRatioW", param("Custom ratio (width)", 1)},
                                           {"customRatioH", param("Custom ratio (height)", 1)},
                                           {"preserve", param("Preserve", 0)},
                                           {"interpolation", param("Interpolation", 1)}}}},
    };
    QTemporaryDir dir;
    const QString chainPath = dir.filePath("chain.holvik");
    {
        QFile file(chainPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The session names the same media, the current release version and the filter list above;
        // the file closes at the end of the block, so openSession reads complete JSON.
        const QJsonObject root{{"version", release::kCurrent}, {"media", media}, {"filters", filters}};
        file.write(QJsonDocument(root).toJson());
    }

    ctx->openSession(chainPath);
    // Width 160 shows that the crop has reached the published frame, not just that loading
    // finished.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const PictureDataPtr p = player()->currentPicture();
            return ctx->sessionState() == MainCtx::LOADED && p && p->frameNumber == 0 && p->frame->width == 160;
        },
        20000));
    const PictureDataPtr shown = player()->currentPicture();
    ASSERT_EQ(shown->frame->height, 120);
    ASSERT_EQ(shown->frame->format, AV_PIX_FMT_BGRA);
    // Exposure +1 is expected to double each colour channel with a clamp, so 100 becomes 200 and
    // 200 becomes 255; alpha stays as decoded.
    const auto doubled = [](uint8_t v) { return uint8_t(std::min(2 * int(v), 255)); };
    int wrong = 0;
    for (int y = 0; y < 120; ++y) {
        // The half turn maps (u, v) to source (319 - u, 239 - v), and the crop gives u = 40 + x
        // and v = 30 + y. A 160×120 crop is already 4:3, so the check expects the aspect filter to
        // leave its size and pixels as they are.
        for (int x = 0; x < 160; ++x) {
            // After the half turn, output (x, y) of the crop at (40, 30) is source (279 - x, 209 - y).
            const uint8_t* src = plain->frame->data[0] + (209 - y) * plain->frame->linesize[0] + (279 - x) * 4;
            const uint8_t* out = shown->frame->data[0] + y * shown->frame->linesize[0] + x * 4;
            const uint8_t expected[4] = {doubled(src[0]), doubled(src[1]), doubled(src[2]), src[3]};
            // Mismatching pixels are counted rather than failing on the first one, so a failure
            // reports how many pixels are off.
            wrong += std::memcmp(out, expected, 4) != 0;
        }
    }
    EXPECT_EQ(wrong, 0);

    const QString savedPath = dir.filePath("saved.holvik");
    // Saving back must produce the same filters array, ids and parameters included, that the
    // session was opened with.
    ctx->saveSession(savedPath);
    QFile saved(savedPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(saved.readAll()).object().value("filters").toArray(), filters);
}

} // namespace
