/*
 * Tests the wheel-point filter. It records the frame number and millisecond time of each picture
 * it processes and holds a key point model that is published through the main context. The fixture
 * builds a context and a filter on it, makes 8x8 BGRA pictures with a chosen pts and time base,
 * and writes a saved filter document with three key points. The tests cover
 * timestamp-to-millisecond conversion, signals for changed positions, reading frame and time as
 * one pair across threads, JSON round trips and malformed input, and which filter may publish or
 * withdraw the model.
 */
#include "context/mainctx.h"
#include "context/wheelpointfilter.h"
#include "filters/filterdeleter.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterstack.h"
#include "filters/wheelpointfiltermodelparam.h"
#include "filters/wheelpointspeedmodel.h"
#include "framesupport.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <atomic>
#include <thread>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

using std::chrono::milliseconds;

class WheelPointFilterTest : public ::testing::Test
{
protected:
    // Source and frame share one 8x8 BGRA frame; frameNumber and pts are set on the picture, and
    // the same pts goes with the time base to makeFrame.
    PictureData picture(int64_t frameNumber, int64_t pts, AVRational timeBase)
    {
        PictureData p;
        p.frameNumber = frameNumber;
        p.pts = pts;
        p.source = filtertest::makeFrame(8, 8, AV_PIX_FMT_BGRA, pts, {}, timeBase);
        p.frame = p.source;
        return p;
    }

    // ctx is declared before filter, so the filter is built on a live context and destroyed before
    // it.
    std::unique_ptr<MainCtx> ctx = std::make_unique<MainCtx>();
    WheelPointFilter filter{ctx.get()};
    // The filter's model, reached through the shared pointer its model parameter holds.
    WheelPointSpeedModel& model() { return *filter.modelParameter()->value(); }

    // The three key points of the worked example, saved as the program writes them.
    static QJsonObject threePoints(const QJsonValue& wheelBase = 2.0)
    {
        // The key points are at frames 10, 16 and 25, with times of 400, 640 and 1000 ms, which is
        // 40 ms per frame.
        QJsonObject json = QJsonDocument::fromJson(R"({
            "name": "wheelpoint", "id": 17, "params": {
              "markerSize": {"name": "Marker Size", "enabled": true, "value": 3},
              "model": {"name": "Model", "enabled": true, "metrics": true, "values": [
                {"Fx": 250, "Fy": 300, "Rx": 100, "Ry": 100, "frame": 10, "time": 400},
                {"Fx": 400, "Fy": 500, "Rx": 340, "Ry": 420, "frame": 16, "time": 640},
                {"Fx": 490, "Fy": 620, "Rx": 430, "Ry": 540, "frame": 25, "time": 1000}]}}})")
                                .object();
        QJsonObject params = json["params"].toObject();
        QJsonObject m = params["model"].toObject();
        // An undefined wheel base leaves the key out entirely; any other value, null included, is
        // written.
        if (!wheelBase.isUndefined())
            m["wheelbase"] = wheelBase;
        params["model"] = m;
        json["params"] = params;
        return json;
    }
    // The same document with one key point's object replaced.
    static QJsonObject withPoint(int i, const QJsonValue& value)
    {
        QJsonObject json = threePoints();
        QJsonObject params = json["params"].toObject();
        QJsonObject m = params["model"].toObject();
        QJsonArray values = m["values"].toArray();
        // The replacement need not be an object, so a number can test the reader's type check.
        values[i] = value;
        m["values"] = values;
        params["model"] = m;
        json["params"] = params;
        return json;
    }
};

TEST(WheelPointTime, MillisecondsOfATimestamp)
{
    struct Case {
        const char* what;
        int64_t pts;
        AVRational timeBase;
        std::optional<milliseconds> expected;
    };
    // Near the largest pts, num 1001 needs more than 64 bits of milliseconds, so there is no
    // result. With den 30000000 the quotient, about 3.08e17, fits even though pts·1001 alone
    // overflows, so the result must come out without that overflow.
    const int64_t big = std::numeric_limits<int64_t>::max();
    // Milliseconds are pts·num·1000/den truncated toward zero: 3003·1000/30000 = 100.1 gives 100,
    // and 3004·1000/90000 = 33.4 gives 33, or −33 when negative. A zero numerator or denominator
    // gives 0, and a missing timestamp gives no value.
    const std::vector<Case> cases = {
        {"29.97 fps", 3003, {1, 30000}, milliseconds(100)},
        {"12800 ticks", 5120, {1, 12800}, milliseconds(400)},
        {"one millisecond", 1, {1, 1000}, milliseconds(1)},
        {"truncated", 3004, {1, 90000}, milliseconds(33)},
        {"negative, toward zero", -3004, {1, 90000}, milliseconds(-33)},
        {"a zero numerator", 3003, {0, 30000}, milliseconds(0)},
        {"a zero denominator", 3003, {1, 0}, milliseconds(0)},
        {"no timestamp", AV_NOPTS_VALUE, {1, 30000}, std::nullopt},
        {"a large timestamp, no overflow", big / 1000, {1, 1}, milliseconds(big / 1000 * 1000)},
        {"beyond 64 bits of milliseconds", big, {1001, 1}, std::nullopt},
        {"the product overflows, the quotient fits", big, {1001, 30000000}, milliseconds(307'753'180'296'387'686)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WheelPointFilter::ptsToTime(c.pts, c.timeBase), c.expected) << c.what;
}

TEST_F(WheelPointFilterTest, IdentityAndParameters)
{
    EXPECT_EQ(filter.name(), QStringLiteral("wheelpoint"));
    EXPECT_EQ(filter.id(), ImageFilter::WHEEL_POINT);
    EXPECT_EQ(int(filter.flags()), 17);
    EXPECT_EQ(filter.stage(), ImageFilter::POST_FILTERING);
    EXPECT_EQ(filter.supportedPixelFormats(), QList<int>{-1});
    const QList<FilterParameter*> params = filter.parameters();
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params[0], filter.modelParameter());
    EXPECT_EQ(params[1], filter.markerSizeParameter());
    EXPECT_EQ(params[0]->name(), QStringLiteral("Model"));
    EXPECT_EQ(params[1]->name(), QStringLiteral("Marker Size"));
    FilterParameterFloatRange* marker = filter.markerSizeParameter();
    EXPECT_EQ(marker->value(), 3.0f);
    EXPECT_EQ(marker->min, 0.5f);
    EXPECT_EQ(marker->max, 15.0f);
    EXPECT_FLOAT_EQ(marker->step, 0.1f);
    EXPECT_EQ(marker->logScale, 0);
    // Before any picture, frameNumber is −1 and time 0; metrics are off and the wheel base is NaN,
    // the unset value.
    EXPECT_EQ(filter.frameNumber(), -1);
    EXPECT_EQ(filter.time(), milliseconds(0));
    EXPECT_FALSE(model().useMetrics());
    EXPECT_TRUE(std::isnan(model().wheelBase()));
}

TEST_F(WheelPointFilterTest, RecordsFrameAndTimeAndSignalsOnlyChanges)
{
    QSignalSpy frames(&filter, &WheelPointFilter::frameNumberChanged);
    QSignalSpy times(&filter, &WheelPointFilter::timeChanged);
    const PictureData first = picture(3, 3003, {1, 30000});
    // process returns the picture unchanged: same source data, frame number and pts, and no
    // overlay added.
    const PictureData out = filter.process(first);
    EXPECT_EQ(out.source->data[0], first.source->data[0]);
    EXPECT_EQ(out.frameNumber, 3);
    EXPECT_EQ(out.pts, 3003);
    EXPECT_FALSE(out.hasOverlay());
    EXPECT_EQ(filter.position().frameNumber, 3);
    // 3003 ticks of 1/30000 s are 100.1 ms, recorded as 100.
    EXPECT_EQ(filter.position().time, milliseconds(100));
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames[0][0].value<int64_t>(), 3);
    EXPECT_EQ(times[0][0].value<milliseconds>(), milliseconds(100));

    // The same picture again changes nothing, so neither signal fires.
    filter.process(first);
    EXPECT_EQ(frames.count(), 1);
    EXPECT_EQ(times.count(), 1);

    // A new number with the same time announces both.
    filter.process(picture(4, 3003, {1, 30000}));
    EXPECT_EQ(frames.count(), 2);
    EXPECT_EQ(times.count(), 2);
    EXPECT_EQ(times[1][0].value<milliseconds>(), milliseconds(100));

    // No timestamp: the time of the picture before stays.
    filter.process(picture(5, AV_NOPTS_VALUE, {1, 30000}));
    EXPECT_EQ(filter.frameNumber(), 5);
    EXPECT_EQ(filter.time(), milliseconds(100));
    // A zero-numerator time base gives time 0; frames 3, 4, 5 and 6 each changed the number, hence
    // four frame signals.
    filter.process(picture(6, 5120, {0, 12800}));
    EXPECT_EQ(filter.time(), milliseconds(0));
    EXPECT_EQ(frames.count(), 4);
}

// The toolbox stamps a key point with the frame and time of the picture on screen while the
// display thread moves on: the two are read together, never from two pictures.
TEST_F(WheelPointFilterTest, FrameAndTimeAreReadAsOnePair)
{
    constexpr int kPictures = 300;
    std::vector<PictureData> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.push_back(picture(i, int64_t(i) * 512, {1, 12800})); // 40 ms apart
    std::atomic<bool> done{false};
    // Pictures go through process on another thread while this one polls position().
    std::thread display([&] {
        for (const PictureData& p : pictures)
            filter.process(p);
        done = true;
    });
    int mismatches = 0;
    while (!done) {
        const WheelPointFilter::Position at = filter.position();
        // Frame −1 is the state before the first picture. After that every pair must satisfy time
        // = frame·40 ms, which a frame from one picture paired with a time from another would
        // break.
        if (at.frameNumber >= 0 && at.time != milliseconds(at.frameNumber * 40))
            ++mismatches;
    }
    display.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(filter.frameNumber(), kPictures - 1);
    EXPECT_EQ(filter.time(), milliseconds((kPictures - 1) * 40));
}

TEST_F(WheelPointFilterTest, KeyPointsUnitsAndWheelBaseRoundTrip)
{
    ASSERT_TRUE(filter.fromJson(threePoints(), 16777241));
    EXPECT_TRUE(model().useMetrics());
    EXPECT_EQ(model().wheelBase(), 2.0f);
    ASSERT_EQ(model().keyPointCount(), 3);
    // KeyPoint fields are in the order frame, time, Fx, Fy, Rx, Ry, matching the second saved
    // point.
    EXPECT_EQ(model().keyPoints()[1], (KeyPoint{16, milliseconds(640), 400, 500, 340, 420}));

    // Written in frame order, with the integers as integers; read back into a new filter.
    model().setKeyPoint(KeyPoint{12, milliseconds(480), 1.25, 2.5, 0.125, -3});
    model().setWheelBase(2.75f);
    const QJsonObject saved = filter.toJson();
    const QJsonObject m = saved["params"]["model"].toObject();
    EXPECT_EQ(m["name"].toString(), QStringLiteral("Model"));
    EXPECT_EQ(m["wheelbase"].toDouble(), 2.75);
    const QJsonArray values = m["values"].toArray();
    ASSERT_EQ(values.size(), 4);
    QList<int64_t> frames;
    for (const QJsonValue& v : values)
        frames << v["frame"].toInteger();
    EXPECT_EQ(frames, (QList<int64_t>{10, 12, 16, 25}));
    // Compact output writes whole values such as −3 and 12 without a fraction, with the keys in
    // alphabetical order.
    EXPECT_EQ(QJsonDocument(values[1].toObject()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"Fx":1.25,"Fy":2.5,"Rx":0.125,"Ry":-3,"frame":12,"time":480})"));
    EXPECT_EQ(saved["params"]["markerSize"]["value"].toDouble(), 3.0);

    WheelPointFilter back(ctx.get());
    // The round trip goes through text, so only what survives serialization is compared.
    const QJsonObject reparsed = QJsonDocument::fromJson(QJsonDocument(saved).toJson()).object();
    ASSERT_TRUE(back.fromJson(reparsed, 16777241));
    EXPECT_EQ(back.modelParameter()->value()->keyPoints(), model().keyPoints());
    EXPECT_TRUE(back.modelParameter()->value()->useMetrics());
    EXPECT_EQ(back.modelParameter()->value()->wheelBase(), 2.75f);

    // Resetting the filter clears the key points only.
    filter.resetParameters();
    EXPECT_EQ(model().keyPointCount(), 0);
    EXPECT_TRUE(model().useMetrics());
    EXPECT_EQ(model().wheelBase(), 2.75f);
}

// A session saved before the wheel base was typed still brings its key points back.
TEST_F(WheelPointFilterTest, UnsetWheelBaseIsWrittenAsNullAndReadBack)
{
    // A fresh filter has no wheel base and writes it as an explicit null.
    const QJsonObject saved = filter.toJson();
    EXPECT_TRUE(saved["params"]["model"]["wheelbase"].isNull());
    EXPECT_TRUE(QJsonDocument(saved).toJson().contains("\"wheelbase\": null"));

    // Both an explicit null and a missing key reset a wheel base of 5 to NaN and still bring back
    // the three key points.
    for (const QJsonValue& unset : {QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)}) {
        WheelPointFilter back(ctx.get());
        back.modelParameter()->value()->setWheelBase(5.0f);
        ASSERT_TRUE(back.fromJson(threePoints(unset), 16777241));
        EXPECT_TRUE(std::isnan(back.modelParameter()->value()->wheelBase()));
        EXPECT_EQ(back.modelParameter()->value()->keyPointCount(), 3);
    }
}

TEST_F(WheelPointFilterTest, MalformedEntriesEndTheReadAndKeepWhatCameBefore)
{
    // Each object lacks or mistypes one field of a key point.
    QJsonObject withoutFy{{"Fx", 1}, {"Rx", 0}, {"Ry", 0}, {"frame", 20}, {"time", 800}};
    QJsonObject textFx{{"Fx", "1"}, {"Fy", 1}, {"Rx", 0}, {"Ry", 0}, {"frame", 20}, {"time", 800}};
    QJsonObject noTime{{"Fx", 1}, {"Fy", 1}, {"Rx", 0}, {"Ry", 0}, {"frame", 20}};
    struct Case {
        const char* what;
        QJsonObject json;
        QString warning; // a fragment of the one warning
        int keyPointsLeft;
    };
    // A text wheel base and a model without a values array fail before any key point is read.
    QJsonObject badBase = threePoints(QStringLiteral("2"));
    QJsonObject noValues = threePoints();
    {
        QJsonObject params = noValues["params"].toObject();
        QJsonObject m = params["model"].toObject();
        m.remove("values");
        params["model"] = m;
        noValues["params"] = params;
    }
    // keyPointsLeft shows the read order. A bad wheel base or missing values fails before the old
    // points are touched, so all 7 remain. Otherwise the old points are gone and only the valid
    // entries before the bad one stay: 1 when point 1 is bad, 0 when point 0 is.
    const std::vector<Case> cases = {
        {"a point without Fy", withPoint(1, withoutFy), "json parse error \"Fy\" for", 1},
        {"a point with a text Fx", withPoint(2, textFx), "json parse error \"Fx\" for", 2},
        {"a point without time", withPoint(1, noTime), "json parse error \"time\" for", 1},
        {"a number in place of a point", withPoint(0, 5), "json parse error not an obect", 0},
        {"a text wheel base", badBase, "json parse error \"wheelbase\" for", 7},
        {"no values", noValues, "json parse error \"values\" for", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WheelPointFilter target(ctx.get());
        WheelPointSpeedModel& m = *target.modelParameter()->value();
        // Seven existing points at frames 0..6 show what a failed read leaves behind.
        for (int frame = 0; frame < 7; ++frame)
            m.setKeyPoint(KeyPoint{frame, milliseconds(frame * 40), 1, 1, 0, 0});
        LogCapture log;
        EXPECT_FALSE(target.fromJson(c.json, 16777241));
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, c.warning));
        EXPECT_EQ(m.keyPointCount(), c.keyPointsLeft);
    }
}

TEST_F(WheelPointFilterTest, OlderSessionsGetTheMarkerSize)
{
    // A saved document with markerSize removed.
    QJsonObject old = threePoints();
    QJsonObject params = old["params"].toObject();
    params.remove("markerSize");
    old["params"] = params;
    // Setting 7 on another filter shows each filter has its own marker size; fresh keeps the
    // default 3.
    filter.markerSizeParameter()->setValue(7.0f);
    WheelPointFilter fresh(ctx.get());
    // With version 0x1000016 a missing markerSize is accepted and the default kept; with 0x1000017
    // the same document fails with a warning.
    ASSERT_TRUE(fresh.fromJson(old, 0x1000016));
    EXPECT_EQ(fresh.markerSizeParameter()->value(), 3.0f);
    EXPECT_EQ(fresh.modelParameter()->value()->keyPointCount(), 3);

    LogCapture log;
    EXPECT_FALSE(fresh.fromJson(old, 0x1000017));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, "json parser \"markerSize\" is not an object"));
    // A current file's marker size is read as written.
    QJsonObject json = threePoints();
    QJsonObject p = json["params"].toObject();
    QJsonObject marker = p["markerSize"].toObject();
    marker["value"] = 9.5;
    p["markerSize"] = marker;
    json["params"] = p;
    // fresh already failed one read and can still read a full document.
    ASSERT_TRUE(fresh.fromJson(json, 0x1000017));
    EXPECT_EQ(fresh.markerSizeParameter()->value(), 9.5f);
}

TEST_F(WheelPointFilterTest, KeyPointChangesMarkTheFilterChanged)
{
    // Adding a key point and changing the wheel base each emit updated on the model parameter;
    // EXPECT_GE allows more than one signal per change.
    QSignalSpy updated(filter.modelParameter(), &FilterParameter::updated);
    model().setKeyPoint(KeyPoint{1, milliseconds(40), 1, 1, 0, 0});
    model().setWheelBase(3.0f);
    EXPECT_GE(updated.count(), 2);
}

TEST_F(WheelPointFilterTest, OneFilterInAStackPublishesOneModel)
{
    FilterStack stack;
    auto first = FilterDeleter::share(std::make_unique<WheelPointFilter>(ctx.get()));
    auto second = FilterDeleter::share(std::make_unique<WheelPointFilter>(ctx.get()));
    QSignalSpy published(ctx.get(), &MainCtx::wheelPointSpeedModelChanged);
    ASSERT_TRUE(stack.addFilter(first));
    // The stack accepts one wheel-point filter; the second is refused and does not publish its
    // model.
    EXPECT_FALSE(stack.addFilter(second));
    EXPECT_EQ(published.count(), 1);
    const auto firstModel = static_cast<WheelPointFilter*>(first.get())->modelParameter()->value();
    EXPECT_EQ(ctx->wheelPointSpeedModel(), firstModel);
    // Dropping the refused filter leaves the first filter's model published.
    second.reset();
    EXPECT_EQ(ctx->wheelPointSpeedModel(), firstModel); // the refused filter withdrew nothing

    stack.reset();
    first.reset();
    // Delivering the deferred deletion destroys the first filter, which withdraws its model.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ctx->wheelPointSpeedModel(), nullptr);
}

// A restored chain publishes its own model before the filter it replaced is destroyed: that
// filter's end must not take the new model away.
TEST_F(WheelPointFilterTest, AFilterWithdrawsOnlyTheModelItPublished)
{
    auto old = std::make_unique<WheelPointFilter>(ctx.get());
    ASSERT_TRUE(old->onAddedToStack());
    WheelPointFilter replacement(ctx.get());
    ASSERT_TRUE(replacement.onAddedToStack());
    // Destroying the old filter after the replacement has published leaves the replacement's model
    // in the context.
    old.reset();
    EXPECT_EQ(ctx->wheelPointSpeedModel(), replacement.modelParameter()->value());
}

// The last reference may drop on the display thread: the model goes away on the GUI thread,
// where the views attached to it live.
TEST_F(WheelPointFilterTest, DestroyedOnAnotherThreadTheWithdrawalIsQueued)
{
    auto filterOnHeap = std::make_unique<WheelPointFilter>(ctx.get());
    ASSERT_TRUE(filterOnHeap->onAddedToStack());
    // A weak pointer and a QPointer watch the model without keeping it alive.
    std::weak_ptr<WheelPointSpeedModel> model = filterOnHeap->modelParameter()->value();
    QPointer<WheelPointSpeedModel> object = model.lock().get();
    ctx->setWheelPointSpeedModel(model.lock());
    // The filter is destroyed on another thread; right after join the model still exists and is
    // still the context's.
    std::thread([&] { filterOnHeap.reset(); }).join();
    EXPECT_FALSE(model.expired());
    EXPECT_EQ(ctx->wheelPointSpeedModel().get(), object.data());
    // Within 5 s the queued withdrawal runs on this thread, the context drops the model, and it is
    // freed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.expired(); }, 5000));
    EXPECT_EQ(ctx->wheelPointSpeedModel(), nullptr);
}

} // namespace
