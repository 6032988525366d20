#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;

// Sends the reports a crash left behind to the crash-report endpoint, one after the other,
// and removes each once the endpoint accepted it (a 2xx answer). A report the endpoint
// refuses or cannot be reached for stays for the next start. Each upload is a multipart
// form: the report's "key: value" header lines as fields, the whole report as the file
// "report". GUI thread; nothing blocks: the work runs from the event loop.
class CrashReportUploader : public QObject
{
    Q_OBJECT
public:
    CrashReportUploader(const QString& reportDir, const QUrl& endpoint, QObject* parent = nullptr);
    ~CrashReportUploader() override;

    // Starts with the reports present now; emits finished when each was tried once.
    void start();

    // The finished reports in the folder, oldest name first (reports still being written
    // when a process died are left alone).
    static QStringList pendingReports(const QString& reportDir);

signals:
    void finished(int uploaded, int kept);

private:
    void uploadNext();

    QString m_reportDir;
    QUrl m_endpoint;
    QNetworkAccessManager* m_network = nullptr;
    QStringList m_queue;
    int m_uploaded = 0;
    int m_kept = 0;
};
