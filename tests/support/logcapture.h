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

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex; // guards m_messages
    QList<std::pair<QtMsgType, QString>> m_messages;
    QtMessageHandler m_previous = nullptr;
};
