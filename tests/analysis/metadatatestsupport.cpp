/*
 * Helpers shared by the reader tests: a generated clip, a scoped environment variable, fake tool
 * scripts and polling waits. FakeTools writes one shell script under three tool names into its
 * temporary folder, then prepends that folder to PATH through the ScopedEnv in m_path. The scripts
 * append their pids to "<media>.pids" files, which pids() and waitForPid read back. Every wait
 * runs the event loop through QTest::qWaitFor, so queued signals keep arriving while it polls.
 */
#include "metadatatestsupport.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace metadatatest {

QString avClip()
{
    return fixtures::generate(QStringLiteral("metadata-av.mp4"),
                              {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                               "sine=frequency=1000:sample_rate=48000", "-t", "4", "-c:v", "libx264", "-g", "12", "-bf", "2",
                               "-sc_threshold", "0", "-b_strategy", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                               "-b:a", "128k"});
}

// An unset variable leaves m_old empty, so the destructor unsets it again instead of setting it to
// an empty value.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name)
{
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        qputenv(m_name.constData(), *m_old);
    else
        qunsetenv(m_name.constData());
}

FakeTools::FakeTools()
{
    // The pid file is named after the last argument only, so ffprobe's extra -show_streams option
    // does not change it. The first run to see slow-once deletes it. exec keeps the logged pid on
    // the sleeping process, so the pid the tests wait on is the one that must be killed.
    const QString script = QStringLiteral(R"(#!/bin/sh
tool=$(basename "$0")
for last in "$@"; do :; done
media=$(basename "$last")
slow=no
if [ -e "%1/slow-once" ]; then rm -f "%1/slow-once"; slow=yes; fi
case "$media" in *slow*) slow=yes ;; esac
case "$media" in *stubborn*) trap '' TERM; slow=yes ;; esac
echo $$ >> "%1/$media.pids"
if [ $slow = yes ]; then
  printf 'early\n'
  exec sleep 30
fi
cat > /dev/null
printf 'stderr of %s\n' "$tool" >&2
sleep 0.05
printf 'stdout of %s %s\n' "$tool" "$*"
)")
                               .arg(m_dir.path());
    for (const char* tool : {"mediainfo", "ffprobe", "exiftool"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(tool)));
        if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
            ADD_FAILURE() << "cannot write the fake " << tool;
        file.close();
        // The owner, group and others may all execute the script; without this the shell could not
        // run it from PATH.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    // Done last, so PATH names the folder only once the scripts are in it. m_path is declared
    // after m_dir, so it is destroyed first and PATH is restored before the folder is removed.
    m_path.emplace("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
}

void FakeTools::goSlowOnce() const
{
    QFile file(m_dir.filePath(QStringLiteral("slow-once")));
    if (!file.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write the slow marker";
}

// A media name that has not run yet has no file and gives an empty list; blank lines are skipped.
QList<qint64> FakeTools::pids(const QString& mediaName) const
{
    QFile file(m_dir.filePath(mediaName + QStringLiteral(".pids")));
    QList<qint64> result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines)
        if (!line.trimmed().isEmpty())
            result << line.trimmed().toLongLong();
    return result;
}

bool waitForState(const AsyncModel& model, AsyncModel::State state, int timeoutMs)
{
    return QTest::qWaitFor([&] { return model.state() == state; }, timeoutMs);
}

// Returns -1 if run number `index` (0 for the first) wrote no pid within 10 s.
qint64 waitForPid(const FakeTools& tools, const QString& mediaName, int index)
{
    qint64 pid = -1;
    (void)QTest::qWaitFor(
        [&] {
            const QList<qint64> all = tools.pids(mediaName);
            if (all.size() > index)
                pid = all.at(index);
            return pid > 0;
        },
        10000);
    return pid;
}

// On Linux an unreaped child keeps its /proc entry, so the entry's absence also shows that the
// process was reaped.
bool waitForProcessGone(qint64 pid, int timeoutMs)
{
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    return QTest::qWaitFor([&] { return !QFileInfo::exists(proc); }, timeoutMs);
}

} // namespace metadatatest
