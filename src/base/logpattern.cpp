/*
 * Installs a message handler that lets Qt format each line by the program's pattern, then swaps a
 * marker for the calling thread's name and prints the line to stderr, aborting on a fatal message.
 */
#include "base/logpattern.h"

#include <QThread>

#include <pthread.h>
#include <cstdio>

namespace logpattern {
namespace {

// A marker that no message contains, replaced by the thread name after Qt formatted the line.
constexpr const char* kThreadNameToken = "\x01threadname\x01";

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QString line = qFormatLogMessage(type, context, message);
    // install() put this marker where %{threadname} stood in the pattern, so it sits in the
    // formatted line waiting to be replaced.
    line.replace(QLatin1String(kThreadNameToken), currentThreadName());
    const QByteArray bytes = line.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString currentThreadName()
{
    if (QThread* thread = QThread::currentThread(); thread && !thread->objectName().isEmpty())
        return thread->objectName();
    // Zero-filled so the name is always terminated; if the call fails, an empty name is returned
    // below.
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0)
        return QString::fromLocal8Bit(name);
    return {};
}

void install()
{
    QString pattern = QString::fromLatin1(kPattern);
    pattern.replace(QLatin1String("%{threadname}"), QLatin1String(kThreadNameToken));
    qSetMessagePattern(pattern);
    qInstallMessageHandler(handler);
}

} // namespace logpattern
