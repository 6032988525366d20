#include "base/childprocessreaper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

bool exists(qint64 pid)
{
    // A zombie keeps its /proc entry: gone means ended and reaped.
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

bool gone(qint64 pid, int ms = 20000)
{
    return QTest::qWaitFor([pid] { return !exists(pid); }, ms);
}

// A child that says it is ready once its signal dispositions are set.
std::unique_ptr<QProcess> startShell(bool ignoresStop)
{
    auto process = std::make_unique<QProcess>();
    const QString script = ignoresStop ? QStringLiteral("trap '' TERM; echo ready; exec sleep 60")
                                       : QStringLiteral("echo ready; exec sleep 60");
    process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    EXPECT_TRUE(process->waitForStarted(20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return process->canReadLine(); }, 20000));
    return process;
}

} // namespace

TEST(ChildProcessReaper, AskedToStopThenKilledNeverWaitedFor)
{
    ChildProcessReaper& reaper = ChildProcessReaper::instance();
    struct Case { const char* what; bool ignoresStop; };
    for (const Case& c : {Case{"stops when asked", false}, Case{"ignores the request", true}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QProcess> process = startShell(c.ignoresStop);
        const qint64 pid = process->processId();
        ASSERT_GT(pid, 0);
        int cleanups = 0;
        bool finishedSeen = false;
        QObject::connect(process.get(), &QProcess::finished, [&] { finishedSeen = true; });
        reaper.stop(std::move(process), [&] { ++cleanups; });
        // Back at once: the child still runs, its clean-up waits for its end.
        EXPECT_TRUE(exists(pid));
        EXPECT_EQ(reaper.pending(), 1);
        EXPECT_EQ(cleanups, 0);
        EXPECT_TRUE(gone(pid));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reaper.pending() == 0; }, 20000));
        EXPECT_EQ(cleanups, 1);
        EXPECT_FALSE(finishedSeen); // the owner's connections were cut
    }
}

TEST(ChildProcessReaper, AProcessThatIsNotRunningIsCleanedUpAtOnce)
{
    int cleanups = 0;
    ChildProcessReaper::instance().stop(std::make_unique<QProcess>(), [&] { ++cleanups; });
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(ChildProcessReaper::instance().pending(), 0);
    ChildProcessReaper::instance().stop(nullptr);
    EXPECT_EQ(ChildProcessReaper::instance().pending(), 0);
}

TEST(ChildProcessReaper, ReapAllEndsEveryProcessBeforeItReturns)
{
    ChildProcessReaper& reaper = ChildProcessReaper::instance();
    std::unique_ptr<QProcess> first = startShell(true);
    std::unique_ptr<QProcess> second = startShell(true);
    const qint64 pids[] = {first->processId(), second->processId()};
    int cleanups = 0;
    reaper.stop(std::move(first), [&] { ++cleanups; });
    reaper.stop(std::move(second), [&] { ++cleanups; });
    EXPECT_EQ(reaper.pending(), 2);
    reaper.reapAll();
    EXPECT_EQ(reaper.pending(), 0);
    EXPECT_EQ(cleanups, 2);
    for (qint64 pid : pids)
        EXPECT_FALSE(exists(pid)) << pid;
}

// Runs in a child process only (the parent test starts it): it leaves a stubborn child to the
// reaper and ends the program at once.
TEST(ChildProcessReaperAtExit, Child)
{
    if (qgetenv("HOLVIK_REAPER_EXIT_CHILD") != "1")
        GTEST_SKIP() << "started by ChildProcessReaperAtExit.NothingOutlivesTheProgram";
    std::unique_ptr<QProcess> process = startShell(true);
    std::printf("pid: %lld\n", static_cast<long long>(process->processId()));
    ChildProcessReaper::instance().stop(std::move(process));
    EXPECT_EQ(ChildProcessReaper::instance().pending(), 1);
}

TEST(ChildProcessReaperAtExit, NothingOutlivesTheProgram)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOLVIK_REAPER_EXIT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ChildProcessReaperAtExit.Child"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray log = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();
    const qsizetype at = log.indexOf("pid: ");
    ASSERT_GE(at, 0) << log.toStdString();
    const qint64 pid = log.mid(at + 5, log.indexOf('\n', at) - at - 5).toLongLong();
    ASSERT_GT(pid, 0);
    // It ignores the request to stop and would sleep for a minute: only the kill at exit ended it.
    EXPECT_TRUE(gone(pid, 5000));
}
