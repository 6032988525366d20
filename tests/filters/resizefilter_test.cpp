/*
 * Exercises the resize filter and its size parameter. The first picture fills in a zero target
 * size and aspect ratio; later pictures of other sizes are scaled to that kept target; bad targets
 * fall back to the input size or are capped; and the interpolation option is mapped to an OpenCV
 * mode. The size parameter's signals, its comparison of new values and its all-or-nothing JSON
 * reading are pinned as well. Frames come from the geometrytest pattern helpers and are checked by
 * digest or per pixel.
 */
#include "filters/filterparameterenum.h"
#include "filters/resizefilter.h"
#include "filters/resizefiltersizeparam.h"
#include "geometrytestsupport.h"
#include "logcapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using geometrytest::frameDigest;
using geometrytest::imageDigest;
using geometrytest::patternPicture;
using geometrytest::patternPixel;
using geometrytest::pixelAt;

TEST(ResizeFilter, DescribesItself)
{
    ResizeFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Resize"));
    EXPECT_EQ(filter.id(), ImageFilter::RESIZE);
    EXPECT_EQ(filter.stage(), ImageFilter::FILTERING);
    ASSERT_EQ(filter.parameters().size(), 2);
    EXPECT_EQ(filter.parameters()[0], filter.algoParam());
    EXPECT_EQ(filter.parameters()[1], filter.sizeParam());
    // The default option value 1 is Bilinear.
    EXPECT_EQ(filter.algoParam()->value(), 1);
    QStringList labels;
    QList<int> values;
    for (const FilterParameterEnum::Option& o : filter.algoParam()->options()) {
        labels << o.label;
        values << o.value;
    }
    EXPECT_EQ(labels, (QStringList{"Bicubic", "Bilinear", "Lanczos", "Nearest Neighbor"}));
    // Labels and values are listed in different orders; the value 3 is not offered at all.
    EXPECT_EQ(values, (QList<int>{2, 1, 4, 0}));
    EXPECT_EQ(filter.sizeParam()->name(), QStringLiteral("Dimensions"));
    EXPECT_TRUE(filter.sizeParam()->arLocked());
}

TEST(ResizeFilter, FirstPictureFillsInTheTargetAndPassesAtItsOwnSize)
{
    ResizeFilter filter;
    QSignalSpy ar(filter.sizeParam(), &ResizeFilterSizeParam::arChanged);
    QSignalSpy width(filter.sizeParam(), &ResizeFilterSizeParam::widthChanged);
    const PictureData in = patternPicture(1920, 1080);
    const PictureData out = filter.process(in);
    EXPECT_EQ(filter.sizeParam()->width(), 1920);
    EXPECT_EQ(filter.sizeParam()->height(), 1080);
    // The aspect ratio is height over width: 1080 / 1920 = 0.5625.
    EXPECT_DOUBLE_EQ(filter.sizeParam()->ar(), 0.5625);
    // Filling in the target emits each signal exactly once.
    EXPECT_EQ(ar.count(), 1);
    EXPECT_EQ(width.count(), 1);
    ASSERT_TRUE(out.frame);
    EXPECT_EQ(out.frame->width, 1920);
    EXPECT_EQ(out.frame->height, 1080);
    // At its own size the picture passes through unchanged.
    EXPECT_EQ(frameDigest(out.frame.get()), frameDigest(in.frame.get()));
    EXPECT_EQ(out.frameNumber, in.frameNumber);
    EXPECT_EQ(out.pts, in.pts);
    EXPECT_FALSE(out.hasOverlay());
    // The second picture changes nothing.
    filter.process(in);
    EXPECT_EQ(ar.count(), 1);
    EXPECT_EQ(width.count(), 1);
}

TEST(ResizeFilter, NearestNeighbourTakesTheInputPixelAtEachSamplePosition)
{
    ResizeFilter filter;
    filter.algoParam()->setValue(0);
    filter.sizeParam()->setWidth(960);
    filter.sizeParam()->setHeight(540);
    const PictureData out = filter.process(patternPicture(1920, 1080));
    ASSERT_EQ(out.frame->width, 960);
    ASSERT_EQ(out.frame->height, 540);
    // The output sample aspect ratio is 1:1.
    EXPECT_EQ(out.frame->sample_aspect_ratio.num, 1);
    EXPECT_EQ(out.frame->sample_aspect_ratio.den, 1);
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x)
            ASSERT_EQ(pixelAt(out.frame.get(), x, y), patternPixel(2 * x, 2 * y)) << x << "," << y;
}

TEST(ResizeFilter, OverlayIsScaledAlikeAndHeldResultsStayAsTheyWere)
{
    ResizeFilter filter;
    filter.sizeParam()->setWidth(100);
    filter.sizeParam()->setHeight(50);
    PictureData in = patternPicture(400, 200);
    in.ensureOverlay();
    in.overlay.fill(0xff112233u);
    const PictureData first = filter.process(in);
    ASSERT_TRUE(first.hasOverlay());
    EXPECT_EQ(first.overlay.size(), QSize(100, 50));
    // The overlay is uniform, so any pixel inside it keeps the colour after scaling.
    EXPECT_EQ(first.overlay.pixel(50, 25), 0xff112233u);
    const uint64_t frame = frameDigest(first.frame.get());
    const uint64_t overlay = imageDigest(first.overlay);

    in.overlay.fill(0xff445566u);
    filter.algoParam()->setValue(0);
    const PictureData second = filter.process(patternPicture(400, 200, 8));
    const PictureData third = filter.process(in);
    // Later runs never rewrite the buffers of a held result.
    EXPECT_EQ(frameDigest(first.frame.get()), frame);
    EXPECT_EQ(imageDigest(first.overlay), overlay);
    EXPECT_NE(first.frame->data[0], third.frame->data[0]);
    // The third result's overlay takes the new incoming colour.
    EXPECT_EQ(third.overlay.pixel(0, 0), 0xff445566u);
    // Without an incoming overlay the result has none, even after pictures that had one.
    EXPECT_FALSE(second.hasOverlay());
}

TEST(ResizeFilter, KeptTargetScalesOtherSizesAndAZeroSideIsFilledInAgain)
{
    ResizeFilter filter;
    filter.process(patternPicture(640, 360));
    // The kept 640 × 360 target scales the 320 × 240 picture up to it.
    const PictureData other = filter.process(patternPicture(320, 240));
    EXPECT_EQ(other.frame->width, 640);
    EXPECT_EQ(other.frame->height, 360);
    EXPECT_DOUBLE_EQ(filter.sizeParam()->ar(), 0.5625);

    filter.sizeParam()->setWidth(0);
    const PictureData restored = filter.process(patternPicture(320, 240));
    // Only the zero side is refilled from the picture (width 320); the height stays 360.
    EXPECT_EQ(filter.sizeParam()->width(), 320);
    EXPECT_EQ(filter.sizeParam()->height(), 360);
    // The aspect ratio is not recomputed from 320 × 360, which would give 1.125.
    EXPECT_DOUBLE_EQ(filter.sizeParam()->ar(), 0.5625);
    EXPECT_EQ(restored.frame->width, 320);
}

TEST(ResizeFilter, BadTargetsFallBackOrAreCapped)
{
    struct Case {
        const char* what;
        int width;
        int height;
        QSize expected;
        bool warns;
    };
    // Negative sizes fall back to the input size silently; each side above 16384 is capped with a
    // warning, and exactly 16384 passes.
    for (const Case& c : {Case{"negative", -5, -100, QSize(64, 32), false},
                          Case{"huge", 100000, 100000, QSize(16384, 16384), true},
                          Case{"one side huge", 16385, 10, QSize(16384, 10), true},
                          Case{"at the cap", 16384, 1, QSize(16384, 1), false}}) {
        SCOPED_TRACE(c.what);
        ResizeFilter filter;
        filter.sizeParam()->setWidth(c.width);
        filter.sizeParam()->setHeight(c.height);
        LogCapture log;
        const PictureData out = filter.process(patternPicture(64, 32));
        EXPECT_EQ(QSize(out.frame->width, out.frame->height), c.expected);
        // The parameter itself is rewritten to the size that was actually used.
        EXPECT_EQ(QSize(filter.sizeParam()->width(), filter.sizeParam()->height()), c.expected);
        EXPECT_EQ(log.containsSubstring(QtWarningMsg, QStringLiteral("resize target capped")), c.warns);
    }
}

TEST(ResizeFilter, UnknownInterpolationIsBilinear)
{
    struct Case {
        int algo;
        int used;
    };
    // Any value that is not an offered option, including the unlisted 3, maps to linear.
    for (const Case& c : {Case{0, cv::INTER_NEAREST}, Case{1, cv::INTER_LINEAR}, Case{2, cv::INTER_CUBIC},
                          Case{4, cv::INTER_LANCZOS4}, Case{3, cv::INTER_LINEAR}, Case{7, cv::INTER_LINEAR},
                          Case{-1, cv::INTER_LINEAR}, Case{99, cv::INTER_LINEAR}})
        EXPECT_EQ(ResizeFilter::interpolationFor(c.algo), c.used) << c.algo;
    ResizeFilter filter;
    filter.algoParam()->setValue(99);
    filter.sizeParam()->setWidth(32);
    filter.sizeParam()->setHeight(16);
    // An unknown option still processes, so the filter falls back to bilinear.
    EXPECT_EQ(filter.process(patternPicture(64, 32)).frame->width, 32);
}

TEST(ResizeFilterSizeParam, ResetEmitsAllFourInOrderWithoutComparing)
{
    ResizeFilterSizeParam p(u"Dimensions");
    QStringList order;
    QObject::connect(&p, &ResizeFilterSizeParam::arLockedChanged, [&] { order << "arLocked"; });
    QObject::connect(&p, &ResizeFilterSizeParam::arChanged, [&] { order << "ar"; });
    QObject::connect(&p, &ResizeFilterSizeParam::widthChanged, [&] { order << "width"; });
    QObject::connect(&p, &ResizeFilterSizeParam::heightChanged, [&] { order << "height"; });
    QSignalSpy updated(&p, &FilterParameter::updated);
    p.reset();
    // Reset emits all four signals, unconditionally, in this order, plus four updated signals.
    EXPECT_EQ(order, (QStringList{"arLocked", "ar", "width", "height"}));
    EXPECT_EQ(updated.count(), 4);
    order.clear();
    p.setWidth(10);
    // Repeating a value emits nothing.
    p.setWidth(10);
    p.setAr(0);
    p.setAr(std::numeric_limits<double>::quiet_NaN());
    // A second NaN counts as unchanged even though NaN never compares equal with ==.
    p.setAr(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(order, (QStringList{"width", "ar", "ar"}));
    const QMetaObject* meta = p.metaObject();
    QStringList signalOrder;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            signalOrder << QString::fromLatin1(meta->method(i).name());
    // The declaration order of the signals differs from the order in which reset emits them.
    EXPECT_EQ(signalOrder, (QStringList{"arLockedChanged", "heightChanged", "widthChanged", "arChanged"}));
}

TEST(ResizeFilterSizeParam, JsonNeedsAllFourKeys)
{
    ResizeFilter filter;
    filter.sizeParam()->setAr(0.75);
    filter.sizeParam()->setArLocked(false);
    filter.sizeParam()->setWidth(800);
    filter.sizeParam()->setHeight(600);
    filter.algoParam()->setValue(4);
    const QJsonObject json = filter.paramsToJson();
    const QJsonObject size = json.value(QStringLiteral("size")).toObject();
    EXPECT_EQ(size.value(QStringLiteral("name")).toString(), QStringLiteral("Dimensions"));
    EXPECT_EQ(size.value(QStringLiteral("ar")).toDouble(), 0.75);
    EXPECT_EQ(size.value(QStringLiteral("arLocked")).toBool(true), false);
    EXPECT_EQ(size.value(QStringLiteral("width")).toInt(), 800);
    EXPECT_EQ(size.value(QStringLiteral("height")).toInt(), 600);
    EXPECT_EQ(json.value(QStringLiteral("algo")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Interpolation"));

    ResizeFilter restored;
    ASSERT_TRUE(restored.paramsFromJson(json));
    // Writing the restored filter gives back the same JSON.
    EXPECT_EQ(restored.paramsToJson(), json);

    // Without "arLocked": false, and nothing of the size changes.
    ResizeFilter partial;
    QJsonObject broken = json;
    QJsonObject brokenSize = size;
    brokenSize.remove(QStringLiteral("arLocked"));
    broken.insert(QStringLiteral("size"), brokenSize);
    // The size needs all four keys; without "arLocked" reading fails.
    EXPECT_FALSE(partial.paramsFromJson(broken));
    EXPECT_EQ(partial.algoParam()->value(), 4); // read before the failing key
    // None of the size's fields was applied, so width and ratio keep their zero defaults.
    EXPECT_EQ(partial.sizeParam()->width(), 0);
    EXPECT_EQ(partial.sizeParam()->ar(), 0.0);

    // A height that is not a whole number reads as 0: the next picture fills it in.
    ResizeFilter half;
    brokenSize = size;
    // 540.5 is not a whole number and is read as 0.
    brokenSize.insert(QStringLiteral("height"), 540.5);
    broken.insert(QStringLiteral("size"), brokenSize);
    ASSERT_TRUE(half.paramsFromJson(broken));
    EXPECT_EQ(half.sizeParam()->height(), 0);
    half.process(patternPicture(64, 32));
    // The next picture fills the zero height from its own 32, while the read width of 800 is kept.
    EXPECT_EQ(half.sizeParam()->height(), 32);
    EXPECT_EQ(half.sizeParam()->width(), 800);
}

} // namespace
