/*
 * Runs a hex dump of a file on the global thread pool and reports its end through the AsyncModel
 * state. exportToFile checks the input, refuses an output that is the input, sets PROCESSING and
 * starts runExport with copies of both paths. runExport reads whole blocks, formats them with
 * HexDumpFormat and writes through a QSaveFile that is committed only at the end. The watcher's
 * finished handler turns the Outcome into the error property and DONE or FAILED; cancel and the
 * destructor cancel the future, which runExport checks between lines.
 */
#include "hex/hexexporter.h"

#include "base/pooltask.h"
#include "base/samefile.h"
#include "base/writefailure.h"
#include "hex/hexdumpformat.h"

#include <QFile>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThreadPool>

#include <gsl/pointers>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {
Q_LOGGING_CATEGORY(lcHexExport, "holvik.hex.export", QtInfoMsg)

constexpr int kLinesPerBlock = 4096;   // 64 KiB of input per read
constexpr int kLinesPerCheck = 128;    // progress and cancellation every 2 KiB of input
} // namespace

class HexExporterPrivate
{
public:
    explicit HexExporterPrivate(gsl::not_null<HexExporter*> owner)
        : q(owner)
    {
    }

    gsl::not_null<HexExporter*> q;
    QString inputFile;
    QFutureWatcher<HexExporter::Outcome> watcher;
    HexExporter::Error error = HexExporter::HEX_NO_ERROR;
};

HexExporter::HexExporter(QObject* parent)
    : AsyncModel(parent)
    , d(std::make_unique<HexExporterPrivate>(this))
{
    setHasProgress(true);
    connectWatcher(&d->watcher);
    connect(&d->watcher, &QFutureWatcherBase::finished, this, [this] {
        const QFuture<Outcome> future = d->watcher.future();
        if (future.isCanceled())
            return; // the watcher reports "canceled"
        // Defaults to a write failure when the job left no result or reading it threw, so a job
        // that ended without an Outcome is never reported as done.
        Outcome result{HEX_OUTPUT_WRITE_FAILED, {}};
        try {
            if (future.resultCount() > 0)
                result = future.result();
        } catch (...) {
        }
        setError(result.error);
        if (result.error == HEX_NO_ERROR) {
            setState(DONE);
        } else {
            setFailedReason(reasonOf(result));
            setState(FAILED);
        }
    });
}

HexExporter::~HexExporter()
{
    // A dump still running stops at its next check and leaves no file behind.
    d->watcher.future().cancel();
}

QString HexExporter::inputFile() const { return d->inputFile; }

void HexExporter::setInputFile(const QString& path)
{
    // An unchanged path emits nothing.
    if (path == d->inputFile)
        return;
    d->inputFile = path;
    emit inputFileChanged(path);
}

HexExporter::Error HexExporter::error() const { return d->error; }

void HexExporter::setError(Error error)
{
    if (error == d->error)
        return;
    d->error = error;
    emit errorChanged(error);
}

QString HexExporter::reasonOf(Error error)
{
    switch (error) {
    case HEX_NO_ERROR:
        return {};
    case HEX_INPUT_FILE_NOT_SET:
        return tr("No file is open");
    case HEX_INPUT_FILE_NOT_READABLE:
        return tr("The file cannot be read");
    case HEX_OUTPUT_FILE_NOT_WRITABLE:
        return tr("The output file cannot be written");
    case HEX_INPUT_READ_FAILED:
        return tr("Reading the file failed");
    case HEX_OUTPUT_WRITE_FAILED:
        return tr("Writing the output file failed");
    case HEX_OUTPUT_IS_INPUT:
        return tr("The output is the file under examination");
    case HEX_CANCELED:
        return QStringLiteral("canceled");
    }
    return {};
}

QString HexExporter::reasonOf(const Outcome& outcome)
{
    const QString reason = reasonOf(outcome.error);
    // Example: HEX_INPUT_READ_FAILED with detail "Permission denied" gives "Reading the file
    // failed: Permission denied".
    return outcome.detail.isEmpty() ? reason : tr("%1: %2").arg(reason, outcome.detail);
}

void HexExporter::exportToFile(const QString& path)
{
    // A second export would replace the watcher's future; the request is logged and dropped
    // without touching the state.
    if (state() == PROCESSING) {
        qCWarning(lcHexExport) << "an export is already running; refused" << path;
        return;
    }
    // Refusals happen on the calling thread and end FAILED at once, with no job started.
    const auto refuse = [this](Error error) {
        setError(error);
        setFailedReason(reasonOf(error));
        setState(FAILED);
    };
    if (d->inputFile.isEmpty()) {
        qCWarning(lcHexExport) << "INPUT_FILE_NOT_SET";
        refuse(HEX_INPUT_FILE_NOT_SET);
        return;
    }
    // Checked before any file is opened, so the file under examination is never replaced by its
    // own dump.
    if (isSameFile(path, d->inputFile)) {
        qCWarning(lcHexExport) << "the output is the input; refused" << path;
        refuse(HEX_OUTPUT_IS_INPUT);
        return;
    }
    setFailedReason(QString());
    setError(HEX_NO_ERROR);
    // PROCESSING at once, not when the pool starts the task: a listener that reads the state
    // right after this call must not see the end of the previous export.
    setState(PROCESSING);
    // The job captures its own copies of both paths, so nothing of this object is touched from the
    // pool thread.
    const QString input = d->inputFile;
    d->watcher.setFuture(startPoolTask<Outcome>(*QThreadPool::globalInstance(),
        [input, path](QPromise<Outcome>& promise) { runExport(promise, input, path); }));
}

void HexExporter::cancel()
{
    if (state() == PROCESSING)
        d->watcher.future().cancel();
}

void HexExporter::runExport(QPromise<Outcome>& promise, const QString& inputPath, const QString& outputPath)
{
    qCDebug(lcHexExport) << "runExport" << inputPath << outputPath;
    QFile input(inputPath);
    // errno is reset before each system call so deviceReason reports the error of that call, not
    // an earlier one.
    errno = 0;
    if (!input.open(QIODevice::ReadOnly)) {
        qCWarning(lcHexExport) << "INPUT_FILE_NOT_READABLE" << inputPath;
        promise.addResult(Outcome{HEX_INPUT_FILE_NOT_READABLE, writefailure::deviceReason(input, errno)});
        return;
    }
    // Checked before the save file is opened; a non-empty problem ends the job with that text as
    // the detail.
    if (const QString problem = writefailure::targetProblem(outputPath); !problem.isEmpty()) {
        qCWarning(lcHexExport) << "OUTPUT_FILE_NOT_WRITABLE" << outputPath << problem;
        promise.addResult(Outcome{HEX_OUTPUT_FILE_NOT_WRITABLE, problem});
        return;
    }
    QSaveFile output(outputPath);
    errno = 0;
    if (!output.open(QIODevice::WriteOnly)) {
        qCWarning(lcHexExport) << "OUTPUT_FILE_NOT_WRITABLE" << outputPath << output.errorString();
        promise.addResult(Outcome{HEX_OUTPUT_FILE_NOT_WRITABLE, writefailure::deviceReason(output, errno)});
        return;
    }
    const qint64 size = input.size();
    // Progress counts full lines only; a trailing partial line is not counted. The unit stays 1 up
    // to INT_MAX lines, about 32 GiB; for 2^36 lines it is 33, so the range still fits an int.
    const qint64 lines = size / 16;
    // Progress counts in units that fit an int, whatever the size.
    const qint64 unit = std::max<qint64>(1, (lines + INT_MAX - 1) / INT_MAX);
    promise.setProgressRange(0, int(lines / unit));
    promise.setProgressValue(0);

    const int width = HexDumpFormat::addressWidth(size);
    const int lineLength = HexDumpFormat::lineLength(width);
    // Every failure after the save file opened goes through here: cancelWriting discards the
    // temporary output so the target keeps its earlier content.
    const auto fail = [&](Error error, const QString& detail = QString()) {
        output.cancelWriting();
        promise.addResult(Outcome{error, detail});
    };
    // A short write is a failed one: the rest of the dump would be missing from the file.
    const auto writeAll = [&output](const char* data, qint64 size) {
        errno = 0;
        return output.write(data, size) == size;
    };
    const QByteArray header = HexDumpFormat::header(width);
    if (!writeAll(header.constData(), header.size()))
        return fail(HEX_OUTPUT_WRITE_FAILED, writefailure::deviceReason(output, errno));

    // block holds 4096 input lines and text their formatted lines; both are allocated once and
    // reused for every block.
    QByteArray block(kLinesPerBlock * 16, Qt::Uninitialized);
    QByteArray text(qsizetype(kLinesPerBlock) * lineLength, Qt::Uninitialized);
    quint64 offset = 0;
    qint64 written = 0;
    // Lines of text below this index have already been fully formatted once, so they keep their
    // separators for later blocks.
    qint64 templated = 0; // lines of `text` that hold a full line's separators
    for (;;) {
        if (promise.isCanceled())
            return fail(HEX_CANCELED);
        // Whole blocks, so a line never straddles two reads.
        qint64 n = 0;
        // A read of 0 ends the input; a negative read marks an error through n = -1, dropping
        // bytes gathered before it.
        while (n < block.size()) {
            const qint64 got = input.read(block.data() + n, block.size() - n);
            if (got <= 0) {
                if (got < 0)
                    n = -1;
                break;
            }
            n += got;
        }
        if (n < 0) {
            qCWarning(lcHexExport) << "reading failed" << inputPath << input.errorString();
            return fail(HEX_INPUT_READ_FAILED, writefailure::deviceReason(input, errno));
        }
        if (n == 0)
            break;
        const auto* bytes = reinterpret_cast<const uchar*>(block.constData());
        char* out = text.data();
        for (qint64 at = 0; at < n; at += 16) {
            // A short last line is always formatted whole, because its blank cells differ from a
            // full line's. Example: in the second block every index is below templated, 4096, so
            // each full line takes fillFullLine.
            const int count = int(std::min<qint64>(16, n - at));
            // The block's lines keep their separators from the block before; a full line only
            // needs its fields.
            if (count == 16 && templated > (out - text.data()) / lineLength)
                HexDumpFormat::fillFullLine(out, offset, bytes + at, width);
            else
                HexDumpFormat::formatLine(out, offset, bytes + at, count, width);
            // Index of the line just written plus one: the count of leading lines whose separators
            // are in place.
            templated = std::max<qint64>(templated, (out - text.data()) / lineLength + 1);
            out += lineLength;
            offset += count;
            // Only full lines count toward written, matching the progress range of size / 16;
            // every 128th updates progress and checks for cancellation.
            if (count == 16 && ++written % kLinesPerCheck == 0) {
                promise.setProgressValue(int(written / unit));
                if (promise.isCanceled())
                    return fail(HEX_CANCELED);
            }
        }
        // Writes only the lines formatted in this block; out marks their end, so a short last
        // block writes fewer bytes.
        if (!writeAll(text.constData(), out - text.constData())) {
            qCWarning(lcHexExport) << "writing failed" << outputPath << output.errorString();
            return fail(HEX_OUTPUT_WRITE_FAILED, writefailure::deviceReason(output, errno));
        }
        // A block short of full means the input ended. An input that is an exact multiple of the
        // block size takes one more read, which returns 0 and leaves the loop.
        if (n < block.size())
            break;
    }
    // Committed only after every block was written; a non-empty reason is reported as a write
    // failure.
    if (const QString reason = writefailure::commitWhole(output); !reason.isEmpty()) {
        qCWarning(lcHexExport) << "writing failed" << outputPath << reason;
        promise.addResult(Outcome{HEX_OUTPUT_WRITE_FAILED, reason});
        return;
    }
    promise.addResult(Outcome{HEX_NO_ERROR, {}});
}
