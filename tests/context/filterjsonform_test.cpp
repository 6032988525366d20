/*
 * Checks the JSON form of every filter kind's parameters against a hand-written table of what
 * session files store. The fixture registers a filter factory as the global instance, gives it a
 * MainCtx, and opens an indexed H.264 fixture, so the trim filters find a loaded player with
 * enough frames. The tests check that the table has each filter id exactly once, that reading the
 * table and writing it again gives the same text, that a whole filter saved with toJson and read
 * back with fromJson keeps every parameter, and that a params object missing any single key is
 * refused.
 */
#include "context/holvikfilterfactory.h"
#include "context/mainctx.h"
#include "filters/filterparameter.h"
#include "filters/imagefilter.h"
#include "fixtures.h"
#include "player/player.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The "params" object of every filter kind as session files hold it, written out by hand:
// every parameter away from its default and disabled. Stored sessions rely on these keys and
// names, so reading one and writing it again must give it back unchanged.
struct SavedParams
{
    ImageFilter::ImageFilterId id;
    const char* json;
};

// A function-local static, built on the first call and shared by every test.
const std::vector<SavedParams>& savedParams()
{
    // COLOR_CONVERT stores an empty object, so it must have no parameters. The "size" and "model"
    // entries store their own fields instead of "value", and perspectiveEdit stores only a name
    // and a flag.
    static const std::vector<SavedParams> table = {
        {ImageFilter::MOTION_VECTOR, R"json({
            "analysisMode": {"name": "Analysis Mode", "enabled": false, "value": 1},
            "drawMVBlockType": {"name": "Block Type", "enabled": false, "value": false},
            "drawMVPVector": {"name": "P Vectors", "enabled": false, "value": false},
            "drawMVBForwardVector": {"name": "B Fwd Vectors", "enabled": false, "value": false},
            "drawMVBBackwardVector": {"name": "B Bwd Vectors", "enabled": false, "value": false},
            "drawMVBlockId": {"name": "Block ID", "enabled": false, "value": false},
            "drawQuantisationBlock": {"name": "Colors", "enabled": false, "value": false},
            "drawQuantisationValue": {"name": "Values", "enabled": false, "value": false}})json"},
        {ImageFilter::LEVEL, R"json({
            "mode": {"name": "Channel", "enabled": false, "value": 2},
            "black": {"name": "black", "enabled": false, "value": 16},
            "gamma": {"name": "gamma", "enabled": false, "value": 2.5},
            "white": {"name": "white", "enabled": false, "value": 235}})json"},
        {ImageFilter::EXPOSURE, R"json({
            "exposure": {"name": "Exposure", "enabled": false, "value": 1.5},
            "black": {"name": "Black level", "enabled": false, "value": 0.0625}})json"},
        {ImageFilter::SHARPEN, R"json({
            "filterType": {"name": "Method", "enabled": false, "value": 7},
            "maskSize": {"name": "Size", "enabled": false, "value": 7.5},
            "maskStrength": {"name": "Strength", "enabled": false, "value": 1.25},
            "casStrength": {"name": "Strength", "enabled": false, "value": 0.75}})json"},
        {ImageFilter::FLIP, R"json({
            "flipVt": {"name": "Vertical", "enabled": false, "value": true},
            "flipHz": {"name": "Horizontal", "enabled": false, "value": true}})json"},
        {ImageFilter::RESIZE, R"json({
            "algo": {"name": "Interpolation", "enabled": false, "value": 4},
            "size": {"name": "Dimensions", "enabled": false, "ar": 1.5, "arLocked": false, "height": 480,
                     "width": 720}})json"},
        {ImageFilter::THRESHOLD, R"json({
            "threshold": {"name": "Threshold", "enabled": false, "value": 100}})json"},
        {ImageFilter::PERSPECTIVE, R"json({
            "angle": {"name": "Angle", "enabled": false, "value": 12.5},
            "shiftV": {"name": "Shift Vertical", "enabled": false, "value": 0.25},
            "shiftH": {"name": "Shift Horizontal", "enabled": false, "value": -0.5},
            "perspectiveEdit": {"name": "Edit visual guide", "enabled": false}})json"},
        {ImageFilter::ROTATE, R"json({
            "angle": {"name": "Angle", "enabled": false, "value": -45.5}})json"},
        {ImageFilter::CROP, R"json({
            "cropRect": {"name": "Rectangle", "enabled": false, "value": [0.125, 0.25, 0.5, 0.5]}})json"},
        {ImageFilter::DEINTERLACE, R"json({
            "parity": {"name": "Parity", "enabled": false, "value": 2}})json"},
        {ImageFilter::COLOR_CONVERT, R"json({})json"},
        {ImageFilter::ASPECT_RATIO, R"json({
            "method": {"name": "Method", "enabled": false, "value": 9},
            "ratio": {"name": "Ratio", "enabled": false, "value": 9},
            "customRatioW": {"name": "Custom ratio (width)", "enabled": false, "value": 21},
            "customRatioH": {"name": "Custom ratio (height)", "enabled": false, "value": 9},
            "preserve": {"name": "Preserve", "enabled": false, "value": 9},
            "interpolation": {"name": "Interpolation", "enabled": false, "value": 4}})json"},
        {ImageFilter::TONE, R"json({
            "brightness": {"name": "Brightness", "enabled": false, "value": -12.5},
            "contrast": {"name": "Contrast", "enabled": false, "value": 1.5},
            "gamma": {"name": "Gamma", "enabled": false, "value": 0.75}})json"},
        {ImageFilter::TRIM, R"json({
            "first": {"name": "first", "enabled": false, "value": 3},
            "last": {"name": "last", "enabled": false, "value": 7}})json"},
        {ImageFilter::EXPORT_FRAME, R"json({
            "format": {"name": "format", "enabled": false, "value": 1},
            "rangeMode": {"name": "rangeMode", "enabled": false, "value": 2},
            "quality": {"name": "quality", "enabled": false, "value": 50},
            "firstFrame": {"name": "firstFrame", "enabled": false, "value": 10},
            "lastFrame": {"name": "lastFrame", "enabled": false, "value": 20}})json"},
        {ImageFilter::FRAME_INFO, R"json({
            "showFrameNumber": {"name": "Frame Number", "enabled": false, "value": false},
            "showFrameDuration": {"name": "Frame Duration", "enabled": false, "value": false},
            "showPts": {"name": "PTS", "enabled": false, "value": false},
            "showFrameType": {"name": "Frame Type", "enabled": false, "value": false},
            "showFilename": {"name": "File Name", "enabled": false, "value": false},
            "textColor": {"name": "Text Color", "enabled": false, "value": "#80ff0000"},
            "textSize": {"name": "Text Size", "enabled": false, "value": 20},
            "textPosition": {"name": "Text Position", "enabled": false, "value": 2}})json"},
        {ImageFilter::WHEEL_POINT, R"json({
            "model": {"name": "Model", "enabled": false, "metrics": true, "wheelbase": 2.5,
                      "values": [{"Fx": 10, "Fy": 20, "Rx": 30, "Ry": 40, "frame": 5, "time": 200}]},
            "markerSize": {"name": "Marker Size", "enabled": false, "value": 4.5}})json"},
    };
    return table;
}

QJsonObject parse(const char* json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    // A parse error is reported but does not stop the test; the failed document then yields an
    // empty object.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// Compact text with sorted keys: integers and whole doubles compare alike.
std::string text(const QJsonObject& object)
{
    // Comparing strings also makes gtest print both JSON texts when they differ.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A parameter's JSON without its enabled flag: what its value alone writes.
QJsonObject valueOnly(const FilterParameter* parameter)
{
    QJsonObject json = parameter->toJson();
    // What is left is "name" plus the value fields. For perspectiveEdit that is only "name", a
    // size of 1, which the check on size() > 1 skips.
    json.remove(QStringLiteral("enabled"));
    return json;
}

class FilterJsonFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered as the global factory before any filter is created, and given the context,
        // because the trim and wheel-point filters are refused without one.
        FilterFactory::setInstance(&factory);
        ctx = std::make_unique<MainCtx>();
        factory.setMainCtx(ctx.get());
        // The trim range lies within the open file's frames.
        const QString path = fixtures::path(fixtures::Media::IndexedH264);
        ASSERT_FALSE(path.isEmpty());
        ctx->openVideo(path);
        // Waits up to 30 s for the player to load more than seven frames, so the trim table's
        // "last": 7 lies inside the file's range.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ctx->player()->loadingState() == Player::LOADED && ctx->player()->lastFrameMax() > 7; }, 30000));
    }
    void TearDown() override
    {
        ctx->close();
        // The factory drops its context before the context is destroyed, so it never points at a
        // freed MainCtx.
        factory.setMainCtx(nullptr);
        ctx.reset();
    }

    HolvikFilterFactory factory;
    std::unique_ptr<MainCtx> ctx;
};

TEST_F(FilterJsonFormTest, TheTableCoversEveryFilterKind)
{
    QSet<int> ids;
    for (const SavedParams& saved : savedParams())
        ids.insert(saved.id);
    // Counting distinct ids and counting entries both must give IMAGE_FILTER_ID_MAX, so a
    // duplicate entry fails the second check.
    EXPECT_EQ(ids.size(), int(ImageFilter::IMAGE_FILTER_ID_MAX));
    EXPECT_EQ(savedParams().size(), size_t(ImageFilter::IMAGE_FILTER_ID_MAX));
}

TEST_F(FilterJsonFormTest, ASavedSessionReadsBackUnchanged)
{
    for (const SavedParams& saved : savedParams()) {
        SCOPED_TRACE(int(saved.id));
        const QJsonObject params = parse(saved.json);
        // Made first: the trim filters take their defaults from the player's current range.
        const std::unique_ptr<ImageFilter> fresh = factory.create(saved.id);
        std::unique_ptr<ImageFilter> filter = factory.create(saved.id);
        ASSERT_TRUE(filter);
        // paramsFromJson reads only the "params" object, the same form that paramsToJson writes.
        ASSERT_TRUE(filter->paramsFromJson(params));
        EXPECT_EQ(text(filter->paramsToJson()), text(params));

        // Every parameter has a key, and took a value away from its default.
        const QList<FilterParameter*> read = filter->parameters();
        const QList<FilterParameter*> defaults = fresh->parameters();
        ASSERT_EQ(read.size(), defaults.size());
        // Exactly one key for each parameter: an extra key or a parameter the table lacks fails
        // here.
        EXPECT_EQ(params.size(), read.size());
        for (int i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(read.at(i)->name().toStdString());
            // Every parameter in the table is disabled, so each one must have read its flag.
            EXPECT_FALSE(read.at(i)->enabled());
            // A parameter whose value writes nothing (an on-screen guide) has only its flag.
            if (valueOnly(defaults.at(i)).size() > 1) {
                // Compares the value fields only, so a parameter that fell back to its default is
                // caught even when its flag was read.
                EXPECT_NE(text(valueOnly(read.at(i))), text(valueOnly(defaults.at(i))));
            }
        }
    }
}

TEST_F(FilterJsonFormTest, EveryParameterSurvivesSaveAndLoad)
{
    for (const SavedParams& saved : savedParams()) {
        SCOPED_TRACE(int(saved.id));
        std::unique_ptr<ImageFilter> original = factory.create(saved.id);
        ASSERT_TRUE(original->paramsFromJson(parse(saved.json)));
        // toJson writes the whole filter, the form a session stores and fromJson reads; it wraps
        // the same params.
        const QJsonObject stored = original->toJson();

        std::unique_ptr<ImageFilter> restored = factory.create(saved.id);
        // A second filter made by the factory, starting from defaults, so any parameter that
        // fromJson misses shows up as a difference.
        ASSERT_TRUE(restored->fromJson(stored));
        const QList<FilterParameter*> before = original->parameters();
        const QList<FilterParameter*> after = restored->parameters();
        ASSERT_EQ(before.size(), after.size());
        for (int i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(before.at(i)->name().toStdString());
            EXPECT_EQ(text(after.at(i)->toJson()), text(before.at(i)->toJson()));
            // The enabled flag is compared on its own, alongside the JSON compared just above.
            EXPECT_EQ(after.at(i)->enabled(), before.at(i)->enabled());
        }
        // Writing the restored filter must give exactly the stored object, not just equal
        // parameters.
        EXPECT_EQ(text(restored->toJson()), text(stored));
    }
}

// Each key is read: a params object that lacks any one of them is refused.
TEST_F(FilterJsonFormTest, EveryKeyIsRead)
{
    for (const SavedParams& saved : savedParams()) {
        // For COLOR_CONVERT the params object is empty, so the inner loop never runs for it.
        const QJsonObject params = parse(saved.json);
        for (auto it = params.begin(); it != params.end(); ++it) {
            SCOPED_TRACE(int(saved.id));
            SCOPED_TRACE(it.key().toStdString());
            QJsonObject lacking = params;
            // One key is removed at a time from a copy; the other keys keep their table values.
            lacking.remove(it.key());
            std::unique_ptr<ImageFilter> filter = factory.create(saved.id);
            // A fresh filter for each removal, so an earlier failed read leaves nothing behind.
            EXPECT_FALSE(filter->paramsFromJson(lacking));
        }
    }
}

} // namespace
