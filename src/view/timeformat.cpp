/*
 * Formats millisecond counts as clock texts and parses them back. Both formatters split the count
 * into hours, minutes and seconds by truncating division, then zero-pad each part. The parser sums
 * the four numbers of a matched time, each scaled to milliseconds.
 */
#include "view/timeformat.h"

#include <QRegularExpression>

#include <cstdint>

namespace timeformat_detail {

struct TimeParts {
    int hours;
    int64_t minutes;
    int64_t seconds;
};

TimeParts split(int64_t t)
{
    // For 3'725'004 ms the parts are hours 1, rest 125'004, minutes 2 and seconds 5. The leftover
    // 4 ms is dropped here, and only formatTimeMs shows it.
    const auto hours = static_cast<int32_t>(t / 3'600'000);
    const int64_t rest = t - int64_t(hours) * 3'600'000;
    const int64_t minutes = rest / 60'000;
    const int64_t seconds = (rest - minutes * 60'000) / 1'000;
    return {hours, minutes, seconds};
}

QString pad(int64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace timeformat_detail

QString formatTime(std::chrono::milliseconds time)
{
    using namespace timeformat_detail;
    const TimeParts p = split(time.count());
    if (p.hours != 0)
        return QStringLiteral("%1:%2:%3").arg(pad(p.hours, 2), pad(p.minutes, 2), pad(p.seconds, 2));
    return QStringLiteral("%1:%2").arg(pad(p.minutes, 2), pad(p.seconds, 2));
}

QString formatTimeMs(std::chrono::milliseconds time)
{
    using namespace timeformat_detail;
    const TimeParts p = split(time.count());
    return QStringLiteral("%1:%2:%3.%4")
        .arg(pad(p.hours, 2), pad(p.minutes, 2), pad(p.seconds, 2), pad(time.count() % 1'000, 3));
}

std::optional<std::chrono::milliseconds> parseTimeEntry(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("([0-9]+):([0-9]+):([0-9]{2})\\.([0-9]{3})"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Milliseconds per unit of each captured group, in order: hours, minutes, seconds,
    // thousandths. For example, "1:02:05.004" sums to 3'725'004.
    static constexpr int64_t scale[] = {3'600'000, 60'000, 1'000, 1};
    int64_t total = 0;
    for (int group = 1; group <= 4; ++group) {
        bool ok = false;
        const int value = match.capturedView(group).toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        // A value up to the 32-bit limit times 3'600'000 still fits in 64 bits.
        total += int64_t(value) * scale[group - 1];
    }
    return std::chrono::milliseconds(total);
}
