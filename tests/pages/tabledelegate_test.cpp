/*
 * Checks the table delegate's cell texts. Durations come out as hours, minutes, seconds and
 * milliseconds. Other values are formatted through a locale passed in, and each is compared in an
 * English and a German locale, so the separators show which locale was used.
 */
#include "pages/tabledelegate.h"

#include <QLocale>
#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

using std::chrono::milliseconds;

// An enumeration the meta-type system knows without names, as the audio service type.
enum class Unnamed : int { Some = 3 };

} // namespace

// Registers Unnamed with the meta-type system so QVariant::fromValue can hold it; no value names
// are registered for it.
Q_DECLARE_METATYPE(Unnamed)

namespace {

TEST(TableDelegate, DurationTexts)
{
    // The expected texts follow truncating division for each field: 3723004 ms is 1 h, 2 min, 3 s,
    // 4 ms; -1500 ms keeps the sign in both the -1 s and the -500 ms; 360000000000 ms is 100000
    // hours, which widens the hours field.
    const struct {
        qint64 ms;
        const char* expected;
    } cases[] = {
        {0, "00:00:00:000"},
        {3723004, "01:02:03:004"},
        {90061001, "25:01:01:001"}, // hours do not wrap at a day
        {1480, "00:00:01:480"},
        {-1500, "00:00:-1:-500"},
        {360000000000LL, "100000:00:00:000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableDelegate::durationText(c.ms), QString(c.expected)) << c.ms;
}

TEST(TableDelegate, CellTextsInTheTablesLocale)
{
    const TableDelegate delegate;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* what;
        QVariant value;
        const char* inEnglish;
        const char* inGerman;
    };
    // Doubles and floats show three decimals with the locale's decimal sign, and 64-bit integers
    // use its grouping. Durations, bytes, chars (as numbers), enumerations and booleans read the
    // same in both locales.
    const std::vector<Case> cases = {
        {"no value", QVariant(), "", ""},
        {"a whole double", 2.0, "2.000", "2,000"},
        {"a float", QVariant(0.25f), "0.250", "0,250"},
        {"a double rounded", 1.23456, "1.235", "1,235"},
        {"a duration", QVariant::fromValue(milliseconds(3723004)), "01:02:03:004", "01:02:03:004"},
        {"an integer", QVariant(42), "42", "42"},
        {"a 64-bit integer", QVariant(qlonglong(AV_NOPTS_VALUE)), "-9,223,372,036,854,775,808", "-9.223.372.036.854.775.808"},
        {"a string", QStringLiteral("I"), "I", "I"},
        {"a byte", QVariant::fromValue(uchar(8)), "8", "8"},
        {"a char", QVariant::fromValue(char(65)), "65", "65"},
        {"an enumeration without names", QVariant::fromValue(Unnamed::Some), "3", "3"},
        {"true", QVariant(true), "true", "true"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(delegate.displayText(c.value, english), QString::fromUtf8(c.inEnglish)) << c.what;
        EXPECT_EQ(delegate.displayText(c.value, german), QString::fromUtf8(c.inGerman)) << c.what;
    }
}

} // namespace
