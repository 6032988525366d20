#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAbstractItemModel;

// Writes chosen columns of an item model as comma-separated values: a header line of the
// column titles, then one line per row, every line ended by CR LF, UTF-8 without a byte-order
// mark. Numbers have one fixed form on every machine: doubles and floats with 3 decimals, a
// point and no group separator; millisecond durations in seconds the same way.
//
// The file is written through a temporary file renamed over the target only when every byte
// is out, so a failed export never leaves a truncated file or a damaged earlier one. Runs on
// the calling thread, which must be the model's (the GUI thread).
class CSVExporter : public QObject
{
    Q_OBJECT

public:
    explicit CSVExporter(QObject* parent = nullptr);
    ~CSVExporter() override;

    // False when the file could not be opened, written or put in place; errorString() then
    // says why. A column may be listed more than once.
    bool exportModel(QAbstractItemModel* model, const QString& fileName, const QList<int>& columns);
    // Why the last export failed; empty after a success.
    QString errorString() const { return m_error; }

    // A text holding a double quote, CR, LF or comma, its quotes doubled and wrapped in
    // quotes; any other text unchanged.
    static QString escape(const QString& text);
    // The field written for a model value (display role).
    static QString cellText(const QVariant& value);

private:
    QString m_error;
};
