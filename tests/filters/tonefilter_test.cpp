/*
 * Checks how the tone filter maps the bytes of BGRA pictures. Brightness and contrast scale each
 * byte, a gamma curve follows, and the two are composed into one 256-entry table. The helpers
 * build BGRA pictures and read back only the visible bytes of each row, so processing a picture
 * whose bytes run 0..255 in order returns the table itself. The tests cover defaults, exact table
 * values, the composed table against the image library's two-pass result, unusable parameter
 * values, what the output keeps from the input, JSON loading, and gamma edits made while another
 * thread processes.
 */
#include "filters/filterparameterfloatrange.h"
#include "filters/tonefilter.h"
#include "framesupport.h"
#include "logcapture.h"
#include "testthread.h"

#include <QSignalSpy>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace tonetest {

using filtertest::makeFrame;

// NaN and the infinities are fed to each parameter to show they count as that parameter's default.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The frame number 9, pts 900 and duration 40000 are fixed here so the output test can check they
// are carried over; source and frame point at the same frame.
PictureData bgraPicture(int width, int height, const std::function<uint8_t(int, int)>& bytes)
{
    PictureData p;
    p.frame = makeFrame(width, height, AV_PIX_FMT_BGRA, 3, bytes);
    p.source = p.frame;
    p.frameNumber = 9;
    p.pts = 900;
    p.duration = 40000;
    return p;
}

// 64 x 1 pixels holding the bytes 0..255 in order: the output is the filter's table.
PictureData ramp()
{
    return bgraPicture(64, 1, [](int x, int) { return uint8_t(x); });
}

// Copies the 4·width visible bytes of each row and skips any padding beyond them in linesize, so
// pictures with padded rows compare byte by byte.
std::vector<uint8_t> bytesOf(const AVFrame* f)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < f->height; ++y)
        out.insert(out.end(), f->data[0] + y * f->linesize[0], f->data[0] + y * f->linesize[0] + 4 * f->width);
    return out;
}

// Processes a fresh ramp, so byte i of the result is the filter's current table entry for i.
std::vector<uint8_t> tableOf(ToneFilter& filter)
{
    return bytesOf(filter.process(ramp()).frame.get());
}

// The table that leaves every byte unchanged.
std::vector<uint8_t> identity()
{
    std::vector<uint8_t> out(256);
    for (int i = 0; i < 256; ++i)
        out[size_t(i)] = uint8_t(i);
    return out;
}

TEST(ToneFilter, FreshFilterLeavesThePictureAsItIs)
{
    ToneFilter filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Tone"));
    EXPECT_EQ(filter.id(), ImageFilter::TONE);
    EXPECT_EQ(filter.supportedPixelFormats(), QList<int>{AV_PIX_FMT_BGRA});
    const QList<FilterParameter*> params = filter.parameters();
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[0], filter.brightnessParam());
    EXPECT_EQ(params[1], filter.contrastParam());
    EXPECT_EQ(params[2], filter.gammaParam());
    struct Expect {
        FilterParameterFloatRange* p;
        const char* name;
        float value, min, max, step;
        int logScale;
    };
    // Gamma alone has logScale set, and its step of 0.01 is finer than the 0.1 of the other two.
    for (const Expect& e : {Expect{filter.brightnessParam(), "Brightness", 0.0f, -100.0f, 100.0f, 0.1f, 0},
                            Expect{filter.contrastParam(), "Contrast", 1.0f, 0.0f, 3.0f, 0.1f, 0},
                            Expect{filter.gammaParam(), "Gamma", 1.0f, 0.1f, 3.0f, 0.01f, 1}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.p->name(), QString::fromLatin1(e.name));
        EXPECT_EQ(e.p->value(), e.value);
        EXPECT_EQ(e.p->min, e.min);
        EXPECT_EQ(e.p->max, e.max);
        EXPECT_EQ(e.p->step, e.step);
        EXPECT_EQ(e.p->logScale, e.logScale);
    }
    const QJsonObject json = filter.paramsToJson();
    EXPECT_EQ(json.keys(), (QStringList{"brightness", "contrast", "gamma"}));
    EXPECT_EQ(json.value(QStringLiteral("gamma")).toObject().value(QStringLiteral("value")).toDouble(), 1.0);
    // Brightness 0, contrast 1 and gamma 1 map every byte to itself.
    EXPECT_EQ(tableOf(filter), identity());
}

TEST(ToneFilter, GammaCurveByteTable)
{
    struct Row {
        float gamma;
        uint8_t in;
        uint8_t out;
    };
    // The rows agree with 255·(in/255)^gamma rounded to the nearest byte: gamma 2 on 64 gives
    // 64²/255 = 16.06, so 16; gamma 0.5 on 128 gives √(128·255) = 180.7, so 181.
    const Row rows[] = {
        {0.5f, 1, 16}, {0.5f, 64, 128}, {0.5f, 128, 181}, {2.0f, 64, 16},
        {2.0f, 128, 64}, {0.1f, 1, 147}, {1.0f, 77, 77},   {3.0f, 128, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "gamma " << row.gamma << " byte " << int(row.in));
        ToneFilter filter;
        filter.gammaParam()->setValue(row.gamma);
        const std::vector<uint8_t> table = tableOf(filter);
        EXPECT_EQ(table[row.in], row.out);
    }
    // For every gamma listed, 0 and 255 are fixed points of the curve.
    for (float gamma : {0.1f, 0.37f, 0.5f, 1.0f, 2.0f, 2.99f, 3.0f}) {
        SCOPED_TRACE(gamma);
        ToneFilter filter;
        filter.gammaParam()->setValue(gamma);
        const std::vector<uint8_t> table = tableOf(filter);
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[255], 255);
    }
}

TEST(ToneFilter, BrightnessAndContrastScaleEveryByteAlphaIncluded)
{
    struct Row {
        float brightness, contrast;
        uint8_t in, out;
    };
    // Each row matches in·contrast + brightness saturated to 0..255: −100 on 255 gives 155, 3·85 =
    // 255 and 3·84 = 252. A value exactly halfway between two bytes goes to the even one: 0.5·5 =
    // 2.5 gives 2, 0.5·7 = 3.5 gives 4, and 0.5·3 + 10 = 11.5 gives 12.
    const Row rows[] = {
        {-100.0f, 1.0f, 255, 155}, {-100.0f, 1.0f, 100, 0},  {-100.0f, 1.0f, 0, 0},   {100.0f, 1.0f, 155, 255},
        {0.0f, 3.0f, 85, 255},      {0.0f, 3.0f, 84, 252},    {0.0f, 3.0f, 255, 255},  {0.0f, 0.0f, 200, 0},
        {10.0f, 0.5f, 3, 12},       {0.0f, 0.5f, 5, 2},       {0.0f, 0.5f, 7, 4},      {0.4f, 1.0f, 9, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "b " << row.brightness << " c " << row.contrast << " byte " << int(row.in));
        ToneFilter filter;
        filter.brightnessParam()->setValue(row.brightness);
        filter.contrastParam()->setValue(row.contrast);
        // Every channel of a uniform picture, the opaque alpha too.
        const PictureData out = filter.process(bgraPicture(3, 2, [&](int, int) { return row.in; }));
        // ASSERT stops the row at the first wrong byte instead of reporting all 24 bytes of the
        // 3x2 picture.
        for (uint8_t byte : bytesOf(out.frame.get()))
            ASSERT_EQ(byte, row.out);
    }
}

TEST(ToneFilter, OneComposedTableGivesTheBytesOfScalingThenTheCurve)
{
    // The two passes as the image library makes them, over all 256 values and over a wide
    // picture whose rows do not fill whole vectors.
    cv::Mat wide(3, 1921 * 4, CV_8UC1);
    // Random bytes are enough because both passes see the same input.
    cv::randu(wide, 0, 256);
    cv::Mat all(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        all.at<uint8_t>(i) = uint8_t(i);
    for (float gamma : {0.1f, 0.5f, 1.0f, 1.7f, 3.0f}) {
        const ToneFilter::Table curve = ToneFilter::gammaCurve(gamma);
        // Wraps the curve without copying it; the const_cast only satisfies the Mat constructor,
        // and LUT reads the table without writing it.
        const cv::Mat curveView(1, 256, CV_8UC1, const_cast<uint8_t*>(curve.data()));
        for (float c : {0.0f, 0.1f, 0.3f, 0.7f, 1.0f, 1.2f, 1.3f, 2.5f, 3.0f}) {
            for (float b : {-100.0f, -33.3f, -0.5f, 0.0f, 0.5f, 10.0f, 12.7f, 99.9f}) {
                SCOPED_TRACE(testing::Message() << "g " << gamma << " c " << c << " b " << b);
                ToneFilter::Table composed = ToneFilter::composedTable(curve, b, c);
                const cv::Mat composedView(1, 256, CV_8UC1, composed.data());
                for (const cv::Mat& source : {all, wide}) {
                    cv::Mat scaled, twoPass, onePass;
                    // The reference: convertTo computes source·c + b with saturation, then LUT
                    // maps the result through the gamma curve.
                    source.convertTo(scaled, CV_8U, c, b);
                    cv::LUT(scaled, curveView, twoPass);
                    cv::LUT(source, composedView, onePass);
                    // An infinity norm of 0 means no byte differs between the two-pass and
                    // one-pass results.
                    ASSERT_EQ(cv::norm(twoPass, onePass, cv::NORM_INF), 0.0);
                }
            }
        }
    }
}

TEST(ToneFilter, SameGammaAgainChangesNothing)
{
    ToneFilter filter;
    filter.gammaParam()->setValue(0.5f);
    const std::vector<uint8_t> half = tableOf(filter);
    // The spy is attached after the first setValue, so only the later calls are counted.
    QSignalSpy changes(filter.gammaParam(), &FilterParameterFloatRange::valueChanged);
    // Setting the value already held emits no valueChanged and leaves the table as it was.
    filter.gammaParam()->setValue(0.5f);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(tableOf(filter), half);
    filter.gammaParam()->setValue(2.0f);
    EXPECT_EQ(changes.count(), 1);
    // The new gamma 2 reaches the table: 64 maps to 16, as in the byte table test.
    EXPECT_EQ(tableOf(filter)[64], 16);
}

TEST(ToneFilter, UnusableValuesCountAsTheirDefaults)
{
    // Each row on a 1x1, an odd-sized and a padded picture: no exception, no undefined
    // conversion (the sanitizer build checks), and the bytes that row promises.
    struct Row {
        float brightness, contrast, gamma;
        float asBrightness, asContrast, asGamma;
    };
    // The largest float stands for a value far outside every range; the rows show brightness is
    // then treated as ±1e9, contrast as ±1e6 and gamma as 1e6.
    const float big = std::numeric_limits<float>::max();
    // NaN and either infinity in any parameter count as its default, while gamma 0, −2 and 1e-30
    // are used as given.
    const Row rows[] = {
        {kNaN, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},   {kInf, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
        {-kInf, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},  {0.0f, kNaN, 1.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, kInf, 1.0f, 0.0f, 1.0f, 1.0f},   {0.0f, -kInf, 1.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, kNaN, 0.0f, 1.0f, 1.0f},   {0.0f, 1.0f, kInf, 0.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, -kInf, 0.0f, 1.0f, 1.0f},  {kNaN, kNaN, kNaN, 0.0f, 1.0f, 1.0f},
        {big, 1.0f, 1.0f, 1e9f, 1.0f, 1.0f},    {-big, 1.0f, 1.0f, -1e9f, 1.0f, 1.0f},
        {0.0f, big, 1.0f, 0.0f, 1e6f, 1.0f},    {0.0f, -big, 1.0f, 0.0f, -1e6f, 1.0f},
        {-1e30f, big, 1.0f, -1e9f, 1e6f, 1.0f}, {0.0f, 1.0f, big, 0.0f, 1.0f, 1e6f},
        {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},   {0.0f, 1.0f, -2.0f, 0.0f, 1.0f, -2.0f},
        {0.0f, 1.0f, 1e-30f, 0.0f, 1.0f, 1e-30f},
    };
    const auto pattern = [](int x, int y) { return uint8_t((x * 13 + y * 101) % 256); };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "b " << row.brightness << " c " << row.contrast << " g " << row.gamma);
        ToneFilter filter;
        filter.brightnessParam()->setValue(row.brightness);
        filter.contrastParam()->setValue(row.contrast);
        filter.gammaParam()->setValue(row.gamma);
        // The reference holds the values each row says the filter should act on, so both must
        // produce the same bytes.
        ToneFilter reference;
        reference.brightnessParam()->setValue(row.asBrightness);
        reference.contrastParam()->setValue(row.asContrast);
        reference.gammaParam()->setValue(row.asGamma);
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {33, 17}, {64, 1}}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            PictureData out;
            ASSERT_NO_THROW(out = filter.process(bgraPicture(w, h, pattern)));
            EXPECT_EQ(bytesOf(out.frame.get()), bytesOf(reference.process(bgraPicture(w, h, pattern)).frame.get()));
        }
    }
    // Gamma 0 or below sends everything to white; a tiny gamma everything but 0.
    ToneFilter zero;
    zero.gammaParam()->setValue(0.0f);
    // Gamma 0 maps even byte 0 to 255, unlike the gammas in range, which keep 0 fixed.
    EXPECT_EQ(tableOf(zero), std::vector<uint8_t>(256, 255));
    ToneFilter tiny;
    tiny.gammaParam()->setValue(1e-30f);
    const std::vector<uint8_t> tinyTable = tableOf(tiny);
    EXPECT_EQ(tinyTable[0], 0);
    EXPECT_EQ(tinyTable[1], 255);
}

TEST(ToneFilter, ResultKeepsTheFrameInfoAndOverlayAndTheInputStays)
{
    ToneFilter filter;
    filter.brightnessParam()->setValue(20.0f);
    // Bytes are x + 40·y, so the first byte is 0, and brightness 20 turns it into 20.
    PictureData in = bgraPicture(5, 5, [](int x, int y) { return uint8_t(x + 40 * y); });
    // An overlay is created so the test can check that the output shares it.
    in.ensureOverlay();
    const std::vector<uint8_t> before = bytesOf(in.frame.get());
    const PictureData out = filter.process(in);
    // The input's bytes are unchanged, so the result is written to a separate frame.
    EXPECT_EQ(bytesOf(in.frame.get()), before);
    EXPECT_EQ(out.frameNumber, 9);
    EXPECT_EQ(out.pts, 900);
    EXPECT_EQ(out.duration, 40000);
    // The same bits pointer shows the overlay is shared with the input, not copied.
    EXPECT_EQ(out.overlay.constBits(), in.overlay.constBits());
    // source keeps pointing at the input picture's pixel data, not at the result.
    EXPECT_EQ(out.source.get()->data[0], in.frame->data[0]);
    EXPECT_EQ(out.frame->data[0][0], 20);
    // Pictures of another size in turn.
    EXPECT_EQ(filter.process(bgraPicture(7, 2, [](int, int) { return uint8_t(1); })).frame->width, 7);
    EXPECT_EQ(filter.process(bgraPicture(5, 5, [](int, int) { return uint8_t(1); })).frame->data[0][0], 21);
}

TEST(ToneFilter, ParamsFromJsonStopsAtTheFirstMissingKey)
{
    ToneFilter filter;
    // Starts from the filter's own JSON, then sets brightness to −12.5 and removes contrast.
    QJsonObject params = filter.paramsToJson();
    QJsonObject brightness = params.value(QStringLiteral("brightness")).toObject();
    brightness.insert(QStringLiteral("value"), -12.5);
    params.insert(QStringLiteral("brightness"), brightness);
    params.remove(QStringLiteral("contrast"));
    LogCapture log;
    // Reading stops at the missing contrast and returns false, but the brightness read before it
    // is kept.
    EXPECT_FALSE(filter.paramsFromJson(params));
    EXPECT_EQ(filter.brightnessParam()->value(), -12.5f);
    // Exactly one warning is logged, naming the missing key.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("json parser \"contrast\" is not an object")));

    const QJsonObject full = ToneFilter().paramsToJson();
    // A complete default document succeeds and puts brightness back to 0.
    EXPECT_TRUE(filter.paramsFromJson(full));
    EXPECT_EQ(filter.brightnessParam()->value(), 0.0f);
}

TEST(ToneFilter, TablesHandedToTheProcessingThreadAreWhole)
{
    // The display thread processes while the GUI thread edits gamma: every picture is mapped
    // through exactly one of the curves written, never a mix.
    ToneFilter filter;
    // The five gammas the editing loop cycles through; curves holds the table each one gives, so
    // an output outside the set mixes two tables.
    const std::vector<float> gammas = {0.25f, 0.5f, 1.0f, 2.0f, 3.0f};
    std::set<std::vector<uint8_t>> curves;
    for (float g : gammas) {
        const ToneFilter::Table t = ToneFilter::gammaCurve(g);
        curves.insert(std::vector<uint8_t>(t.begin(), t.end()));
    }
    std::atomic<bool> done{false};
    std::atomic<int> pictures{0};
    std::atomic<int> torn{0};
    // The inputs are made here: the frame helper reports through the test framework.
    std::vector<PictureData> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(ramp());
    TestThread display([&] {
        // Keeps processing until the editing loop is done, and for at least 50 pictures in any
        // case.
        for (int i = 0; !done.load() || i < 50; ++i) {
            const PictureData out = filter.process(inputs[size_t(i) % inputs.size()]);
            // An output that matches none of the curves counts as torn.
            if (!curves.count(bytesOf(out.frame.get())))
                torn.fetch_add(1);
            pictures.fetch_add(1);
        }
    });
    // At least 2000 edits, and more until the display thread has processed 50 pictures, so edits
    // and processing overlap.
    for (int i = 0; i < 2000 || pictures.load() < 50; ++i)
        filter.gammaParam()->setValue(gammas[size_t(i) % gammas.size()]);
    done.store(true);
    ASSERT_TRUE(display.join(30000));
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(pictures.load(), 50);
}

TEST(ToneFilter, PicturesOfAnotherFormatAreRefused)
{
    ToneFilter filter;
    PictureData planar;
    planar.frame = makeFrame(8, 4, AV_PIX_FMT_YUV420P);
    // A planar YUV frame and a picture with no frame both make process throw instead of returning.
    EXPECT_THROW(filter.process(planar), std::runtime_error);
    EXPECT_THROW(filter.process(PictureData()), std::runtime_error);
}

} // namespace tonetest
