/*
 * Checks HolvikFilterFactory against a table with one row per filter id: names, stage, flags,
 * pixel formats, JSON and a pass-through picture. The fixture registers the factory as the global
 * FilterFactory and gives it a fresh MainCtx. Filters that need the context receive its player or
 * the context itself. Other tests run the factory with no context, or check that destroying the
 * registered factory clears the registration.
 */
#include "core/mainctx.h"
#include "filters/colorconvert.h"
#include "filters/ctx/exportframefilter.h"
#include "filters/ctx/holvikfilterfactory.h"
#include "filters/ctx/wheelpointfilter.h"
#include "filters/frameinfofilter.h"
#include "filters/ctx/trimfilter.h"
#include "filters/wheelpointfiltermodelparam.h"
#include "filters/wheelpointspeedmodel.h"
#include "fixtures.h"
#include "logcapture.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using F = ImageFilter;

// One row holds what both the factory and the filter it makes must report; flags are compared as
// an int.
struct FactoryCase {
    F::ImageFilterId id;
    const char* displayName;
    const char* filterName;
    F::FilterStage stage;
    int flags;
    QList<int> formats;
};

const QList<int> kYuv6 = {0, 12, 4, 13, 5, 14};

// Must hold exactly as many rows as there are ids. TRIM and EXPORT_FRAME have flags 19, the
// UniqueInStack, SkipInPlayback and SkipInExport combination that imagefilter_test confirms.
const std::vector<FactoryCase>& factoryCases()
{
    static const std::vector<FactoryCase> cases = {
        {F::MOTION_VECTOR, "Macroblock", "motion vector", F::PRE_FILTERING, 9, kYuv6 + QList<int>{23, 24}},
        {F::LEVEL, "Levels", "Levels", F::FILTERING, 0, {28}},
        {F::EXPOSURE, "Exposure", "Exposure", F::FILTERING, 0, {28}},
        {F::SHARPEN, "Sharpening", "Sharpen", F::FILTERING, 0, {0}},
        {F::FLIP, "Flip", "Flip image", F::FILTERING, 0, {28, 0}},
        {F::RESIZE, "Resize", "Resize", F::FILTERING, 0, {28}},
        {F::THRESHOLD, "Threshold", "threshold", F::FILTERING, 0, {28}},
        {F::PERSPECTIVE, "Perspective", "Rotation and Perspective", F::FILTERING, 0, {28}},
        {F::ROTATE, "Rotate", "Rotate", F::FILTERING, 0, {28}},
        {F::CROP, "Crop", "Crop", F::FILTERING, 0, {28}},
        {F::DEINTERLACE, "Deinterlace", "Deinterlace", F::PRE_FILTERING, 1, kYuv6},
        {F::COLOR_CONVERT, "Color Convert", "Color convert", F::FILTERING, 0, {-1}},
        {F::ASPECT_RATIO, "Aspect Ratio", "Aspect Ratio", F::FILTERING, 0, {28}},
        {F::TONE, "Tone", "Tone", F::FILTERING, 0, {28}},
        {F::TRIM, "Trim", "trim", F::PRE_FILTERING, 19, {-1}},
        {F::EXPORT_FRAME, "Export Frames", "export-frame", F::POST_FILTERING, 19, {-1}},
        {F::FRAME_INFO, "Frame Info", "frame-info", F::POST_FILTERING, 0, {-1}},
        {F::WHEEL_POINT, "Speed (DXR)", "wheelpoint", F::POST_FILTERING, 17, {-1}},
    };
    return cases;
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
        // Clears the factory's pointer before the context is destroyed, because the factory member
        // lives on until the fixture itself goes.
        factory.setMainCtx(nullptr);
        ctx.reset();
    }

    // Declared before ctx, so it is destroyed after ctx; destroying it also clears the global
    // registration.
    HolvikFilterFactory factory;
    std::unique_ptr<MainCtx> ctx;
};

TEST_F(FactoryTest, CreatesEveryIdWithItsAnswers)
{
    // IMAGE_FILTER_ID_MAX is 18, so a new id without a row fails here first.
    ASSERT_EQ(factoryCases().size(), size_t(F::IMAGE_FILTER_ID_MAX));
    for (const FactoryCase& c : factoryCases()) {
        SCOPED_TRACE(c.filterName);
        std::unique_ptr<ImageFilter> filter = factory.create(c.id);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->id(), c.id);
        EXPECT_EQ(filter->parent(), nullptr);
        EXPECT_EQ(filter->name(), QString::fromUtf8(c.filterName));
        EXPECT_EQ(factory.name(c.id), QString::fromUtf8(c.displayName));
        EXPECT_EQ(filter->displayName(), QString::fromUtf8(c.displayName));
        EXPECT_EQ(filter->stage(), c.stage);
        EXPECT_EQ(int(filter->flags()), c.flags);
        EXPECT_EQ(filter->supportedPixelFormats(), c.formats);
        // COLOR_CONVERT is the only id made as a non-user filter.
        EXPECT_EQ(filter->isUserFilter(), c.id != F::COLOR_CONVERT);
        // The stand-ins pass pictures through unchanged; JSON has their id.
        EXPECT_EQ(filter->toJson().value(QStringLiteral("id")).toInt(), int(c.id));
        // fromJson must accept exactly what toJson produced.
        EXPECT_TRUE(filter->fromJson(filter->toJson()));
        // Filters past their stand-ins have tests of their own.
        const bool standIn = c.id != F::SHARPEN && c.id != F::THRESHOLD && c.id != F::TONE;
        // An 8 by 4 BGRA picture filled with 77 must come back in a different buffer with the same
        // bytes and frame number.
        if (c.id != F::COLOR_CONVERT && standIn) {
            PictureData in(8, 4, AVRational{1, 1}, AV_PIX_FMT_BGRA);
            // linesize * 4 covers all four rows, row padding included.
            std::fill_n(in.frame->data[0], in.frame->linesize[0] * 4, uint8_t(77));
            in.frameNumber = 3;
            const PictureData out = filter->process(in);
            ASSERT_TRUE(out.frame);
            EXPECT_NE(out.frame->data[0], in.frame->data[0]);
            EXPECT_EQ(out.frame->data[0][5], 77);
            EXPECT_EQ(out.frameNumber, 3);
        }
        // Two calls give two objects.
        std::unique_ptr<ImageFilter> second = factory.create(c.id);
        EXPECT_NE(second.get(), filter.get());
    }
}

TEST_F(FactoryTest, OtherIdsGiveNothing)
{
    // 18 equals IMAGE_FILTER_ID_MAX, one past the last id, so it is refused like the negative and
    // larger ids.
    for (int id : {-1, 18, 42, -100}) {
        EXPECT_EQ(factory.create(F::ImageFilterId(id)), nullptr) << id;
    }
    // An unknown id is named with its number, negatives and IMAGE_FILTER_ID_MAX included.
    EXPECT_EQ(factory.name(F::ImageFilterId(42)), QStringLiteral("Unknown filter 42"));
    EXPECT_EQ(factory.name(F::ImageFilterId(-1)), QStringLiteral("Unknown filter -1"));
    EXPECT_EQ(factory.name(F::IMAGE_FILTER_ID_MAX), QStringLiteral("Unknown filter 18"));
}

TEST_F(FactoryTest, ContextFiltersReceiveTheContext)
{
    auto trim = factory.create(F::TRIM);
    ASSERT_TRUE(qobject_cast<TrimFilter*>(trim.get()));
    // Trim takes the context's player; export-frame takes the context itself.
    EXPECT_EQ(static_cast<TrimFilter*>(trim.get())->player(), ctx->player());
    auto exportFrame = factory.create(F::EXPORT_FRAME);
    ASSERT_TRUE(qobject_cast<ExportFrameFilter*>(exportFrame.get()));
    EXPECT_EQ(static_cast<ExportFrameFilter*>(exportFrame.get())->mainCtx(), ctx.get());

    auto wheel = factory.create(F::WHEEL_POINT);
    auto* wheelFilter = qobject_cast<WheelPointFilter*>(wheel.get());
    ASSERT_TRUE(wheelFilter);
    QSignalSpy published(ctx.get(), &MainCtx::wheelPointSpeedModelChanged);
    // Adding the wheel-point filter to a stack publishes its speed model on the context and emits
    // the change signal exactly once.
    EXPECT_TRUE(wheelFilter->onAddedToStack());
    EXPECT_EQ(ctx->wheelPointSpeedModel(), wheelFilter->modelParameter()->value());
    EXPECT_EQ(published.count(), 1);

    auto convert = factory.create(F::COLOR_CONVERT);
    EXPECT_TRUE(qobject_cast<ColorConvert*>(convert.get()));
}

TEST_F(FactoryTest, FrameInfoGetsTheOpenFileNameAtCreation)
{
    auto before = factory.create(F::FRAME_INFO);
    // Made while no video is open, it has an empty file name.
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(before.get())->fileName(), QString());

    const QString path = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(path.isEmpty());
    ctx->openVideo(path);
    ASSERT_EQ(ctx->url(), path);
    auto during = factory.create(F::FRAME_INFO);
    // Only the base name of the opened path is kept, without a directory.
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(during.get())->fileName(), QFileInfo(path).fileName());
    EXPECT_FALSE(qobject_cast<FrameInfoFilter*>(during.get())->fileName().contains(QLatin1Char('/')));
    // The name was taken once.
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(before.get())->fileName(), QString());
    // Closes the video before TearDown drops the context.
    ctx->close();
}

TEST(FactoryWithoutContext, ServesWhatNeedsNoContext)
{
    HolvikFilterFactory factory;
    LogCapture log;
    // Without a context, filters that need one are refused with a warning; export-frame and
    // frame-info are still made, with a null context or an empty name.
    EXPECT_EQ(factory.create(F::TRIM), nullptr);
    EXPECT_EQ(factory.create(F::WHEEL_POINT), nullptr);
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("filter factory has no context")));
    auto exportFrame = factory.create(F::EXPORT_FRAME);
    ASSERT_TRUE(exportFrame);
    EXPECT_EQ(static_cast<ExportFrameFilter*>(exportFrame.get())->mainCtx(), nullptr);
    auto info = factory.create(F::FRAME_INFO);
    ASSERT_TRUE(info);
    EXPECT_EQ(static_cast<FrameInfoFilter*>(info.get())->fileName(), QString());
}

TEST(FactoryRegistration, DestroyingTheFactoryClearsItsRegistration)
{
    // Saved so the test leaves the registry as it found it.
    FilterFactory* before = FilterFactory::instance();
    {
        HolvikFilterFactory factory;
        FilterFactory::setInstance(&factory);
        EXPECT_EQ(FilterFactory::instance(), &factory);
    }
    // The factory's destructor cleared the registration it held.
    EXPECT_EQ(FilterFactory::instance(), nullptr);
    FilterFactory::setInstance(before);
}

} // namespace
