#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <utility>

// Records every Qt message (type, text) while it lives, so a test can assert exact warning
// texts. Thread-safe: engine threads log too. Only one may be active at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<std::pair<QtMsgType, QString>> messages() const;
    bool contains(QtMsgType type, const QString& text) const;
    int count(QtMsgType type, const QString& text) const;
    bool containsSubstring(QtMsgType type, const QString& part) const;
    void clear();

    // On the heap, not in the test's stack frame: threads of earlier tests may have touched
    // that stack memory, and the thread sanitizer would take the reuse for a race.
    struct Records
    {
        mutable QMutex mutex; // guards messages
        QList<std::pair<QtMsgType, QString>> messages;
    };

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::unique_ptr<Records> m_records = std::make_unique<Records>();
    QtMessageHandler m_previous = nullptr;
};
