#pragma once

#include <QProcess>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// The one way a child process the program no longer wants is ended. It is asked to stop
// (SIGTERM), killed when it has not ended within the grace period, and deleted once it has
// finished, after its clean-up has run (a file it was writing is removed only when nothing
// writes it any more). Nobody waits for it on the GUI thread. At program exit (when the
// application object goes) the ones still ending are killed and reaped, so nothing started by
// the program outlives it or stays a zombie. GUI thread only, like the processes it takes.
class ChildProcessReaper
{
public:
    static constexpr std::chrono::milliseconds kGrace{3000};

    static ChildProcessReaper& instance();

    ChildProcessReaper(const ChildProcessReaper&) = delete;
    ChildProcessReaper& operator=(const ChildProcessReaper&) = delete;

    // Takes `process`: every connection from it is cut first, so its owner hears nothing more.
    // `cleanup` runs once the process has ended (at once when it is not running).
    void stop(std::unique_ptr<QProcess> process, std::function<void()> cleanup = {});

    // Processes asked to stop that have not ended yet.
    int pending() const;

    // Kills every process still ending, waits for each to be reaped, runs its clean-up and
    // deletes it. Blocks for as long as the kernel takes to end killed processes: for exit.
    void reapAll();

private:
    ChildProcessReaper();
    ~ChildProcessReaper();

    struct Entry
    {
        QProcess* process;
        std::function<void()> cleanup;
    };
    void finish(QProcess* process);

    std::vector<Entry> m_pending; // GUI thread
};
