/*
 * Exercises both of SharpenFilter's methods on yuv420p pictures: the cas filter run through a
 * FilterGraph, and an unsharp mask on luma that is checked against OpenCV's GaussianBlur and
 * addWeighted. Helpers build patterned or flat pictures, copy planes out without padding, and
 * count graph builds from captured debug log lines, which is how the tests see a rebuild. bareCas
 * builds a separate graph that serves as the byte-exact reference. The tests cover the parameters
 * and their JSON, the rebuild rules, clamping of out-of-range and not-a-number values, the failure
 * paths, and that inputs and earlier results keep their pixels.
 */
#include "filters/filtergraph.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/sharpenfilter.h"
#include "framesupport.h"
#include "logcapture.h"

#include <QMetaEnum>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sharpentest {

using filtertest::makeFrame;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A yuv420p picture with detail in the luma and in both chroma planes, up to their last
// column and row.
PictureData yuvPicture(int width, int height, AVRational timeBase = {1, 25})
{
    // Luma alternates in stripes between 200 and a value from 40 to 89 taken from x*y, giving both
    // methods edges to work on. The timeBase argument sets the time base that the cas graph's
    // source is described with.
    PictureData p;
    p.frame = makeFrame(width, height, AV_PIX_FMT_YUV420P, 4,
                        [](int x, int y) { return uint8_t(((x / 3 + y / 2) % 2) ? 200 : 40 + (x * y) % 50); },
                        timeBase);
    AVFrame* f = p.frame.get();
    // Chroma planes are half size rounded up, so a 33-wide picture has 17 chroma columns, and the
    // loop writes that last column as well.
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < (height + 1) / 2; ++y)
            for (int x = 0; x < (width + 1) / 2; ++x)
                f->data[plane][y * f->linesize[plane] + x] = uint8_t(plane * 60 + x * 5 + y * 3);
    // source points at the same frame so tests can check that a result's source is still the input
    // frame. The frame number, pts and duration are marker values that every result must carry
    // over.
    p.source = p.frame;
    p.frameNumber = 21;
    p.pts = 2100;
    p.duration = 33367;
    return p;
}

PictureData greyPicture(int width, int height, uint8_t grey)
{
    PictureData p;
    // A flat picture whose callback returns grey at every position, used where a blur has nothing
    // to change.
    p.frame = makeFrame(width, height, AV_PIX_FMT_YUV420P, 0, [=](int, int) { return grey; });
    return p;
}

// One plane without its padding.
cv::Mat planeOf(const AVFrame* f, int plane)
{
    // Chroma width and height round up to match the half-size planes of yuv420p.
    const int w = plane == 0 ? f->width : (f->width + 1) / 2;
    const int h = plane == 0 ? f->height : (f->height + 1) / 2;
    // The Mat wraps the plane with linesize as its step, so padding is skipped. It is cloned so
    // that comparisons still hold after the frame's buffer is reused or freed.
    return cv::Mat(h, w, CV_8UC1, f->data[plane], size_t(f->linesize[plane])).clone();
}

bool samePlane(const cv::Mat& a, const cv::Mat& b)
{
    // Size is compared first because cv::norm needs equal sizes; an infinity norm of zero means
    // every byte matches.
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// The values reach setValue unchanged, which lets tests pass out-of-range, infinite or NaN values
// straight to the filter.
std::unique_ptr<SharpenFilter> maskFilter(float size, float strength)
{
    auto filter = std::make_unique<SharpenFilter>();
    filter->filterTypeParam()->setValue(SharpenFilter::Mask);
    filter->maskSizeParam()->setValue(size);
    filter->maskStrengthParam()->setValue(strength);
    return filter;
}

// The cas graph on its own, for the bytes the filter must give.
AVFramePtr bareCas(const AVFramePtr& frame, double strength)
{
    // An independent graph with only the strength option, prepared for the given frame. Its output
    // is the byte-exact reference for the filter's cas path. A failed build is recorded as a test
    // failure, and filter is still called.
    FilterGraph graph("cas");
    graph.setOption(QStringLiteral("strength"), strength);
    graph.prepare(frame);
    EXPECT_TRUE(graph.build());
    return graph.filter(frame);
}

QString casBuild(int w, int h)
{
    // The debug line a build logs for a 1/25 yuv420p picture of w × h; pix_fmt=0 is the enum value
    // of AV_PIX_FMT_YUV420P.
    return QStringLiteral("AVFilter \"cas\" srcArgs video_size=%1x%2:pix_fmt=0:time_base=1/25:pixel_aspect=1/1").arg(w).arg(h);
}

int builds(const LogCapture& log)
{
    // Counts cas builds of any size by matching the shared prefix of that debug line.
    int n = 0;
    for (const auto& [type, text] : log.messages())
        n += type == QtDebugMsg && text.startsWith(QStringLiteral("AVFilter \"cas\" srcArgs")) ? 1 : 0;
    return n;
}

// A default filter uses CAS, which is option value 1 and listed first, at strength 0. Its output
// equals the standalone graph's on all three planes. QJsonObject::keys returns the keys sorted,
// which fixes the order of the key list compared below.
TEST(SharpenFilter, FreshFilterSharpensByCasAtStrengthZero)
{
    SharpenFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Sharpen"));
    EXPECT_EQ(filter.id(), ImageFilter::SHARPEN);
    EXPECT_EQ(filter.stage(), ImageFilter::FILTERING);
    EXPECT_EQ(filter.supportedPixelFormats(), QList<int>{AV_PIX_FMT_YUV420P});
    const QMetaEnum types = QMetaEnum::fromType<SharpenFilter::FilterType>();
    EXPECT_EQ(types.keyToValue("Mask"), 0);
    EXPECT_EQ(types.keyToValue("CAS"), 1);

    const QList<FilterParameter*> params = filter.parameters();
    ASSERT_EQ(params.size(), 4);
    EXPECT_EQ(params[0], filter.filterTypeParam());
    EXPECT_EQ(params[1], filter.maskSizeParam());
    EXPECT_EQ(params[2], filter.maskStrengthParam());
    EXPECT_EQ(params[3], filter.casStrengthParam());
    EXPECT_EQ(filter.filterTypeParam()->name(), QStringLiteral("Method"));
    ASSERT_EQ(filter.filterTypeParam()->options().size(), 2);
    // The options list CAS first even though its enum value is 1, so an option's index and its
    // value differ.
    EXPECT_EQ(filter.filterTypeParam()->options()[0].value, 1);
    EXPECT_EQ(filter.filterTypeParam()->options()[0].label, QStringLiteral("CAS"));
    EXPECT_EQ(filter.filterTypeParam()->options()[1].value, 0);
    EXPECT_EQ(filter.filterTypeParam()->options()[1].label, QStringLiteral("Unsharp Mask"));
    struct Range {
        FilterParameterFloatRange* p;
        const char* name;
        float value, min, max, step;
    };
    for (const Range& r : {Range{filter.maskSizeParam(), "Size", 5.0f, 1.0f, 15.0f, 0.1f},
                           Range{filter.maskStrengthParam(), "Strength", 0.5f, 0.0f, 2.0f, 0.1f},
                           Range{filter.casStrengthParam(), "Strength", 0.0f, 0.0f, 1.0f, 0.01f}}) {
        EXPECT_EQ(r.p->name(), QString::fromLatin1(r.name));
        EXPECT_EQ(r.p->value(), r.value);
        EXPECT_EQ(r.p->min, r.min);
        EXPECT_EQ(r.p->max, r.max);
        EXPECT_EQ(r.p->step, r.step);
    }

    const QJsonObject json = filter.paramsToJson();
    EXPECT_EQ(json.keys(), (QStringList{"casStrength", "filterType", "maskSize", "maskStrength"}));
    const auto value = [&](const char* key) {
        return json.value(QLatin1StringView(key)).toObject().value(QStringLiteral("value")).toDouble();
    };
    EXPECT_EQ(value("filterType"), 1.0);
    EXPECT_EQ(value("maskSize"), 5.0);
    EXPECT_EQ(value("maskStrength"), 0.5);
    EXPECT_EQ(value("casStrength"), 0.0);

    LogCapture log;
    const PictureData in = yuvPicture(32, 16);
    const PictureData out = filter.process(in);
    // One build line with the picture's size and one option line show that the default graph is
    // made exactly once.
    EXPECT_EQ(log.count(QtDebugMsg, casBuild(32, 16)), 1);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("filter args  strength=0")), 1);
    ASSERT_TRUE(out.frame);
    const AVFramePtr expected = bareCas(in.frame, 0.0);
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_TRUE(samePlane(planeOf(out.frame.get(), plane), planeOf(expected.get(), plane))) << plane;
}

// Two pictures of the same size and strength build once. Setting 0.5f when it is already held
// changes nothing, while 0.51f differs and rebuilds. The reference uses double(0.51f) so that both
// graphs receive the identical strength.
TEST(SharpenFilter, CasGraphIsRebuiltOnlyForANewSizeOrStrength)
{
    SharpenFilter filter;
    LogCapture log;
    filter.process(yuvPicture(32, 16));
    filter.process(yuvPicture(32, 16));
    EXPECT_EQ(builds(log), 1);

    filter.casStrengthParam()->setValue(0.5f);
    filter.process(yuvPicture(32, 16));
    EXPECT_EQ(builds(log), 2);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("filter args  strength=0.5")), 1);
    filter.casStrengthParam()->setValue(0.5f);
    filter.process(yuvPicture(32, 16));
    EXPECT_EQ(builds(log), 2);
    filter.casStrengthParam()->setValue(0.51f);
    const PictureData in = yuvPicture(32, 16);
    const PictureData sharpened = filter.process(in);
    EXPECT_EQ(builds(log), 3);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("filter args  strength=0.51")), 1);
    EXPECT_TRUE(samePlane(planeOf(sharpened.frame.get(), 0), planeOf(bareCas(in.frame, double(0.51f)).get(), 0)));
    log.clear();

    // A new size describes the picture anew: one more build.
    filter.process(yuvPicture(33, 17));
    filter.process(yuvPicture(33, 17));
    // Two pictures at 33 × 17 give a single build, which names the new size.
    EXPECT_EQ(log.count(QtDebugMsg, casBuild(33, 17)), 1);
    EXPECT_EQ(builds(log), 1);
    log.clear();

    // Switching the method and back leaves the graph as it was.
    filter.filterTypeParam()->setValue(SharpenFilter::Mask);
    filter.process(yuvPicture(33, 17));
    filter.filterTypeParam()->setValue(SharpenFilter::CAS);
    filter.process(yuvPicture(33, 17));
    // The Mask pass neither drops nor rebuilds the cas graph, so returning to CAS at the same size
    // and strength builds nothing.
    EXPECT_EQ(builds(log), 0);
}

// Strength is clamped to the graph's 0–1 range before it becomes the option: NaN and -inf give 0,
// 2 and +inf give 1, and 0.25 passes through. Each value, set again before each of three pictures,
// yields one build, one option line and no failure warning.
TEST(SharpenFilter, CasStrengthIsKeptToTheGraphsRange)
{
    struct Row {
        float strength;
        const char* option;
    };
    const Row rows[] = {{kNaN, "strength=0"}, {-1.0f, "strength=0"}, {-kInf, "strength=0"},
                        {2.0f, "strength=1"},  {kInf, "strength=1"},  {0.25f, "strength=0.25"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strength);
        SharpenFilter filter;
        filter.casStrengthParam()->setValue(row.strength);
        LogCapture log;
        for (int i = 0; i < 3; ++i) {
            // A value that is not a number is stored anew every time yet rebuilds nothing.
            filter.casStrengthParam()->setValue(row.strength);
            ASSERT_TRUE(filter.process(yuvPicture(16, 8)).frame);
        }
        EXPECT_EQ(builds(log), 1);
        EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("filter args  %1").arg(QLatin1StringView(row.option))), 1);
        EXPECT_FALSE(log.containsSubstring(QtWarningMsg, QStringLiteral("failed")));
    }
}

// When the build fails, the picture comes back as a fresh copy of every plane with its frame
// number. Each attempt logs the failure once. The next good picture builds straight away, so a
// failed build does not stop later attempts.
TEST(SharpenFilter, FailedCasBuildPassesThePictureAndTriesAgainNextTime)
{
    SharpenFilter filter;
    filter.casStrengthParam()->setValue(0.8f);
    LogCapture log;
    // A negative time base is refused by the graph's source.
    for (int i = 0; i < 2; ++i) {
        const PictureData in = yuvPicture(32, 16, {-1, 25});
        const PictureData out = filter.process(in);
        ASSERT_TRUE(out.frame);
        EXPECT_NE(out.frame->data[0], in.frame->data[0]); // a copy the caller may write
        for (int plane = 0; plane < 3; ++plane)
            EXPECT_TRUE(samePlane(planeOf(out.frame.get(), plane), planeOf(in.frame.get(), plane)));
        EXPECT_EQ(out.frameNumber, 21);
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("failed to build sharpen filter")), i + 1);
    }
    // The graph was never fed unbuilt.
    EXPECT_FALSE(log.containsSubstring(QtWarningMsg, QStringLiteral("not built")));
    log.clear();
    const PictureData good = yuvPicture(32, 16);
    const PictureData out = filter.process(good);
    EXPECT_EQ(log.count(QtDebugMsg, casBuild(32, 16)), 1);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("failed to build sharpen filter")), 0);
    // The retried graph gives the same luma as a reference built at double(0.8f).
    EXPECT_TRUE(samePlane(planeOf(out.frame.get(), 0), planeOf(bareCas(good.frame, double(0.8f)).get(), 0)));
}

// For every size, including odd sizes, 1×1 and 1921×1081, luma must equal OpenCV's result. That is
// a Gaussian blur with sigma equal to size in both directions and a kernel size OpenCV derives
// from sigma, then luma·(1 + s) − blur·s saturated to bytes. At s = 0.5, a sample of 200 with a
// blur of 120 gives 300 − 60 = 240. Chroma must match the input byte for byte.
TEST(SharpenFilter, MaskLumaIsTheLibrarysUnsharpMaskAndChromaIsCopiedWhole)
{
    struct Row {
        int width, height;
        float size, strength;
    };
    const Row rows[] = {
        {32, 16, 5.0f, 0.5f},  {33, 17, 5.0f, 0.5f},   {33, 17, 1.0f, 2.0f},     {33, 17, 2.7f, 1.3f},
        {1921, 1081, 5.0f, 0.5f}, {1921, 1081, 15.0f, 2.0f}, {2, 2, 3.0f, 1.0f}, {1, 1, 5.0f, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " size " << row.size << " strength "
                                        << row.strength);
        auto filter = maskFilter(row.size, row.strength);
        const PictureData in = yuvPicture(row.width, row.height);
        const PictureData out = filter->process(in);
        ASSERT_TRUE(out.frame);
        EXPECT_EQ(out.frame->format, AV_PIX_FMT_YUV420P);
        const cv::Mat luma = planeOf(in.frame.get(), 0);
        cv::Mat blurred, expected;
        cv::GaussianBlur(luma, blurred, cv::Size(0, 0), row.size, row.size);
        cv::addWeighted(luma, 1.0 + row.strength, blurred, -row.strength, 0.0, expected);
        EXPECT_TRUE(samePlane(planeOf(out.frame.get(), 0), expected));
        for (int plane = 1; plane <= 2; ++plane)
            EXPECT_TRUE(samePlane(planeOf(out.frame.get(), plane), planeOf(in.frame.get(), plane))) << plane;
    }
}

TEST(SharpenFilter, MaskKeepsWhatHasNoDetailToSharpen)
{
    // Strength 0 leaves any luma; a uniform picture equals its blur at any strength.
    const PictureData detailed = yuvPicture(33, 17);
    // At strength 0 the weights are 1 and 0, so luma comes back as it was.
    EXPECT_TRUE(samePlane(planeOf(maskFilter(5.0f, 0.0f)->process(detailed).frame.get(), 0),
                          planeOf(detailed.frame.get(), 0)));
    // At grey 117 and strength 2 the blur is also 117, so 3·117 − 2·117 = 117.
    const PictureData grey = greyPicture(40, 20, 117);
    EXPECT_TRUE(samePlane(planeOf(maskFilter(5.0f, 2.0f)->process(grey).frame.get(), 0), planeOf(grey.frame.get(), 0)));
}

// The mask path logs a warning with the size and format the first time it meets a picture size.
// Repeating that size logs nothing, a new size logs once more, and no cas graph is ever built.
TEST(SharpenFilter, MaskLogsANewPictureSizeOnce)
{
    auto filter = maskFilter(5.0f, 0.5f);
    LogCapture log;
    const auto allocations = [&] {
        int n = 0;
        for (const auto& [type, text] : log.messages())
            n += type == QtWarningMsg && text.startsWith(QStringLiteral("allocated picture out")) ? 1 : 0;
        return n;
    };
    filter->process(yuvPicture(32, 16));
    filter->process(yuvPicture(32, 16));
    EXPECT_EQ(allocations(), 1);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("allocated picture out 32 x 16 yuv420p")));
    filter->process(yuvPicture(33, 17));
    filter->process(yuvPicture(33, 17));
    EXPECT_EQ(allocations(), 2);
    EXPECT_EQ(builds(log), 0);
}

// Only type 0 takes the mask path; 1, 2, -1 and 99 all build the cas graph, and only type 0 logs
// an allocation.
TEST(SharpenFilter, EveryTypeButZeroSelectsCas)
{
    for (int type : {0, 1, 2, -1, 99}) {
        SCOPED_TRACE(type);
        SharpenFilter filter;
        filter.filterTypeParam()->setValue(type);
        LogCapture log;
        filter.process(yuvPicture(16, 8));
        EXPECT_EQ(builds(log), type == 0 ? 0 : 1);
        EXPECT_EQ(log.containsSubstring(QtWarningMsg, QStringLiteral("allocated picture out")), type == 0);
    }
}

// Checked for both methods, the mask at its default size 5 and strength 0.5 and cas at strength 1.
// The input's luma is unchanged while the result's differs, and frame number, pts and duration
// carry over. source still points at the input frame's buffer, and the overlay shares the input's
// pixels. A later picture gets a new buffer and leaves the earlier result's pixels as they were.
TEST(SharpenFilter, ResultKeepsTheFrameInfoAndOverlayAndTheInputStays)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        SharpenFilter filter;
        filter.filterTypeParam()->setValue(type);
        filter.casStrengthParam()->setValue(1.0f);
        PictureData in = yuvPicture(32, 16);
        in.ensureOverlay();
        const cv::Mat before = planeOf(in.frame.get(), 0);
        const PictureData a = filter.process(in);
        EXPECT_TRUE(samePlane(planeOf(in.frame.get(), 0), before));
        EXPECT_FALSE(samePlane(planeOf(a.frame.get(), 0), before)); // it did sharpen
        EXPECT_EQ(a.frameNumber, 21);
        EXPECT_EQ(a.pts, 2100);
        EXPECT_EQ(a.duration, 33367);
        EXPECT_EQ(a.source.get()->data[0], in.frame->data[0]);
        EXPECT_EQ(a.overlay.constBits(), in.overlay.constBits());
        // The next picture has pixels of its own.
        const cv::Mat first = planeOf(a.frame.get(), 0);
        const PictureData b = filter.process(greyPicture(32, 16, 3));
        EXPECT_NE(b.frame->data[0], a.frame->data[0]);
        EXPECT_TRUE(samePlane(planeOf(a.frame.get(), 0), first));
    }
}

// paramsFromJson returns false at a bad key and keeps the values it applied before that key.
// filterType is already 0 when maskSize, now a bare number, fails. With casStrength removed,
// filterType 1 is applied before the missing key fails, and the warning calls that key not an
// object as well. A complete set loads and returns true.
TEST(SharpenFilter, ParamsFromJsonReadsInOrderAndNamesTheMissingKey)
{
    SharpenFilter filter;
    QJsonObject params = filter.paramsToJson();
    QJsonObject type = params.value(QStringLiteral("filterType")).toObject();
    type.insert(QStringLiteral("value"), 0);
    params.insert(QStringLiteral("filterType"), type);
    params.insert(QStringLiteral("maskSize"), 3.0);
    LogCapture log;
    EXPECT_FALSE(filter.paramsFromJson(params));
    EXPECT_EQ(filter.filterTypeParam()->value(), 0);
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("json parser \"maskSize\" is not an object")));

    log.clear();
    QJsonObject noCas = SharpenFilter().paramsToJson();
    noCas.remove(QStringLiteral("casStrength"));
    EXPECT_FALSE(filter.paramsFromJson(noCas));
    EXPECT_EQ(filter.filterTypeParam()->value(), 1);
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("json parser \"casStrength\" is not an object")));

    EXPECT_TRUE(filter.paramsFromJson(SharpenFilter().paramsToJson()));
}

TEST(SharpenFilter, UnusableValuesNeitherThrowNorStall)
{
    // Each as the value it stands for, on the smallest, an odd-sized and a padded picture.
    struct Row {
        float size, strength;
        float asSize, asStrength;
    };
    // The largest finite float must act like +inf, as strength 256.
    const float big = std::numeric_limits<float>::max();
    // Each row pairs an unusable value with the value it must act as, checked against a filter
    // given that value directly. Size is held to 1–15, and NaN means the default 5. Strength is
    // held to ±256, wider than its 0–2 parameter range, and NaN means 0.5.
    const Row rows[] = {
        {kNaN, 0.5f, 5.0f, 0.5f},    {kInf, 0.5f, 15.0f, 0.5f},  {-kInf, 0.5f, 1.0f, 0.5f},
        {1e6f, 0.5f, 15.0f, 0.5f},   {0.0f, 0.5f, 1.0f, 0.5f},   {-3.0f, 0.5f, 1.0f, 0.5f},
        {5.0f, kNaN, 5.0f, 0.5f},    {5.0f, kInf, 5.0f, 256.0f}, {5.0f, -kInf, 5.0f, -256.0f},
        {5.0f, big, 5.0f, 256.0f},   {5.0f, -1e30f, 5.0f, -256.0f}, {kNaN, kNaN, 5.0f, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << " strength " << row.strength);
        auto filter = maskFilter(row.size, row.strength);
        auto reference = maskFilter(row.asSize, row.asStrength);
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {33, 17}, {65, 3}}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            PictureData out;
            ASSERT_NO_THROW(out = filter->process(yuvPicture(w, h)));
            const PictureData want = reference->process(yuvPicture(w, h));
            for (int plane = 0; plane < 3; ++plane)
                EXPECT_TRUE(samePlane(planeOf(out.frame.get(), plane), planeOf(want.frame.get(), plane))) << plane;
        }
    }
    // The graph on the smallest pictures.
    SharpenFilter cas;
    // Strength 1 makes the graph do real work on the 1×1, 2×2 and 33×17 pictures.
    cas.casStrengthParam()->setValue(1.0f);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {33, 17}})
        EXPECT_NO_THROW(cas.process(yuvPicture(w, h)));
}

// Both methods throw std::runtime_error for a BGRA picture and for an empty PictureData without a
// frame.
TEST(SharpenFilter, PicturesNotInPlanar420AreRefused)
{
    for (int type : {0, 1}) {
        SharpenFilter filter;
        filter.filterTypeParam()->setValue(type);
        PictureData packed;
        packed.frame = makeFrame(8, 4, AV_PIX_FMT_BGRA);
        EXPECT_THROW(filter.process(packed), std::runtime_error);
        EXPECT_THROW(filter.process(PictureData()), std::runtime_error);
    }
}

} // namespace sharpentest
