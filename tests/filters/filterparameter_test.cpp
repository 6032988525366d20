/*
 * Exercises the filter parameter classes through their public interface: the static JSON readers,
 * value changes with their signals and reset, the per-type value JSON, and the name/enabled/value
 * framing of a whole parameter. Most tests are tables of cases, each run under SCOPED_TRACE with a
 * fresh parameter so that a refused input shows up as the old value. LogCapture collects the Qt
 * messages a call logs, so the framing test can compare warnings by their exact text.
 */
#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterenumt.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "logcapture.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Malformed JSON or a non-object document yields an empty object, which the cases treat the same
// as a missing key.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// ---- typed readers ----

struct ReaderCase {
    // An empty optional in the fields below means the reader refuses the value; isString only
    // checks that the string reader accepts it.
    const char* json; // {"k": ...} or {}
    std::optional<int> asInt;
    std::optional<int64_t> asInt64;
    std::optional<double> asDouble;
    std::optional<bool> asBool;
    bool isString;
};

// Integral numbers in 32-bit range read as integers, other numbers read as 0 for both integer
// readers, and every scalar reader refuses null, arrays, objects and a missing key.
TEST(FilterParameterReaders, EachReaderAcceptsOnlyItsJsonType)
{
    // 3e9 is past INT32_MAX (2147483647), so both integer readers must give 0 for it.
    const double big = 3000000000.0;
    // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int.
    const std::vector<ReaderCase> cases = {
        {R"({})", {}, {}, {}, {}, false},
        {R"({"k": 7})", 7, 7, 7.0, {}, false},
        {R"({"k": -7})", -7, -7, -7.0, {}, false},
        {R"({"k": 2.0})", 2, 2, 2.0, {}, false},
        {R"({"k": 2.5})", 0, 0, 2.5, {}, false},
        {R"({"k": 2147483647})", 2147483647, 2147483647, 2147483647.0, {}, false},
        {R"({"k": -2147483648})", -2147483647 - 1, -2147483647 - 1, -2147483648.0, {}, false},
        // beyond 32 bits: 0, also for the 64-bit reader
        {R"({"k": 3000000000})", 0, 0, big, {}, false},
        {R"({"k": 1e300})", 0, 0, 1e300, {}, false},
        {R"({"k": "7"})", {}, {}, {}, {}, true},
        {R"({"k": true})", {}, {}, {}, true, false},
        {R"({"k": null})", {}, {}, {}, {}, false},
        {R"({"k": [1]})", {}, {}, {}, {}, false},
        {R"({"k": {"a": 1}})", {}, {}, {}, {}, false},
    };
    const QString k = QStringLiteral("k");
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject o = parse(c.json);
        EXPECT_EQ(FilterParameter::readJsonInt(o, k), c.asInt);
        EXPECT_EQ(FilterParameter::readJsonInt64(o, k), c.asInt64);
        EXPECT_EQ(FilterParameter::readJsonDouble(o, k), c.asDouble);
        EXPECT_EQ(FilterParameter::readJsonBool(o, k), c.asBool);
        EXPECT_EQ(FilterParameter::readJsonString(o, k).has_value(), c.isString);
        // The array and object readers are checked against Qt's own type test, so they must accept
        // exactly arrays and objects.
        EXPECT_EQ(FilterParameter::readJsonArray(o, k).has_value(), o.value(k).isArray());
        EXPECT_EQ(FilterParameter::readJsonObject(o, k).has_value(), o.value(k).isObject());
    }
}

// Whether Qt keeps NaN and infinity as numbers or turns them into null, the integer reader must
// not yield anything but 0 or nothing.
TEST(FilterParameterReaders, NaNAndInfinityAreNotIntegers)
{
    QJsonObject o;
    o.insert(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
    o.insert(QStringLiteral("inf"), std::numeric_limits<double>::infinity());
    for (const char* key : {"nan", "inf"}) {
        const std::optional<int> v = FilterParameter::readJsonInt(o, QString::fromLatin1(key));
        if (v) { // Qt may store these as null; either way no garbage integer
            EXPECT_EQ(*v, 0) << key;
        }
    }
}

// ---- value, signals, reset ----

TEST(FilterParameterValues, SetValueEmitsOnlyOnChangeAndResetReturnsToDefault)
{
    // Default 5 with range 0..10: setting 5 is no change, 42 is stored unclamped and emits
    // valueChanged(42) plus updated once, and only the first reset emits.
    FilterParameterIntRange p(u"Threshold", 5, 0, 10);
    QSignalSpy changed(&p, &FilterParameterIntRange::valueChanged);
    QSignalSpy updated(&p, &FilterParameter::updated);
    p.setValue(5);
    EXPECT_EQ(changed.count(), 0);
    p.setValue(42); // no clamping
    EXPECT_EQ(p.value(), 42);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 42);
    EXPECT_EQ(updated.count(), 1);
    p.reset();
    EXPECT_EQ(p.value(), 5);
    EXPECT_EQ(changed.count(), 2);
    p.reset();
    EXPECT_EQ(changed.count(), 2);
    // The range bounds are plain fields that setValue and reset leave alone.
    EXPECT_EQ(p.min, 0);
    EXPECT_EQ(p.max, 10);
}

// NaN compares unequal to itself, so each NaN write and the write of 1.0 after it count as
// changes, which gives 2 and then 3 signals.
TEST(FilterParameterValues, FloatNaNCountsAsAChangeEveryTime)
{
    FilterParameterFloatRange p(u"Gamma", 1.0f, 0.1f, 10.0f, 0.1f);
    QSignalSpy changed(&p, &FilterParameterFloatRange::valueChanged);
    p.setValue(1.0f);
    EXPECT_EQ(changed.count(), 0);
    p.setValue(std::nanf(""));
    p.setValue(std::nanf(""));
    EXPECT_EQ(changed.count(), 2);
    p.setValue(1.0f);
    EXPECT_EQ(changed.count(), 3);
    // logScale is 0 when the constructor is not given one.
    EXPECT_EQ(p.logScale, 0);
}

TEST(FilterParameterValues, EnabledEmitsOnlyOnChange)
{
    // A parameter starts enabled whatever its value.
    FilterParameterBool p(u"Values", false);
    QSignalSpy enabled(&p, &FilterParameter::enabledChanged);
    EXPECT_TRUE(p.enabled());
    p.setEnabled(true);
    EXPECT_EQ(enabled.count(), 0);
    p.setEnabled(false);
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_FALSE(p.enabled());
}

// For every type, a differing value emits updated once, repeating it emits nothing, and reset back
// to the default emits again.
TEST(FilterParameterValues, EveryTypeForwardsItsChangeAsUpdated)
{
    FilterParameterBool b(u"b", false);
    FilterParameterColor c(u"c", Qt::red);
    FilterParameterEnum e(u"e", 0, {{0, QStringLiteral("A")}, {2, QStringLiteral("B")}});
    FilterParameterIntRange i(u"i", 0, 0, 1);
    FilterParameterFloatRange f(u"f", 0, 0, 1, 0.1f);
    // Each change writes a value that differs from that parameter's default, so the first call is
    // always a change.
    const std::vector<std::pair<FilterParameter*, std::function<void()>>> changes = {
        {&b, [&] { b.setValue(true); }},
        {&c, [&] { c.setValue(Qt::blue); }},
        {&e, [&] { e.setValue(7); }}, // not among the options: still stored
        {&i, [&] { i.setValue(3); }},
        {&f, [&] { f.setValue(0.5f); }},
    };
    for (const auto& [parameter, change] : changes) {
        SCOPED_TRACE(parameter->name().toStdString());
        QSignalSpy updated(parameter, &FilterParameter::updated);
        change();
        EXPECT_EQ(updated.count(), 1);
        change();
        EXPECT_EQ(updated.count(), 1);
        parameter->reset();
        EXPECT_EQ(updated.count(), 2);
    }
    // The enum value 7 was stored even though no option has it, and reset then restored the
    // default 0.
    EXPECT_EQ(e.value(), 0);
}

// The typed wrapper stores the enumerator as its int (Bottom gives 2) even though the options list
// only 0 and 1, and options() keeps their order and labels.
TEST(FilterParameterValues, EnumTemplateReadsItsOwnType)
{
    enum class Parity { Auto = 0, Top = 1, Bottom = 2 };
    FilterParameterEnumT<Parity> p(u"Parity", int(Parity::Auto),
                                   {{0, QStringLiteral("Auto")}, {1, QStringLiteral("Top First")}});
    p.setTypedValue(Parity::Bottom);
    EXPECT_EQ(p.value(), 2);
    EXPECT_EQ(p.typedValue(), Parity::Bottom);
    EXPECT_EQ(p.options().size(), 2);
    EXPECT_EQ(p.options().at(1).label, QStringLiteral("Top First"));
}

TEST(FilterParameterValues, DirectSlotCanReadTheParameterAgain)
{
    // The signal is emitted after the lock is released; a deadlock here would hang the test.
    FilterParameterIntRange p(u"x", 0, 0, 10);
    // Trace: setValue(4) sets seen to 4, and setEnabled(true) in the slot is no change;
    // setEnabled(false) then adds the value, giving 4 + 4 = 8.
    int seen = -1;
    bool enabledSeen = false;
    QObject::connect(&p, &FilterParameterIntRange::valueChanged, &p, [&](int) {
        seen = p.value();
        // Writing back the same enabled state must not emit, or the second slot would already have
        // added to seen here.
        p.setEnabled(p.enabled());
        enabledSeen = true;
    }, Qt::DirectConnection);
    QObject::connect(&p, &FilterParameter::enabledChanged, &p, [&](bool) { seen += p.value(); },
                     Qt::DirectConnection);
    p.setValue(4);
    EXPECT_EQ(seen, 4);
    EXPECT_TRUE(enabledSeen);
    p.setEnabled(false);
    EXPECT_EQ(seen, 8);
}

// ---- value JSON ----

struct ValueJsonCase {
    const char* json;
    bool ok;
    // Each case builds fresh parameters with value 9, so 9 afterwards shows the JSON was refused.
    int expected; // the value afterwards (old value 9 when refused)
};

// Int-range and enum parameters read values the same way: numbers are accepted, non-integral or
// out-of-range ones (2.5, 1e12) become 0, and anything else or a missing key is refused.
TEST(FilterParameterJson, IntegerAndEnumerationValues)
{
    const std::vector<ValueJsonCase> cases = {
        {R"({"value": 7})", true, 7},
        {R"({"value": 2.5})", true, 0},
        {R"({"value": -3})", true, -3},
        {R"({"value": 1e12})", true, 0},
        {R"({"value": "7"})", false, 9},
        {R"({"value": null})", false, 9},
        {R"({"value": true})", false, 9},
        {R"({})", false, 9},
    };
    for (const ValueJsonCase& c : cases) {
        SCOPED_TRACE(c.json);
        FilterParameterIntRange i(u"i", 9, 0, 10);
        FilterParameterEnum e(u"e", 9, {{9, QStringLiteral("nine")}});
        EXPECT_EQ(i.valueFromJson(parse(c.json)), c.ok);
        EXPECT_EQ(e.valueFromJson(parse(c.json)), c.ok);
        EXPECT_EQ(i.value(), c.expected);
        EXPECT_EQ(e.value(), c.expected);
    }
}

TEST(FilterParameterJson, FloatValuesAreWidenedAndNarrowed)
{
    // 0.1f widened to double is exactly 0.10000000149011612, and the compact JSON keeps every
    // digit of it.
    FilterParameterFloatRange f(u"f", 0.1f, 0, 1, 0.1f);
    QJsonObject out;
    f.valueToJson(out);
    EXPECT_EQ(out.value(QStringLiteral("value")).toDouble(), 0.10000000149011612);
    EXPECT_EQ(QJsonDocument(out).toJson(QJsonDocument::Compact), QByteArray(R"({"value":0.10000000149011612})"));

    EXPECT_TRUE(f.valueFromJson(parse(R"({"value": -250.5})")));
    EXPECT_EQ(f.value(), -250.5f);
    // 1e300 narrowed to float overflows to infinity, and it is accepted.
    EXPECT_TRUE(f.valueFromJson(parse(R"({"value": 1e300})")));
    EXPECT_TRUE(std::isinf(f.value()));
    EXPECT_FALSE(f.valueFromJson(parse(R"({"value": "0.5"})")));
    // A refused string leaves the previous infinite value in place.
    EXPECT_TRUE(std::isinf(f.value()));
    EXPECT_FALSE(f.valueFromJson(parse(R"({})")));
}

TEST(FilterParameterJson, BoolValues)
{
    // Only a JSON boolean is accepted: 0 and "false" are refused and leave true.
    FilterParameterBool b(u"b", false);
    QJsonObject out;
    b.valueToJson(out);
    EXPECT_EQ(out.value(QStringLiteral("value")), QJsonValue(false));
    EXPECT_TRUE(b.valueFromJson(parse(R"({"value": true})")));
    EXPECT_TRUE(b.value());
    EXPECT_FALSE(b.valueFromJson(parse(R"({"value": 0})")));
    EXPECT_FALSE(b.valueFromJson(parse(R"({"value": "false"})")));
    EXPECT_TRUE(b.value());
}

// Colors are read from strings Qt can parse (#AARRGGBB with alpha first, #RGB, #RRGGBB, names) and
// written as lowercase #aarrggbb.
TEST(FilterParameterJson, ColorValues)
{
    struct ColorCase {
        const char* json;
        bool ok;
        QColor expected;
    };
    const QColor old(1, 2, 3);
    const std::vector<ColorCase> cases = {
        {R"({"value": "#80FF0000"})", true, QColor(255, 0, 0, 128)},
        {R"({"value": "#0f0"})", true, QColor(0, 255, 0)},
        {R"({"value": "#0000ff"})", true, QColor(0, 0, 255)},
        {R"({"value": "white"})", true, QColor(255, 255, 255)},
        {R"({"value": "no such colour"})", false, old},
        {R"({"value": "#12345"})", false, old},
        {R"({"value": 255})", false, old},
        {R"({})", false, old},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.json);
        FilterParameterColor p(u"Text Color", old);
        EXPECT_EQ(p.valueFromJson(parse(c.json)), c.ok);
        // Packed rgba() values are compared so that only the channels count.
        EXPECT_EQ(p.value().rgba(), c.expected.rgba());
    }
    FilterParameterColor p(u"Text Color", QColor(255, 0, 0, 128));
    QJsonObject out;
    p.valueToJson(out);
    EXPECT_EQ(out.value(QStringLiteral("value")).toString(), QStringLiteral("#80ff0000"));
}

// ---- parameter framing ----

TEST(FilterParameterJson, ToJsonWritesNameEnabledAndValue)
{
    FilterParameterIntRange p(u"Black level", 3, 0, 255);
    p.setEnabled(false);
    // QJsonObject equality ignores key order, so the expected object can list the keys in any
    // order.
    EXPECT_EQ(p.toJson(), parse(R"({"name": "Black level", "enabled": false, "value": 3})"));
}

// fromJson checks the name (present, a string, equal to this parameter's name), then that enabled
// is a boolean, and only then the value.
TEST(FilterParameterJson, FromJsonChecksNameThenEnabled)
{
    struct FrameCase {
        const char* json;
        bool ok;
        // The logged object lists its keys in sorted order, as QJsonObject keeps them.
        const char* warning; // exact text, or nullptr for none
        int value;
        bool enabled;
    };
    const std::vector<FrameCase> cases = {
        {R"({"name": "Exposure", "enabled": false, "value": 4})", true, nullptr, 4, false},
        {R"({"enabled": false, "value": 4})", false,
         R"(json parser, missing name field in QJsonObject({"enabled":false,"value":4}))", 1, true},
        {R"({"name": 5, "enabled": false, "value": 4})", false,
         R"(json parser, missing name field in QJsonObject({"enabled":false,"name":5,"value":4}))", 1, true},
        {R"({"name": "Black level", "enabled": false, "value": 4})", false,
         R"(json parser, expected name "Exposure" got "Black level" in QJsonObject({"enabled":false,"name":"Black level","value":4}))",
         1, true},
        {R"({"name": "Exposure", "enabled": "no", "value": 4})", false,
         R"(json parser, missing enabled field in QJsonObject({"enabled":"no","name":"Exposure","value":4}))", 1, true},
        {R"({"name": "Exposure", "value": 4})", false,
         R"(json parser, missing enabled field in QJsonObject({"name":"Exposure","value":4}))", 1, true},
        // enabled is taken before the value is refused
        {R"({"name": "Exposure", "enabled": false, "value": "4"})", false, nullptr, 1, false},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.json);
        FilterParameterIntRange p(u"Exposure", 1, 0, 10);
        LogCapture log;
        EXPECT_EQ(p.fromJson(parse(c.json)), c.ok);
        if (c.warning) {
            // On failure the first captured message is printed so the actual text can be compared.
            EXPECT_TRUE(log.contains(QtWarningMsg, QString::fromUtf8(c.warning)))
                << log.messages().value(0).second.toStdString();
        } else {
            EXPECT_TRUE(log.messages().isEmpty());
        }
        EXPECT_EQ(p.value(), c.value);
        EXPECT_EQ(p.enabled(), c.enabled);
    }
}

} // namespace
