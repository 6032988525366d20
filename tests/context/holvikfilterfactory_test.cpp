#include "context/mainctx.h"
#include "filters/colorconvert.h"
#include "context/exportframefilter.h"
#include "context/holvikfilterfactory.h"
#include "context/wheelpointfilter.h"
#include "filters/frameinfofilter.h"
#include "filters/trimfilter.h"
#include "filters/wheelpointspeedmodel.h"
#include "fixtures.h"
#include "logcapture.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {


struct FactoryCase {
    ImageFilter::ImageFilterId id;
    const char* displayName;
    const char* filterName;
    ImageFilter::FilterStage stage;
    int flags;
    QList<int> formats;
};

const QList<int> kYuv6 = {0, 12, 4, 13, 5, 14};

const std::vector<FactoryCase>& factoryCases()
{
    static const std::vector<FactoryCase> cases = {
        {ImageFilter::MOTION_VECTOR, "Macroblock", "motion vector", ImageFilter::PRE_FILTERING, 9, kYuv6 + QList<int>{23, 24}},
        {ImageFilter::LEVEL, "Levels", "Levels", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::EXPOSURE, "Exposure", "Exposure", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::SHARPEN, "Sharpening", "Sharpen", ImageFilter::FILTERING, 0, {0}},
        {ImageFilter::FLIP, "Flip", "Flip image", ImageFilter::FILTERING, 0, {28, 0}},
        {ImageFilter::RESIZE, "Resize", "Resize", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::THRESHOLD, "Threshold", "threshold", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::PERSPECTIVE, "Perspective", "Rotation and Perspective", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::ROTATE, "Rotate", "Rotate", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::CROP, "Crop", "Crop", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::DEINTERLACE, "Deinterlace", "Deinterlace", ImageFilter::PRE_FILTERING, 1, kYuv6},
        {ImageFilter::COLOR_CONVERT, "Color Convert", "Color convert", ImageFilter::FILTERING, 0, {-1}},
        {ImageFilter::ASPECT_RATIO, "Aspect Ratio", "Aspect Ratio", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::TONE, "Tone", "Tone", ImageFilter::FILTERING, 0, {28}},
        {ImageFilter::TRIM, "Trim", "trim", ImageFilter::PRE_FILTERING, 19, {-1}},
        {ImageFilter::EXPORT_FRAME, "Export Frames", "export-frame", ImageFilter::POST_FILTERING, 19, {-1}},
        {ImageFilter::FRAME_INFO, "Frame Info", "frame-info", ImageFilter::POST_FILTERING, 0, {-1}},
        {ImageFilter::WHEEL_POINT, "Speed (DXR)", "wheelpoint", ImageFilter::POST_FILTERING, 17, {-1}},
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
        factory.setMainCtx(nullptr);
        ctx.reset();
    }

    HolvikFilterFactory factory;
    std::unique_ptr<MainCtx> ctx;
};

TEST_F(FactoryTest, CreatesEveryIdWithItsAnswers)
{
    ASSERT_EQ(factoryCases().size(), size_t(ImageFilter::IMAGE_FILTER_ID_MAX));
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
        EXPECT_EQ(filter->isUserFilter(), c.id != ImageFilter::COLOR_CONVERT);
        // The stand-ins pass pictures through unchanged; JSON has their id.
        EXPECT_EQ(filter->toJson().value(QStringLiteral("id")).toInt(), int(c.id));
        EXPECT_TRUE(filter->fromJson(filter->toJson()));
        if (c.id != ImageFilter::COLOR_CONVERT) {
            PictureData in(8, 4, AVRational{1, 1}, AV_PIX_FMT_BGRA);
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
    EXPECT_EQ(static_cast<TrimFilter*>(trim.get())->player(), ctx->player());
    auto exportFrame = factory.create(ImageFilter::EXPORT_FRAME);
    ASSERT_TRUE(qobject_cast<ExportFrameFilter*>(exportFrame.get()));
    EXPECT_EQ(static_cast<ExportFrameFilter*>(exportFrame.get())->mainCtx(), ctx.get());

    auto wheel = factory.create(ImageFilter::WHEEL_POINT);
    auto* wheelFilter = qobject_cast<WheelPointFilter*>(wheel.get());
    ASSERT_TRUE(wheelFilter);
    QSignalSpy published(ctx.get(), &MainCtx::wheelPointSpeedModelChanged);
    EXPECT_TRUE(wheelFilter->onAddedToStack());
    EXPECT_EQ(ctx->wheelPointSpeedModel(), wheelFilter->model());
    EXPECT_EQ(published.count(), 1);

    auto convert = factory.create(ImageFilter::COLOR_CONVERT);
    EXPECT_TRUE(qobject_cast<ColorConvert*>(convert.get()));
}

TEST_F(FactoryTest, FrameInfoGetsTheOpenFileNameAtCreation)
{
    auto before = factory.create(ImageFilter::FRAME_INFO);
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(before.get())->fileName(), QString());

    const QString path = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(path.isEmpty());
    ctx->openVideo(path);
    ASSERT_EQ(ctx->url(), path);
    auto during = factory.create(ImageFilter::FRAME_INFO);
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(during.get())->fileName(), QFileInfo(path).fileName());
    EXPECT_FALSE(qobject_cast<FrameInfoFilter*>(during.get())->fileName().contains(QLatin1Char('/')));
    // The name was taken once.
    EXPECT_EQ(qobject_cast<FrameInfoFilter*>(before.get())->fileName(), QString());
    ctx->close();
}

TEST(FactoryWithoutContext, ServesWhatNeedsNoContext)
{
    HolvikFilterFactory factory;
    LogCapture log;
    EXPECT_EQ(factory.create(ImageFilter::TRIM), nullptr);
    EXPECT_EQ(factory.create(ImageFilter::WHEEL_POINT), nullptr);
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
    FilterFactory* before = FilterFactory::instance();
    {
        HolvikFilterFactory factory;
        FilterFactory::setInstance(&factory);
        EXPECT_EQ(FilterFactory::instance(), &factory);
    }
    EXPECT_EQ(FilterFactory::instance(), nullptr);
    FilterFactory::setInstance(before);
}

} // namespace
