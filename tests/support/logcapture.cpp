#include "logcapture.h"

#include <mutex>

namespace {
// Held while the active capture is swapped or written: a pool task of an earlier test may
// still log while the capture it found is being destroyed.
std::mutex g_activeMutex;
LogCapture* g_active = nullptr; // guarded by g_activeMutex
}

LogCapture::LogCapture()
{
    {
        std::lock_guard lock(g_activeMutex);
        g_active = this;
    }
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    std::lock_guard lock(g_activeMutex);
    g_active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::lock_guard active(g_activeMutex);
    if (LogCapture* self = g_active) {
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
