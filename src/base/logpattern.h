#pragma once

#include <QString>

// The program's log line: "%{type}[%{threadname}#%{threadid}] %{category}: %{message}".
// Qt 6.4 has no %{threadname}, so a small message handler fills it in from the thread's
// QObject name (or the OS thread name when the QThread has none).
namespace logpattern {

inline constexpr const char* kPattern = "%{type}[%{threadname}#%{threadid}] %{category}: %{message}";

// Sets the message pattern and installs the handler that prints it to stderr.
void install();

// The thread-name part for the calling thread.
QString currentThreadName();

} // namespace logpattern
