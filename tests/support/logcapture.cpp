#include "logcapture.h"

#include <atomic>
#include <mutex>

namespace {
// Held while the active capture is swapped or written: a pool task of an earlier test may
// still log while the capture it found is being destroyed.
std::mutex g_activeMutex;
// Swapped under g_activeMutex; atomic as well, because the handler is reached through Qt's
// own handler pointer, which other threads read outside the sanitizer's sight, and a capture
// is installed while engine threads of the test already log.
std::atomic<LogCapture::Records*> g_active{nullptr};
}

LogCapture::Records& LogCapture::records()
{
    static Records block;
    return block;
}

LogCapture::LogCapture()
{
    clear(); // what the capture before this one recorded
    {
        std::lock_guard lock(g_activeMutex);
        g_active.store(&records());
    }
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    std::lock_guard lock(g_activeMutex);
    g_active.store(nullptr);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::lock_guard active(g_activeMutex);
    if (LogCapture::Records* records = g_active.load()) {
        QMutexLocker lock(&records->mutex);
        records->messages.append({type, message});
    }
}

QList<std::pair<QtMsgType, QString>> LogCapture::messages() const
{
    QMutexLocker lock(&records().mutex);
    return records().messages;
}

bool LogCapture::contains(QtMsgType type, const QString& text) const
{
    return count(type, text) > 0;
}

int LogCapture::count(QtMsgType type, const QString& text) const
{
    QMutexLocker lock(&records().mutex);
    int n = 0;
    for (const auto& [t, m] : records().messages)
        n += (t == type && m == text) ? 1 : 0;
    return n;
}

bool LogCapture::containsSubstring(QtMsgType type, const QString& part) const
{
    QMutexLocker lock(&records().mutex);
    for (const auto& [t, m] : records().messages)
        if (t == type && m.contains(part))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&records().mutex);
    records().messages.clear();
}
