#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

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

    // One static block for every capture, neither on the test's stack nor on the heap: engine
    // threads that log while a capture is made would otherwise touch memory the test thread
    // has just allocated (or that threads of earlier tests used), ordered only through the
    // handler pointer inside Qt, which the thread sanitizer cannot see.
    struct Records
    {
        mutable QMutex mutex; // guards messages
        QList<std::pair<QtMsgType, QString>> messages;
    };

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    static Records& records();
    QtMessageHandler m_previous = nullptr;
};
