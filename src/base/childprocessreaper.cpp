#include "base/childprocessreaper.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcChild, "holvik.base.child", QtInfoMsg)

void reapAtExit()
{
    ChildProcessReaper::instance().reapAll();
}
} // namespace

ChildProcessReaper& ChildProcessReaper::instance()
{
    static ChildProcessReaper reaper;
    return reaper;
}

ChildProcessReaper::ChildProcessReaper()
{
    // Runs while the application object is destroyed, after the windows and their jobs have gone.
    qAddPostRoutine(reapAtExit);
}

// Nothing is left here after the application object has gone; processes are QObjects and may
// not be touched this late.
ChildProcessReaper::~ChildProcessReaper() = default;

void ChildProcessReaper::stop(std::unique_ptr<QProcess> owned, std::function<void()> cleanup)
{
    if (!owned)
        return;
    QProcess* process = owned.release();
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        if (cleanup)
            cleanup();
        // It may be inside one of its own signals.
        process->deleteLater();
        return;
    }
    qCDebug(lcChild) << "stopping" << process->program() << process->processId();
    m_pending.push_back({process, std::move(cleanup)});
    QObject::connect(process, &QProcess::finished, process, [this, process] { finish(process); });
    // A process that ignores the request is killed; the timer goes with the process.
    QTimer::singleShot(kGrace, process, [process] {
        qCDebug(lcChild) << "killing" << process->program() << process->processId();
        process->kill();
    });
    process->terminate();
}

void ChildProcessReaper::finish(QProcess* process)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [process](const Entry& e) { return e.process == process; });
    if (it == m_pending.end())
        return;
    std::function<void()> cleanup = std::move(it->cleanup);
    m_pending.erase(it);
    process->disconnect();
    if (cleanup)
        cleanup();
    process->deleteLater();
}

int ChildProcessReaper::pending() const
{
    return int(m_pending.size());
}

void ChildProcessReaper::reapAll()
{
    std::vector<Entry> ending;
    ending.swap(m_pending);
    for (Entry& entry : ending) {
        entry.process->disconnect();
        entry.process->kill();
        // Killed, a process ends within milliseconds; the wait reaps it.
        if (!entry.process->waitForFinished(5000))
            qCWarning(lcChild) << "a killed child process did not end:" << entry.process->processId();
        if (entry.cleanup)
            entry.cleanup();
        delete entry.process;
    }
}
