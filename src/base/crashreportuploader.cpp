/*
 * Uploads the finished crash reports in a folder to an HTTP endpoint one at a time. start
 * snapshots the queue, and uploadNext posts the first report as a multipart form. When that reply
 * ends, uploadNext deletes the file on a 2xx answer or keeps it, then moves on to the next report.
 * When the queue is empty, finished reports the uploaded and kept counts.
 */
#include "base/crashreportuploader.h"

#include "base/crashsignalhandler.h"
#include "base/logging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A slow endpoint must not keep a report hanging for ever; it is tried again next start.
constexpr int kUploadTimeoutMs = 30000;

QHttpPart formField(const QByteArray& name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value);
    return part;
}

} // namespace

CrashReportUploader::CrashReportUploader(const QString& reportDir, const QUrl& endpoint, QObject* parent)
    : QObject(parent)
    , m_reportDir(reportDir)
    , m_endpoint(endpoint)
{
}

CrashReportUploader::~CrashReportUploader() = default;

QStringList CrashReportUploader::pendingReports(const QString& reportDir)
{
    QDir dir(reportDir);
    QStringList result;
    // Only names ending in the report suffix match, so the ".tmp" files a crashing process had not
    // yet renamed are skipped.
    const QStringList names = dir.entryList({QStringLiteral("*") + QLatin1String(CrashSignalHandler::kReportSuffix)},
                                            QDir::Files, QDir::Name);
    for (const QString& name : names)
        result << dir.filePath(name);
    return result;
}

void CrashReportUploader::start()
{
    m_queue = pendingReports(m_reportDir);
    m_uploaded = 0;
    m_kept = 0;
    // With an empty queue, uploadNext emits finished at once and never uses m_network, so no
    // manager is created.
    if (!m_queue.isEmpty() && !m_network)
        m_network = new QNetworkAccessManager(this);
    uploadNext();
}

void CrashReportUploader::uploadNext()
{
    if (m_queue.isEmpty()) {
        emit finished(m_uploaded, m_kept);
        return;
    }
    const QString path = m_queue.takeFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCrash).noquote() << "crash report could not be read:" << path;
        // An unreadable file counts as kept and the loop goes straight on to the next path.
        ++m_kept;
        uploadNext();
        return;
    }
    const QByteArray report = file.readAll();
    file.close();

    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The header lines, up to the first blank line, become form fields.
    for (const QByteArray& line : report.split('\n')) {
        // Parsing stops at the first empty line. A line such as "pid: 123" becomes field pid with
        // value 123, and a line with no ": " after its first character is skipped.
        if (line.isEmpty())
            break;
        const int colon = line.indexOf(": ");
        if (colon > 0)
            form->append(formField(line.left(colon), line.mid(colon + 2)));
    }
    QHttpPart reportPart;
    reportPart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
    reportPart.setHeader(QNetworkRequest::ContentDispositionHeader,
                         QByteArray("form-data; name=\"report\"; filename=\"") + QFileInfo(path).fileName().toUtf8() + '"');
    reportPart.setBody(report);
    form->append(reportPart);

    QNetworkRequest request(m_endpoint);
    request.setTransferTimeout(kUploadTimeoutMs);
    QNetworkReply* reply = m_network->post(request, form);
    // Reparenting the form to the reply keeps it alive for the whole upload and frees it together
    // with the reply.
    form->setParent(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
        // The deletion is deferred, so the reply's attribute and errorString read below are still
        // valid.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            QFile::remove(path);
            ++m_uploaded;
            qCInfo(lcCrash).noquote() << "crash report uploaded:" << path;
        } else {
            ++m_kept;
            qCWarning(lcCrash).noquote() << "crash report upload failed, kept for later:" << path << reply->errorString();
        }
        uploadNext();
    });
}
