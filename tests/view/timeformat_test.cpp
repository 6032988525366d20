/*
 * Tests the time text helpers: formatTime and formatTimeMs turn a millisecond count into a short
 * and a long form, and parseTimeEntry reads a typed time back. A round trip checks that every long
 * form parses to the count it came from.
 */
#include "view/timeformat.h"

#include <gtest/gtest.h>

#include <optional>

using std::chrono::milliseconds;

namespace {

// Each row gives a count and both expected forms. The short form shows hours only from one hour up
// and never shows milliseconds: 3 723 004 ms is 1 h 2 min 3 s 4 ms, so it becomes "01:02:03" and
// "01:02:03.004".
TEST(TimeFormat, ShortAndLongForms)
{
    struct Row {
        int64_t ms;
        const char* shortForm;
        const char* longForm;
    };
    const Row rows[] = {
        {0, "00:00", "00:00:00.000"},
        {999, "00:00", "00:00:00.999"},
        {59'999, "00:59", "00:00:59.999"},
        {60'000, "01:00", "00:01:00.000"},
        {3'599'999, "59:59", "00:59:59.999"},
        {3'600'000, "01:00:00", "01:00:00.000"},
        {3'723'004, "01:02:03", "01:02:03.004"},
        // Field widths are minimums.
        {360'000'000, "100:00:00", "100:00:00.000"},
    };
    for (const Row& row : rows) {
        // All rows run in one test, so the trace tags each failure with its row's count.
        SCOPED_TRACE(row.ms);
        EXPECT_EQ(formatTime(milliseconds(row.ms)), QString::fromLatin1(row.shortForm));
        EXPECT_EQ(formatTimeMs(milliseconds(row.ms)), QString::fromLatin1(row.longForm));
    }
}

// Rows holding nullopt must fail to parse. The last row needs a 64-bit result: 2147483647 hours
// times 3 600 000 ms does not fit in 32 bits.
TEST(TimeFormat, TypedTimes)
{
    struct Row {
        const char* text;
        std::optional<int64_t> ms;
    };
    const Row rows[] = {
        {"00:00:00.000", 0},
        {"1:2:03.456", 3'723'456},
        {"00:99:00.000", 5'940'000},   // minutes are not limited to 59
        {"00:00:99.000", 99'000},
        {"x00:00:10.000y", 10'000},    // the first time anywhere in the text counts
        {"00:00:10.0005", 10'000},
        {"100:00:00.000", 360'000'000},
        {"00:01:5.000", std::nullopt}, // seconds need two digits
        {"12:34", std::nullopt},
        {"00:00:10.00", std::nullopt},
        {"", std::nullopt},
        {"-1:00:00.000", 3'600'000},   // the sign is text around the time
        // A number that does not fit must not become some other time.
        {"99999999999:00:00.000", std::nullopt},
        {"00:4294967296:00.000", std::nullopt},
        {"2147483647:00:00.000", int64_t(2147483647) * 3'600'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<milliseconds> parsed = parseTimeEntry(QString::fromLatin1(row.text));
        // ASSERT ends the test when presence differs, so the dereference below runs only when both
        // sides hold a value.
        ASSERT_EQ(parsed.has_value(), row.ms.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->count(), *row.ms);
        }
    }
}

// Each long form must parse back to its exact count, including one past 100 hours.
TEST(TimeFormat, LongFormReadsBack)
{
    for (const int64_t ms : {0LL, 1LL, 61'001LL, 3'723'004LL, 86'399'999LL, 360'000'123LL})
        EXPECT_EQ(parseTimeEntry(formatTimeMs(milliseconds(ms))), milliseconds(ms)) << ms;
}

} // namespace
