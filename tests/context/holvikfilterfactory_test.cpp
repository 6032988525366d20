/*
 * Tests the filter factory. Every known id gives a new filter that the caller owns, with its
 * user-facing name and a JSON form that reads back unchanged. Unknown ids give null and an
 * "Unknown filter N" name. Filters that need the context receive the player or the context, and
 * frame info takes the open file's name once, when it is created. Without a context, trim and
 * wheel point are refused with a warning while export frame and frame info are still made.
 * Destroying a registered factory clears the global registration.
 */
#include "context/mainctx.h"
#include "filters/colorconvert.h"
#include "context/exportframefilter.h"
#include "context/holvikfilterfactory.h"
#include "context/wheelpointfilter.h"
#include "filters/frameinfofilter.h"
#include "context/trimfilter.h"
#include "filters/wheelpointfiltermodelparam.h"
#include "filters/wheelpointspeedmodel.h"
#include "fixtures.h"
#include "logcapture.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The names users see in menus and the chain, by id.
const std::vector<std::pair<ImageFilter::ImageFilterId, const char*>>& displayNames()
{
    // One entry for each id; the size check in the first test keeps this list and the enum the
    // same length.
    static const std::vector<std::pair<ImageFilter::ImageFilterId, const char*>> names = {
        {ImageFilter::MOTION_VECTOR, "Macroblock"}, {ImageFilter::LEVEL, "Levels"},
        {ImageFilter::EXPOSURE, "Exposure"},        {ImageFilter::SHARPEN, "Sharpening"},
        {ImageFilter::FLIP, "Flip"},                {ImageFilter::RESIZE, "Resize"},
        {ImageFilter::THRESHOLD, "Threshold"},      {ImageFilter::PERSPECTIVE, "Perspective"},
        {ImageFilter::ROTATE, "Rotate"},            {ImageFilter::CROP, "Crop"},
        {ImageFilter::DEINTERLACE, "Deinterlace"},  {ImageFilter::COLOR_CONVERT, "Color Convert"},
        {ImageFilter::ASPECT_RATIO, "Aspect Ratio"}, {ImageFilter::TONE, "Tone"},
        {ImageFilter::TRIM, "Trim"},                {ImageFilter::EXPORT_FRAME, "Export Frames"},
        {ImageFilter::FRAME_INFO, "Frame Info"},    {ImageFilter::WHEEL_POINT, "Speed (DXR)"},
    };
    return names;
}

class FactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FilterFactory::setInstance(&factory);
        ctx = std::make_unique<MainCtx>();
        factory.setMainCtx(ctx.get());
    }
    void TearDown() override
    {
        factory.setMainCtx(nullptr);
        ctx.reset();
    }

    HolvikFilterFactory factory;
    std::unique_ptr<MainCtx> ctx;
};

TEST_F(FactoryTest, CreatesEveryIdAsAFreshFilterNamedForUsers)
{
    ASSERT_EQ(displayNames().size(), size_t(ImageFilter::IMAGE_FILTER_ID_MAX));
    for (const auto& [id, displayName] : displayNames()) {
        SCOPED_TRACE(displayName);
        std::unique_ptr<ImageFilter> filter = factory.create(id);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->id(), id);
        // No Qt parent, so only the unique_ptr owns and deletes the filter.
        EXPECT_EQ(filter->parent(), nullptr); // the caller owns it
        EXPECT_EQ(factory.name(id), QString::fromUtf8(displayName));
        EXPECT_EQ(filter->displayName(), factory.name(id));
        // Only the automatic conversion is the program's own, never a user's.
        EXPECT_EQ(filter->isUserFilter(), id != ImageFilter::COLOR_CONVERT);
        // A session stores the filter as JSON and reads it back into a filter of the same id.
        const QJsonObject stored = filter->toJson();
        // The stored object carries the numeric id under "id".
        EXPECT_EQ(stored.value(QStringLiteral("id")).toInt(), int(id));
        std::unique_ptr<ImageFilter> restored = factory.create(id);
        EXPECT_TRUE(restored->fromJson(stored));
        EXPECT_EQ(restored->toJson(), stored);
        // Filters that change pixels at their defaults have tests of their own.
        const bool passesThrough = id != ImageFilter::SHARPEN && id != ImageFilter::THRESHOLD && id != ImageFilter::TONE;
        if (id != ImageFilter::COLOR_CONVERT && passesThrough) {
            // The others pass pictures through at their defaults: a copy with the same pixels and number.
            PictureData in(8, 4, AVRational{1, 1}, AV_PIX_FMT_BGRA);
            // Fills linesize times 4 rows with 77, so every pixel byte, padding included, has a
            // known value.
            std::fill_n(in.frame->data[0], in.frame->linesize[0] * 4, uint8_t(77));
            in.frameNumber = 3;
            const PictureData out = filter->process(in);
            ASSERT_TRUE(out.frame);
            // A different buffer: the output is a copy, not the input frame itself.
            EXPECT_NE(out.frame->data[0], in.frame->data[0]);
            EXPECT_EQ(out.frame->data[0][5], 77);
            EXPECT_EQ(out.frameNumber, 3);
        }
        // Two calls give two objects.
        std::unique_ptr<ImageFilter> second = factory.create(id);
        EXPECT_NE(second.get(), filter.get());
    }
}

TEST_F(FactoryTest, OtherIdsGiveNothing)
{
    // 18 is one past the last id, as the "Unknown filter 18" name for IMAGE_FILTER_ID_MAX below
    // shows; negative ids are refused too.
    for (int id : {-1, 18, 42, -100}) {
        EXPECT_EQ(factory.create(ImageFilter::ImageFilterId(id)), nullptr) << id;
    }
    EXPECT_EQ(factory.name(ImageFilter::ImageFilterId(42)), QStringLiteral("Unknown filter 42"));
    EXPECT_EQ(factory.name(ImageFilter::ImageFilterId(-1)), QStringLiteral("Unknown filter -1"));
    EXPECT_EQ(factory.name(ImageFilter::IMAGE_FILTER_ID_MAX), QStringLiteral("Unknown filter 18"));
}

TEST_F(FactoryTest, ContextFiltersReceiveTheContext)
{
    auto trim = factory.create(ImageFilter::TRIM);
    ASSERT_TRUE(qobject_cast<TrimFilter*>(trim.get()));
    // The trim filter holds the context's player, not a player of its own.
    EXPECT_EQ(static_cast<TrimFilter*>(trim.get())->player(), ctx->player());
    auto exportFrame = factory.create(ImageFilter::EXPORT_FRAME);
    ASSERT_TRUE(qobject_cast<ExportFrameFilter*>(exportFrame.get()));
    EXPECT_EQ(static_cast<ExportFrameFilter*>(exportFrame.get())->mainCtx(), ctx.get());

    auto wheel = factory.create(ImageFilter::WHEEL_POINT);
    auto* wheelFilter = qobject_cast<WheelPointFilter*>(wheel.get());
    ASSERT_TRUE(wheelFilter);
    QSignalSpy published(ctx.get(), &MainCtx::wheelPointSpeedModelChanged);
    // Adding the filter to the stack publishes its speed model on the context, with exactly one
    // change signal.
    EXPECT_TRUE(wheelFilter->onAddedToStack());
    EXPECT_EQ(ctx->wheelPointSpeedModel(), wheelFilter->modelParameter()->value());
    EXPECT_EQ(published.count(), 1);

    auto convert = factory.create(ImageFilter::COLOR_CONVERT);
    EXPECT_TRUE(qobject_cast<ColorConvert*>(convert.get()));
}

TEST_F(FactoryTest, FrameInfoGetsTheOpenFileNameAtCreation)
{
    auto before = factory.create(ImageFilter::FRAME_INFO);
    // Nothing is open yet, so the name is empty.
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(before.get())->fileName(), QString());

    const QString path = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(path.isEmpty());
    ctx->openVideo(path);
    ASSERT_EQ(ctx->url(), path);
    auto during = factory.create(ImageFilter::FRAME_INFO);
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(during.get())->fileName(), QFileInfo(path).fileName());
    // Only the file name is taken, never the folder part of the path.
    EXPECT_FALSE(qobject_cast<FrameInfoFilter*>(during.get())->fileName().contains(QLatin1Char('/')));
    // The name was taken once.
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(before.get())->fileName(), QString());
    ctx->close();
}

TEST(FactoryWithoutContext, ServesWhatNeedsNoContext)
{
    // No setMainCtx call, so the factory has no context.
    HolvikFilterFactory factory;
    LogCapture log;
    EXPECT_EQ(factory.create(ImageFilter::TRIM), nullptr);
    EXPECT_EQ(factory.create(ImageFilter::WHEEL_POINT), nullptr);
    // The refusals above are logged as warnings that name the missing context.
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("filter factory has no context")));
    auto exportFrame = factory.create(ImageFilter::EXPORT_FRAME);
    ASSERT_TRUE(exportFrame);
    EXPECT_EQ(static_cast<ExportFrameFilter*>(exportFrame.get())->mainCtx(), nullptr);
    auto info = factory.create(ImageFilter::FRAME_INFO);
    ASSERT_TRUE(info);
    EXPECT_EQ(static_cast<FrameInfoFilter*>(info.get())->fileName(), QString());
}

TEST(FactoryRegistration, DestroyingTheFactoryClearsItsRegistration)
{
    // The current registration is saved and put back at the end, so tests that run afterwards keep
    // their factory.
    FilterFactory* before = FilterFactory::instance();
    {
        HolvikFilterFactory factory;
        FilterFactory::setInstance(&factory);
        EXPECT_EQ(FilterFactory::instance(), &factory);
    }
    // The factory's destructor left no instance, not even the one registered before it.
    EXPECT_EQ(FilterFactory::instance(), nullptr);
    FilterFactory::setInstance(before);
}

} // namespace
