#pragma once

#include <QStyledItemDelegate>

// The cell texts of the per-frame table: floating-point values with 3 decimals in the view's
// locale, millisecond durations as "HH:MM:SS:mmm" (hours do not wrap at a day), small integers
// and enumerations as numbers, anything else as the standard delegate shows it. Changes only
// the text; alignment comes from the model. GUI thread only.
class TableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TableDelegate(QObject* parent = nullptr);
    ~TableDelegate() override;

    QString displayText(const QVariant& value, const QLocale& locale) const override;

    // A duration of `milliseconds` as "%02d:%02d:%02d:%03d" of hours, minutes, seconds and
    // milliseconds, every division truncated toward zero (-1500 gives "00:00:-1:-500").
    static QString durationText(qint64 milliseconds);
};
