/*
 * Tests the ImageFilter base class through TwoParamFilter, a filter with two parameters that
 * passes pictures through. The tests cover the base class's fixed answers, pixel format choice,
 * the applied flag and resetting, and the JSON form with its id check. They also cover keyed
 * parameter reading, where keys are read in order, and file-version upgrades. The rest checks how
 * the registered FilterFactory supplies display names and is cleared when destroyed.
 */
#include "filters/filterfactory.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/imagefilter.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

QJsonObject parseObject(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A two-parameter filter with the exposure filter's id and keys, and an upgrade hook that
// adds a missing key for files older than version 100.
class TwoParamFilter : public ImageFilter
{
public:
    // Formats default to BGRA alone; tests pass other lists to check setPixelFormat.
    explicit TwoParamFilter(QList<int> formats = {AV_PIX_FMT_BGRA})
        : ImageFilter(u"Exposure", EXPOSURE)
        , m_formats(std::move(formats))
    {
    }

    // Public so tests set and read values directly.
    FilterParameterFloatRange exposure{u"Exposure", 0.0f, -5.0f, 5.0f, 0.1f};
    FilterParameterIntRange black{u"Black level", 0, 0, 255};
    // Stays -2 until upgradeParams runs, showing whether the hook was called.
    int upgradedFrom = -2;
    // Makes upgradeParams fail, to check that fromJson stops there.
    bool refuseUpgrade = false;

    // const_cast because the interface hands out mutable parameter pointers from a const method.
    QList<FilterParameter*> parameters() const override
    {
        return {const_cast<FilterParameterFloatRange*>(&exposure), const_cast<FilterParameterIntRange*>(&black)};
    }
    PictureData process(const PictureData& in) override { return in; }
    QList<int> supportedPixelFormats() const override { return m_formats; }
    QJsonObject paramsToJson() const override
    {
        // These keys, not the parameter names, are the JSON keys; paramsFromJson must use the same
        // ones.
        return keyedParamsToJson({{"exposure", const_cast<FilterParameterFloatRange*>(&exposure)},
                                  {"black", const_cast<FilterParameterIntRange*>(&black)}});
    }
    bool paramsFromJson(const QJsonObject& params) override
    {
        // Keys are read in list order, so exposure is already stored when a missing black makes
        // the read fail.
        return keyedParamsFromJson(params, {{"exposure", &exposure}, {"black", &black}});
    }
    bool upgradeParams(QJsonObject& params, int fileVersion) override
    {
        upgradedFrom = fileVersion;
        if (refuseUpgrade)
            return false;
        // Only files older than version 100 get a missing black level filled from its current
        // value; files of version 100 or newer must carry it.
        if (fileVersion < 100 && !params.contains(QStringLiteral("black")))
            params.insert(QStringLiteral("black"), black.toJson());
        return true;
    }

private:
    QList<int> m_formats;
};

TEST(ImageFilter, BaseAnswers)
{
    TwoParamFilter f;
    EXPECT_EQ(f.name(), QStringLiteral("Exposure"));
    EXPECT_EQ(f.id(), ImageFilter::EXPOSURE);
    EXPECT_FALSE(f.isApplied());
    // No flags are set by default.
    EXPECT_EQ(f.flags(), ImageFilter::FilterFlags());
    EXPECT_EQ(f.stage(), ImageFilter::FILTERING);
    EXPECT_TRUE(f.isUserFilter());
    EXPECT_FALSE(f.needsPreroll());
    EXPECT_EQ(f.prerollCount(), 0);
    EXPECT_TRUE(f.onAddedToStack());
    EXPECT_EQ(f.inputPixelFormat(), 28);
    EXPECT_EQ(f.outputPixelFormat(), 28);
    EXPECT_EQ(int(ImageFilter::IMAGE_FILTER_ID_MAX), 18);
    // The three flags must keep 19 as their combined value, because filter tables compare flags as
    // ints.
    EXPECT_EQ(int(ImageFilter::UniqueInStack | ImageFilter::SkipInPlayback | ImageFilter::SkipInExport), 19);
    EXPECT_EQ(int(ImageFilter::NoApplyButton), 4);
    EXPECT_EQ(int(ImageFilter::NoResetButton), 8);
    // Registered with the meta-object system.
    EXPECT_STREQ(QMetaEnum::fromType<ImageFilter::ImageFilterId>().valueToKey(17), "WHEEL_POINT");
    EXPECT_STREQ(QMetaEnum::fromType<ImageFilter::FilterStage>().valueToKey(2), "POST_FILTERING");
}

TEST(ImageFilter, SetPixelFormatAcceptsOnlySupportedFormats)
{
    struct FormatCase {
        QList<int> supported;
        int format;
        bool accepted;
        int stored;
    };
    // A rejected format leaves the stored one unchanged; -1 in the supported list accepts any
    // format, for example 12 or 0.
    const std::vector<FormatCase> cases = {
        {{28}, 0, false, 28},
        {{28}, 28, true, 28},
        {{28, 0}, 0, true, 0},
        {{-1}, 12, true, 12},
        {{-1}, 0, true, 0},
    };
    for (const FormatCase& c : cases) {
        TwoParamFilter f(c.supported);
        EXPECT_EQ(f.setPixelFormat(c.format), c.accepted) << c.format;
        EXPECT_EQ(f.inputPixelFormat(), c.stored);
        EXPECT_EQ(f.outputPixelFormat(), c.stored);
    }
}

TEST(ImageFilter, AppliedFlagAndReset)
{
    TwoParamFilter f;
    QSignalSpy applied(&f, &ImageFilter::isAppliedChanged);
    // Setting the current value emits nothing: false to false is silent, and two trues emit once.
    f.setIsApplied(false);
    EXPECT_EQ(applied.count(), 0);
    f.setIsApplied(true);
    f.setIsApplied(true);
    EXPECT_EQ(applied.count(), 1);

    f.exposure.setValue(2.0f);
    QSignalSpy exposureChanged(&f.exposure, &FilterParameterFloatRange::valueChanged);
    QSignalSpy blackChanged(&f.black, &FilterParameterIntRange::valueChanged);
    // Only parameters away from their defaults emit; the filter is also marked not applied, which
    // emits once more. A second reset changes nothing and emits nothing.
    f.resetParameters();
    EXPECT_EQ(f.exposure.value(), 0.0f);
    EXPECT_EQ(exposureChanged.count(), 1);
    EXPECT_EQ(blackChanged.count(), 0); // already at its default
    EXPECT_FALSE(f.isApplied());
    EXPECT_EQ(applied.count(), 2);
    f.resetParameters();
    EXPECT_EQ(applied.count(), 2);
}

TEST(ImageFilterJson, RoundTripKeepsValuesAndEnabledFlags)
{
    TwoParamFilter a;
    a.exposure.setValue(0.1f);
    a.black.setValue(17);
    a.black.setEnabled(false);
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.value(QStringLiteral("name")).toString(), QStringLiteral("Exposure"));
    EXPECT_EQ(json.value(QStringLiteral("id")).toInt(), 2);
    const QJsonObject params = json.value(QStringLiteral("params")).toObject();
    // keys() is sorted, so black comes first whatever order paramsToJson inserted the keys in.
    EXPECT_EQ(params.keys(), (QStringList{QStringLiteral("black"), QStringLiteral("exposure")}));

    // Through the text form, as a session file would carry it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
    TwoParamFilter b;
    ASSERT_TRUE(b.fromJson(reread));
    EXPECT_EQ(b.exposure.value(), 0.1f);
    EXPECT_EQ(b.black.value(), 17);
    // The disabled state travels with the value; the other parameter stays enabled.
    EXPECT_FALSE(b.black.enabled());
    EXPECT_TRUE(b.exposure.enabled());
}

TEST(ImageFilterJson, IdAndParamsMustBeRight)
{
    // A valid params object; only the id part changes between cases.
    const char* params = R"("params": {"exposure": {"name": "Exposure", "enabled": true, "value": 1},
                                       "black": {"name": "Black level", "enabled": true, "value": 2}})";
    const auto with = [&](const char* id) { return QByteArray("{") + id + ", " + params + "}"; };
    // Only a number equal to 2, the EXPOSURE id, is accepted, written either 2 or 2.0. 4294967298,
    // which is 2 plus 2^32, is refused, as are a missing or null id and a missing or non-object
    // params.
    const std::vector<std::pair<QByteArray, bool>> cases = {
        {with(R"("id": 2)"), true},
        {with(R"("id": 2.0)"), true},
        {with(R"("id": "2")"), false},
        {with(R"("id": 3)"), false},
        {with(R"("id": 2.5)"), false}, // a fraction counts as 0
        {with(R"("id": -2)"), false},
        {with(R"("id": 4294967298)"), false},
        {with(R"("id": null)"), false},
        {with(R"("x": 2)"), false},
        {R"({"id": 2, "params": []})", false},
        {R"({"id": 2, "params": "x"})", false},
        {R"({"id": 2})", false},
    };
    for (const auto& [json, ok] : cases) {
        SCOPED_TRACE(json.toStdString());
        TwoParamFilter f;
        LogCapture log;
        EXPECT_EQ(f.fromJson(QJsonDocument::fromJson(json).object()), ok);
        if (!ok) {
            EXPECT_TRUE(log.messages().isEmpty()); // the callers report it
        }
    }
}

TEST(ImageFilterJson, MissingSecondKeyFailsAfterTheFirstWasRead)
{
    TwoParamFilter f;
    LogCapture log;
    const QJsonObject params = parseObject(R"({"exposure": {"name": "Exposure", "enabled": true, "value": 1.5}})");
    // Fails on the missing black key but keeps the exposure already read, so a failed read can
    // leave a filter half updated.
    EXPECT_FALSE(f.paramsFromJson(params));
    EXPECT_EQ(f.exposure.value(), 1.5f);
    // The warning names the missing key and prints the whole params object.
    EXPECT_TRUE(log.contains(QtWarningMsg,
                             QStringLiteral(R"(json parser "black" is not an object QJsonObject({"exposure":{"enabled":true,"name":"Exposure","value":1.5}}))")))
        << log.messages().value(0).second.toStdString();
}

TEST(ImageFilterJson, UpgradeHookRunsOnlyForFileVersions)
{
    const QJsonObject old = parseObject(
        R"({"id": 2, "params": {"exposure": {"name": "Exposure", "enabled": true, "value": 1}}})");
    {
        TwoParamFilter f;
        EXPECT_FALSE(f.fromJson(old)); // current format: no upgrade, the key is missing
        EXPECT_EQ(f.upgradedFrom, -2);
    }
    {
        TwoParamFilter f;
        // With a file version the hook runs first and adds black, so the read succeeds.
        EXPECT_TRUE(f.fromJson(old, 50));
        EXPECT_EQ(f.upgradedFrom, 50);
        EXPECT_EQ(f.exposure.value(), 1.0f);
    }
    {
        TwoParamFilter f;
        f.refuseUpgrade = true;
        EXPECT_FALSE(f.fromJson(old, 50));
        EXPECT_EQ(f.exposure.value(), 0.0f); // nothing read after a refused upgrade
    }
}

TEST(ImageFilterJson, UntrustedValuesNeverThrow)
{
    // Session files are untrusted: every odd value ends in a false result or a stored number.
    const std::vector<QByteArray> values = {
        "1e308", "-1e308", "-0", "123456789012345678901234567890", "true", "null", "\"NaN\"", "[]", "{}",
        "-2147483649",
    };
    for (const QByteArray& v : values) {
        SCOPED_TRACE(v.toStdString());
        // The same value goes into both parameters, so each odd value is tried as a float and as
        // an int.
        const QByteArray json = R"({"id": 2, "params": {"exposure": {"name": "Exposure", "enabled": true, "value": )"
                                + v + R"(}, "black": {"name": "Black level", "enabled": true, "value": )" + v + "}}}";
        TwoParamFilter f;
        LogCapture log;
        EXPECT_NO_THROW(f.fromJson(QJsonDocument::fromJson(json).object()));
    }
    // NaN can reach a parameter object built in memory (not through JSON text).
    QJsonObject p{{QStringLiteral("name"), QStringLiteral("Black level")},
                  {QStringLiteral("enabled"), true},
                  {QStringLiteral("value"), std::numeric_limits<double>::quiet_NaN()}};
    TwoParamFilter f;
    f.black.setValue(5);
    // JSON text cannot carry NaN, so only this in-memory object tests it.
    EXPECT_NO_THROW(f.black.fromJson(p));
    // NaN may be refused, keeping 5, or stored as 0; any other value fails.
    EXPECT_TRUE(f.black.value() == 0 || f.black.value() == 5);
}

// ---- registration ----

class NamingFactory : public FilterFactory
{
public:
    // Names every id as the prefix plus its number and creates nothing, to show which registered
    // factory a filter asks.
    explicit NamingFactory(QString prefix)
        : m_prefix(std::move(prefix))
    {
    }
    QString name(ImageFilter::ImageFilterId id) const override { return m_prefix + QString::number(int(id)); }
    std::unique_ptr<ImageFilter> create(ImageFilter::ImageFilterId) const override { return nullptr; }

private:
    QString m_prefix;
};

TEST(FilterFactoryRegistry, DestroyingTheRegisteredInstanceClearsIt)
{
    FilterFactory* before = FilterFactory::instance();
    {
        auto old = std::make_unique<NamingFactory>(QStringLiteral("old"));
        FilterFactory::setInstance(old.get());
        TwoParamFilter f;
        // displayName goes through the current instance: prefix old plus EXPOSURE's id 2.
        EXPECT_EQ(f.displayName(), QStringLiteral("old2"));
        NamingFactory replacement(QStringLiteral("new"));
        FilterFactory::setInstance(&replacement);
        old.reset(); // not the registered one: the registration stays
        EXPECT_EQ(FilterFactory::instance(), &replacement);
        // The same filter now asks the replacement, so the name is looked up on each call.
        EXPECT_EQ(f.displayName(), QStringLiteral("new2"));
    }
    // Leaving the block destroyed the registered replacement, which cleared the instance to null.
    EXPECT_EQ(FilterFactory::instance(), nullptr);
    // Restores the earlier registration so other tests see no change.
    FilterFactory::setInstance(before);
}

} // namespace
