#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

class MediaPacketModelSnapshot;
class QAbstractItemModel;

// Writes chosen columns of a table as comma-separated values: a header line of the column
// titles, then one line per row, every line ended by CR LF, UTF-8 without a byte-order mark.
// Numbers have one fixed form on every machine: doubles and floats with 3 decimals, a point
// and no group separator; millisecond durations in seconds the same way.
//
// The file is written through a temporary file renamed over the target only when every byte
// is out, so a failed or cancelled export never leaves a truncated file or a damaged earlier
// one.
//
// Threading: the object lives on the GUI thread. exportModel() runs on the calling thread,
// which must be the model's. start() writes a snapshot on a worker thread of the exporter's
// own; the worker reads only the snapshot and its own copies of the arguments, and answers
// in the job they share; the watcher of its future brings progressChanged and finished to
// the GUI thread.
class CSVExporter : public QObject
{
    Q_OBJECT

public:
    enum Outcome { Written = 0, Failed = 1, Cancelled = 2 };
    Q_ENUM(Outcome)

    explicit CSVExporter(QObject* parent = nullptr);
    // Cancels a running export and waits for its worker: the target is then left as it was.
    ~CSVExporter() override;

    // False when the file could not be opened, written or put in place; errorString() then
    // says why. A column may be listed more than once.
    bool exportModel(QAbstractItemModel* model, const QString& fileName, const QList<int>& columns);
    // The same from a snapshot of the per-frame table, on the calling thread.
    bool exportSnapshot(const MediaPacketModelSnapshot& table, const QString& fileName, const QList<int>& columns);

    // Starts writing the snapshot on the worker and returns at once; progressChanged follows
    // the rows written, finished ends it. False (and nothing started) while an export runs.
    bool start(std::shared_ptr<const MediaPacketModelSnapshot> table, const QString& fileName, const QList<int>& columns);
    // Asks the running export to stop: it ends with Cancelled unless its file was already in
    // place. Does not wait.
    void cancel();
    // From start() until finished is emitted.
    bool isRunning() const { return m_running; }

    // Why the last export failed; empty after a success or a cancel.
    QString errorString() const { return m_error; }

    // A text holding a double quote, CR, LF or comma, its quotes doubled and wrapped in
    // quotes; any other text unchanged.
    static QString escape(const QString& text);
    // The field written for a model value (display role).
    static QString cellText(const QVariant& value);
    // Appends the UTF-8 bytes of cellText(value) to out.
    static void appendCell(QByteArray& out, const QVariant& value);

    // What a write ended with; error is empty unless it Failed.
    struct Result {
        Outcome outcome = Failed;
        QString error;
    };

signals:
    // Rows written so far of rows in all (throttled).
    void progressChanged(int written, int rows);
    void finished(CSVExporter::Outcome outcome);

private:
    void onFinished();

    // GUI thread.
    QString m_error;
    bool m_running = false;
    int m_rows = 0;
    // The running export, shared with its worker (see Job).
    struct Job;
    std::shared_ptr<Job> m_job;
    // One thread: exports never run side by side.
    QThreadPool m_pool;
    QFutureWatcher<void> m_watcher;
};
