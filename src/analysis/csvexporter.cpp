#include "analysis/csvexporter.h"

#include "base/pooltask.h"
#include "base/writefailure.h"

#include "analysis/cellvalues.h"
#include "analysis/mediapacketmodelsnapshot.h"
#include "analysis/packetinfo.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QPromise>
#include <QSaveFile>

#include <cerrno>
#include <QVariant>

#include <atomic>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>

namespace {

const QLocale& numberLocale()
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator);
        return c;
    }();
    return locale;
}

QString fixed3(double value)
{
    return numberLocale().toString(value, 'f', 3);
}

void appendInteger(QByteArray& out, auto value)
{
    char buffer[24];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end.ptr - buffer);
}

// Bytes of fixed3(value). The locale's conversion is slow, so the common values take
// std::to_chars, whose digits are the same correctly rounded ones; it breaks exact ties to
// even where the locale rounds them up, and the signs of zeros and of values that round to
// zero are the locale's business: those, the large and the non-finite go the slow way. Below
// the bound a tie, value * 2000 an odd integer under 2^53, is a product without rounding.
void appendFixed3(QByteArray& out, double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude >= 0.001 && magnitude < 4e12) {
        const double twice = value * 2000.0;
        const bool exactTie = std::fma(value, 2000.0, -twice) == 0.0 && std::nearbyint(twice) == twice
            && std::fmod(twice, 2.0) != 0.0;
        if (!exactTie) {
            char buffer[40];
            const std::to_chars_result end =
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
            out.append(buffer, end.ptr - buffer);
            return;
        }
    }
    out += fixed3(value).toLatin1();
}

// Bytes of fixed3(milliseconds / 1000.0): within this range the division and rounding give
// back the milliseconds exactly.
void appendSeconds(QByteArray& out, qint64 milliseconds)
{
    if (milliseconds <= -1000000000000LL || milliseconds >= 1000000000000LL) {
        out += fixed3(double(milliseconds) / 1000.0).toLatin1();
        return;
    }
    if (milliseconds < 0)
        out += '-';
    const qint64 magnitude = milliseconds < 0 ? -milliseconds : milliseconds;
    appendInteger(out, magnitude / 1000);
    const int fraction = int(magnitude % 1000);
    const char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    out.append(digits, 4);
}

bool needsQuotes(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u',' || u == u'\n' || u == u'\r')
            return true;
    }
    return false;
}

void appendText(QByteArray& out, const QString& text)
{
    if (!needsQuotes(text)) {
        out += text.toUtf8();
        return;
    }
    out += '"';
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    out += quoted.toUtf8();
    out += '"';
}

// The file being written: lines gathered in a buffer that goes out in large writes.
class CsvSink
{
public:
    explicit CsvSink(const QString& fileName)
        : m_file(fileName)
    {
    }

    bool open()
    {
        m_error = writefailure::targetProblem(m_file.fileName());
        if (!m_error.isEmpty())
            return false;
        errno = 0;
        if (m_file.open(QIODevice::WriteOnly))
            return true;
        m_error = writefailure::deviceReason(m_file, errno);
        return false;
    }
    QByteArray& buffer() { return m_buffer; }
    void endLine()
    {
        m_buffer += "\r\n";
    }
    // Writes the buffer out once it is large.
    bool flushIfFull() { return m_buffer.size() < kChunk || flush(); }
    CSVExporter::Result fail()
    {
        m_error = writefailure::deviceReason(m_file, m_errno);
        m_file.cancelWriting();
        return {CSVExporter::Failed, m_error};
    }
    CSVExporter::Result cancel()
    {
        m_file.cancelWriting();
        return {CSVExporter::Cancelled, {}};
    }
    CSVExporter::Result commit()
    {
        if (!flush())
            return fail();
        if (const QString reason = writefailure::commitWhole(m_file); !reason.isEmpty())
            return {CSVExporter::Failed, reason};
        return {CSVExporter::Written, {}};
    }
    QString error() const { return m_error; }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    bool flush()
    {
        errno = 0;
        const bool written = m_file.write(m_buffer) == m_buffer.size();
        m_errno = errno;
        m_buffer.clear();
        return written;
    }

    QSaveFile m_file;
    QByteArray m_buffer;
    QString m_error;
    int m_errno = 0; // of the last write
};

// Rows between two looks at the stop request and two progress reports.
constexpr int kRowsPerStep = 1024;

// Writes the header line, then every row through writeRow(row, out); asks shouldGoOn(rows
// written) every kRowsPerStep rows and stops with Cancelled when it says no.
template <typename Title, typename WriteRow, typename GoOn>
CSVExporter::Result writeTable(const QString& fileName, const QList<int>& columns, Title&& title, int rows,
                               WriteRow&& writeRow, GoOn&& shouldGoOn)
{
    CsvSink sink(fileName);
    if (!sink.open())
        return {CSVExporter::Failed, sink.error()};
    QByteArray& out = sink.buffer();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ',';
        appendText(out, title(columns[i]));
    }
    sink.endLine();
    for (int row = 0; row < rows; ++row) {
        if (row % kRowsPerStep == 0 && !shouldGoOn(row))
            return sink.cancel();
        writeRow(row, out);
        sink.endLine();
        if (!sink.flushIfFull())
            return sink.fail();
    }
    if (!shouldGoOn(rows))
        return sink.cancel();
    return sink.commit();
}

CSVExporter::Result writeSnapshot(const MediaPacketModelSnapshot& table, const QString& fileName,
                                  const QList<int>& columns, const std::function<bool(int)>& shouldGoOn)
{
    // The keys of the columns, or none for a column the table does not have.
    std::vector<std::optional<MediaPacketModel::Key>> keys;
    keys.reserve(size_t(columns.size()));
    for (int column : columns)
        keys.push_back(column >= 0 && column < table.columnCount() ? std::optional(table.key(column)) : std::nullopt);
    // Rows come in order, so the record is found by walking the blocks.
    size_t block = 0;
    qsizetype offset = 0;
    const std::vector<PacketInfoBlock>& blocks = table.blocks();
    const auto writeRow = [&](int, QByteArray& out) {
        while (offset >= blocks[block].size()) {
            ++block;
            offset = 0;
        }
        const PacketInfo& record = *blocks[block][offset++];
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += ',';
            if (keys[i])
                CSVExporter::appendCell(out, record.value(*keys[i]));
        }
    };
    return writeTable(
        fileName, columns, [&](int column) { return table.title(column); }, table.rowCount(), writeRow, shouldGoOn);
}

} // namespace

// One export on the worker. The GUI thread fills it before the pool task that carries it
// starts (the task runner orders that hand-over); the worker answers in `result`, published
// by a release store of `done`. After the start, threads meet only through `stop` and `done`,
// never through what Qt's future hands over.
struct CSVExporter::Job {
    std::shared_ptr<const MediaPacketModelSnapshot> table;
    QString fileName;
    QList<int> columns;
    // Set by the GUI thread to ask the worker to stop.
    std::atomic<bool> stop{false};
    Result result;
    std::atomic<bool> done{false};

    static void run(QPromise<void>& promise, const std::shared_ptr<Job>& job)
    {
        promise.setProgressRange(0, job->table->rowCount());
        const auto shouldGoOn = [&](int written) {
            promise.setProgressValue(written);
            return !job->stop.load(std::memory_order_relaxed);
        };
        job->result = writeSnapshot(*job->table, job->fileName, job->columns, shouldGoOn);
        job->done.store(true, std::memory_order_release);
    }
};

CSVExporter::CSVExporter(QObject* parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("csv export"));
    connect(&m_watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int written) {
        if (m_running)
            emit progressChanged(written, m_rows);
    });
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &CSVExporter::onFinished);
}

CSVExporter::~CSVExporter()
{
    m_watcher.disconnect(this);
    if (m_job)
        m_job->stop.store(true);
    m_watcher.waitForFinished();
}

QString CSVExporter::escape(const QString& text)
{
    if (!needsQuotes(text))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void CSVExporter::appendCell(QByteArray& out, const QVariant& value)
{
    if (!value.isValid())
        return;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        appendFixed3(out, value.toDouble());
        return;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
        appendInteger(out, value.toInt());
        return;
    case QMetaType::UInt:
        appendInteger(out, value.toUInt());
        return;
    case QMetaType::LongLong:
        appendInteger(out, value.toLongLong());
        return;
    case QMetaType::ULongLong:
        appendInteger(out, value.toULongLong());
        return;
    case QMetaType::QString:
        appendText(out, value.toString());
        return;
    default:
        break;
    }
    if (cellvalues::isDuration(value)) {
        appendSeconds(out, cellvalues::durationMilliseconds(value));
        return;
    }
    if (const std::optional<qint64> integer = cellvalues::smallIntegerValue(value)) {
        appendInteger(out, *integer);
        return;
    }
    appendText(out, value.toString());
}

QString CSVExporter::cellText(const QVariant& value)
{
    QByteArray bytes;
    appendCell(bytes, value);
    return QString::fromUtf8(bytes);
}

bool CSVExporter::exportModel(QAbstractItemModel* model, const QString& fileName, const QList<int>& columns)
{
    const auto title = [model](int column) {
        return model ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    };
    const auto writeRow = [&](int row, QByteArray& out) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out += ',';
            appendCell(out, model->data(model->index(row, columns[i]), Qt::DisplayRole));
        }
    };
    const Result result =
        writeTable(fileName, columns, title, model ? model->rowCount() : 0, writeRow, [](int) { return true; });
    m_error = result.error;
    return result.outcome == Written;
}

bool CSVExporter::exportSnapshot(const MediaPacketModelSnapshot& table, const QString& fileName, const QList<int>& columns)
{
    const Result result = writeSnapshot(table, fileName, columns, [](int) { return true; });
    m_error = result.error;
    return result.outcome == Written;
}

bool CSVExporter::start(std::shared_ptr<const MediaPacketModelSnapshot> table, const QString& fileName,
                        const QList<int>& columns)
{
    if (m_running || !table)
        return false;
    m_error.clear();
    m_running = true;
    m_rows = table->rowCount();
    auto job = std::make_shared<Job>();
    job->table = std::move(table);
    // Copies of their own: nothing of the job shares a buffer with the caller's values.
    job->fileName = QString(fileName.constData(), fileName.size());
    job->columns = QList<int>(columns.begin(), columns.end());
    m_job = job;
    m_watcher.setFuture(startPoolTask<void>(m_pool, [job = std::move(job)](QPromise<void>& promise) { Job::run(promise, job); }));
    return true;
}

void CSVExporter::cancel()
{
    if (m_running && m_job)
        m_job->stop.store(true);
}

void CSVExporter::onFinished()
{
    if (!m_running)
        return;
    m_running = false;
    const std::shared_ptr<Job> job = std::move(m_job);
    const Result result = job && job->done.load(std::memory_order_acquire)
        ? job->result
        : Result{Failed, tr("The export stopped unexpectedly.")};
    m_error = result.error;
    emit finished(result.outcome);
}
