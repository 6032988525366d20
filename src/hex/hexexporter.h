#pragma once

#include "base/asyncmodel.h"

#include <QPromise>
#include <QString>

#include <memory>

class HexExporterPrivate;

// Writes a file's bytes as a fixed-width hex text dump, as one job on the global thread pool.
// The output is written through a temporary file and renamed into place only when the whole
// dump succeeded: a failed or cancelled dump leaves any earlier file as it was, and the input
// is never an output. Lives on the GUI thread; the job touches only its own copies.
class HexExporter : public AsyncModel
{
    Q_OBJECT
    Q_PROPERTY(QString inputFile READ inputFile WRITE setInputFile NOTIFY inputFileChanged)
    Q_PROPERTY(Error error READ error WRITE setError NOTIFY errorChanged)
public:
    enum Error {
        HEX_NO_ERROR = 0,
        HEX_INPUT_FILE_NOT_SET = 1,
        HEX_INPUT_FILE_NOT_READABLE = 2,
        HEX_OUTPUT_FILE_NOT_WRITABLE = 3,
        HEX_INPUT_READ_FAILED = 4,
        HEX_OUTPUT_WRITE_FAILED = 5,
        HEX_OUTPUT_IS_INPUT = 6,
        HEX_CANCELED = 7,
    };
    Q_ENUM(Error)

    // How a dump ended: the error and, for a failed read or write, the system's reason.
    struct Outcome {
        Error error = HEX_NO_ERROR;
        QString detail;
    };

    explicit HexExporter(QObject* parent = nullptr);
    ~HexExporter() override;

    QString inputFile() const;
    void setInputFile(const QString& path);
    Error error() const;
    void setError(Error error);

    // Refused while an export runs.
    void exportToFile(const QString& path);
    // Stops the running dump within 128 lines; it ends FAILED "canceled".
    void cancel() override;

    static void runExport(QPromise<Outcome>& promise, const QString& input, const QString& output);
    static QString reasonOf(Error error);
    // The reason the user reads: reasonOf(error), followed by the detail when there is one.
    static QString reasonOf(const Outcome& outcome);

signals:
    void inputFileChanged(const QString& path);
    void errorChanged(HexExporter::Error error);

private:
    std::unique_ptr<HexExporterPrivate> d;
};
