/*
 * Turns cell values into text: floating-point values first, then durations, then small integers,
 * each through the given locale except durations; anything else falls to the standard delegate.
 */
#include "pages/tabledelegate.h"

#include "analysis/cellvalues.h"

#include <QLocale>
#include <QMetaType>

#include <optional>

TableDelegate::TableDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

TableDelegate::~TableDelegate() = default;

QString TableDelegate::durationText(qint64 milliseconds)
{
    constexpr qint64 kHour = 3600000;
    constexpr qint64 kMinute = 60000;
    // For 3723045 ms: 1 hour leaves 123045, 2 minutes leave 3045, 3 seconds leave 45, giving
    // "01:02:03:045".
    const qint64 hours = milliseconds / kHour;
    const qint64 inHour = milliseconds - hours * kHour;
    const qint64 minutes = inHour / kMinute;
    const qint64 inMinute = inHour - minutes * kMinute;
    const qint64 seconds = inMinute / 1000;
    const qint64 rest = inMinute - seconds * 1000;
    return QString::asprintf("%02lld:%02lld:%02lld:%03lld", hours, minutes, seconds, rest);
}

QString TableDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (!value.isValid())
        return {};
    // The tests run in order, so a value that matches several takes the first.
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return locale.toString(value.toDouble(), 'f', 3);
    if (cellvalues::isDuration(value))
        return durationText(cellvalues::durationMilliseconds(value));
    if (const std::optional<qint64> integer = cellvalues::smallIntegerValue(value))
        return locale.toString(*integer);
    return QStyledItemDelegate::displayText(value, locale);
}
