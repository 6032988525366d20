#pragma once

#include <QString>

#include <mutex>

// What an export left on disk when its output is not whole (a cancelled video keeps its
// first frames; a stopped frame export keeps the images written), told to the user with the
// failure. Set by the task before it ends, read on the GUI thread once it has ended.
class ExportNote
{
public:
    void set(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
    }
    QString text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    QString m_text; // guarded by m_mutex
};
