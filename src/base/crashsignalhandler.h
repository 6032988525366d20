#pragma once

#include <QByteArray>

// The part of crash reporting that runs inside a crashing process. install() prepares
// everything a report needs ahead of time (the folder, the annotation lines, an alternate
// signal stack for the calling thread) and sets handlers for SIGSEGV, SIGABRT, SIGFPE,
// SIGBUS and SIGILL. On a crash the handler writes one report with async-signal-safe calls
// only (open, write, read, rename, close), then ends the process by the same signal.
//
// Threads: install() runs on the GUI thread before other threads of the program exist. The
// handler may run on any thread; the first crash writes the report, a crash on another thread
// meanwhile waits briefly for it. Only the installing thread gets the alternate stack, so a
// stack overflow on another thread may end without a report.
class CrashSignalHandler
{
public:
    // reportDir: existing folder the report goes to. annotations: "key: value" lines, each
    // ending with '\n'. False when the stack or a handler cannot be set up.
    static bool install(const QByteArray& reportDir, const QByteArray& annotations);

    // File name suffix of a finished report; a report still being written ends in ".tmp".
    static constexpr const char* kReportSuffix = ".report";
};
