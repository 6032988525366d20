#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// Where reports go and what they carry. The defaults are the program's: the application's
// data location, the built-in upload endpoint with its access key, and the release
// annotations; tests give their own folder and a local endpoint.
struct CrashReporterConfig {
    QString dataLocation;
    QUrl uploadUrl;
    QList<std::pair<QByteArray, QByteArray>> annotations;

    static CrashReporterConfig defaults();
};

// Crash reporting set-up, once per process. init() creates the report and metrics folders
// under the data location, installs the crash handler that writes a report when the program
// crashes, and sends the reports an earlier crash left to the upload endpoint (from the
// event loop, once it runs). GUI thread, during start-up.
class CrashReporter
{
public:
    static CrashReporter& instance();

    bool init();
    bool init(const CrashReporterConfig& config);

    bool isInitialized() const { return m_initialized; }

    // The two folders below a data location.
    static QString reportDir(const QString& dataLocation);
    static QString metricsDir(const QString& dataLocation);

private:
    CrashReporter() = default;

    bool m_initialized = false;
};
