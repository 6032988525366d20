#include "base/crashreporter.h"

#include "base/crashreportuploader.h"
#include "base/crashsignalhandler.h"
#include "base/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

namespace {

// The crash-report service's upload endpoint: project 2741, with its access key.
constexpr auto kUploadUrl = "https://crash-reports.holvik.example/api/2741/upload?key=3f6c0a9e8b7d4c21a5e09f1d2b3c4e5f";
// Developer hook for scripts and tests: send reports to another endpoint.
constexpr auto kUploadUrlVariable = "HOLVIK_CRASH_UPLOAD_URL";

// One line per annotation; a line break inside a value would split the report's header.
QByteArray annotationLines(const QList<std::pair<QByteArray, QByteArray>>& annotations)
{
    QByteArray lines;
    for (const auto& [key, value] : annotations) {
        QByteArray clean = value;
        clean.replace('\n', ' ').replace('\r', ' ');
        lines += key + ": " + clean + '\n';
    }
    return lines;
}

// The folder is usable when a file can be created in it (a permission check alone says
// nothing for root).
bool canWriteInto(const QString& dir)
{
    QFile probe(dir + QStringLiteral("/.write-probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

CrashReporterConfig CrashReporterConfig::defaults()
{
    CrashReporterConfig config;
    config.dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QByteArray override = qgetenv(kUploadUrlVariable);
    config.uploadUrl = QUrl(override.isEmpty() ? QString::fromLatin1(kUploadUrl) : QString::fromUtf8(override));
    config.annotations = {
        {"channel", "release"},
        {"platform", QSysInfo::productType().toUtf8()},
        {"app_version", QCoreApplication::applicationVersion().toUtf8()},
        {"app_name", QCoreApplication::applicationName().toUtf8()},
    };
    return config;
}

CrashReporter& CrashReporter::instance()
{
    static CrashReporter reporter;
    return reporter;
}

QString CrashReporter::reportDir(const QString& dataLocation)
{
    return dataLocation + QStringLiteral("/crash_reports");
}

QString CrashReporter::metricsDir(const QString& dataLocation)
{
    return dataLocation + QStringLiteral("/crash_metrics");
}

bool CrashReporter::init()
{
    return init(CrashReporterConfig::defaults());
}

bool CrashReporter::init(const CrashReporterConfig& config)
{
    const QString reports = reportDir(config.dataLocation);
    const QString metrics = metricsDir(config.dataLocation);
    if (m_initialized) {
        qCWarning(lcCrash) << "[Crashpad] Already initialized.";
        return true;
    }
    // Results ignored: the check below notices a folder that is missing.
    QDir().mkpath(reports);
    QDir().mkpath(metrics);
    if (config.dataLocation.isEmpty() || !canWriteInto(reports)) {
        qCCritical(lcCrash).noquote() << "[Crashpad] Failed to open crash database at" << reports;
        return false;
    }
    if (!CrashSignalHandler::install(QFile::encodeName(reports), annotationLines(config.annotations))) {
        qCCritical(lcCrash) << "[Crashpad] StartHandler() failed.";
        return false;
    }
    m_initialized = true;
    qCInfo(lcCrash).noquote() << "[Crashpad] Initialized. Reports dir:" << reports;

    // Reports from an earlier crash leave once the event loop runs, so start-up never waits
    // for the network.
    if (QCoreApplication* app = QCoreApplication::instance(); app && config.uploadUrl.isValid()) {
        // Owned by the application object, and gone once every report was tried.
        auto* uploader = new CrashReportUploader(reports, config.uploadUrl, app);
        QObject::connect(uploader, &CrashReportUploader::finished, uploader, &QObject::deleteLater);
        QTimer::singleShot(0, uploader, &CrashReportUploader::start);
    }
    return true;
}
