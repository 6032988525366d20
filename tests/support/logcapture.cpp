#include "logcapture.h"

#include <atomic>

namespace {
std::atomic<LogCapture*> g_active{nullptr};
}

LogCapture::LogCapture()
{
    g_active.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_active.store(nullptr);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (LogCapture* self = g_active.load()) {
        QMutexLocker lock(&self->m_mutex);
        self->m_messages.append({type, message});
    }
}

QList<std::pair<QtMsgType, QString>> LogCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

bool LogCapture::contains(QtMsgType type, const QString& text) const
{
    return count(type, text) > 0;
}

int LogCapture::count(QtMsgType type, const QString& text) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const auto& [t, m] : m_messages)
        n += (t == type && m == text) ? 1 : 0;
    return n;
}

bool LogCapture::containsSubstring(QtMsgType type, const QString& part) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& [t, m] : m_messages)
        if (t == type && m.contains(part))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}
