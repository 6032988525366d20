// Crash reporting: a crash writes one report and ends the process by its signal (checked in
// forked children, so the test process keeps its own signal handling); reports left behind
// are sent to the endpoint at the next start and removed once accepted.
#include "base/crashreporter.h"
#include "base/crashreportuploader.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The same path with its query key serves as both the server URL and the expected request target,
// so the uploader must keep the query intact.
constexpr auto kEndpointPath = "/api/2741/upload?key=00112233445566778899aabbccddeeff";

// Runs body in a forked child that ends with _exit(body()); answers the child's wait status,
// or -1 (with a failure) when it did not end in time.
int runInChild(const std::function<int()>& body, int timeoutMs = 20000)
{
    // The forked child shares a copy of the test's memory, so the body can use captured objects;
    // leaving by _exit skips the atexit handlers and static destructors of that copy.
    const pid_t pid = fork();
    if (pid == 0) {
        // A zero core limit stops crashing children from writing core files.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        _exit(body());
    }
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    // WNOHANG polling every 5 ms replaces a blocking wait, so a hung child can be killed after
    // timeoutMs; the killed child is still reaped before the test fails.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (clock.elapsed() > timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "child did not end";
            return -1;
        }
        usleep(5000);
    }
    return status;
}

CrashReporterConfig childConfig(const QString& dataLocation)
{
    // The version is set inside the child, so the parent keeps its own version, and the report is
    // expected to carry 1.0.25.0.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.25.0")); // the child's own copy
    CrashReporterConfig config = CrashReporterConfig::defaults();
    config.dataLocation = dataLocation;
    config.uploadUrl = QUrl(); // nothing to send in a child that never runs its event loop
    return config;
}

// Real faults where the compiler and the sanitizers let one happen; raised signals elsewhere.
void faultSegv()
{
    // A write to a PROT_NONE anonymous page faults with SIGSEGV at a known address.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

void faultBus()
{
    // Reading a mapped page past the end of an empty file.
    char name[] = "/tmp/holvik-sigbus-XXXXXX";
    // The name is unlinked at once so nothing is left in /tmp; the mapping of the still-open empty
    // file then faults with SIGBUS on read.
    const int fd = mkstemp(name);
    unlink(name);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    (void)*static_cast<volatile const char*>(page);
}

void faultIll()
{
#if defined(__x86_64__) || defined(__aarch64__)
    __builtin_trap();
#else
    raise(SIGILL);
#endif
}

QStringList filesIn(const QString& dir)
{
    // Hidden files are included so that a stray dot-file beside the report would break the
    // one-file count, and sorting by name keeps the failure messages stable.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(CrashReporter, CrashWritesOneReportWithAnnotationsAndEndsByTheSignal)
{
    struct Case {
        const char* name;
        int signal;
        void (*crash)();
        bool fault; // raised by the kernel for an instruction, so the report has its address
    };
    // The fault flag drives the report checks below: kernel-raised faults must record
    // fault_address, while abort and raise must record sender_pid instead.
    const std::vector<Case> cases = {
        {"segmentation fault", SIGSEGV, faultSegv, true},
        {"abort", SIGABRT, [] { abort(); }, false},
        {"floating-point exception", SIGFPE, [] { raise(SIGFPE); }, false},
        {"bus error", SIGBUS, faultBus, true},
        {"illegal instruction", SIGILL, faultIll, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        // Exit codes 3 and 4 tell an init failure apart from a crash that did not end the process,
        // and the assertion below prints that code when no signal ended the child.
        const int status = runInChild([&] {
            if (!CrashReporter::instance().init(childConfig(data.path())))
                return 3;
            c.crash();
            return 4;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const QString reports = CrashReporter::reportDir(data.path());
        const QStringList files = filesIn(reports);
        // Exactly one file must remain, the finished .report, with no partial or extra file beside
        // it.
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        EXPECT_TRUE(files.first().endsWith(".report"));
        EXPECT_TRUE(QFileInfo(CrashReporter::metricsDir(data.path())).isDir());
        QFile report(reports + "/" + files.first());
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        // The header is the block of key: value lines before the first blank line, and the memory
        // map section follows it.
        const QStringList header = text.section("\n\n", 0, 0).split('\n');
        EXPECT_TRUE(header.contains(QStringLiteral("signal: %1").arg(c.signal)));
        for (const QString& line : {QStringLiteral("channel: release"), "platform: " + QSysInfo::productType(),
                                    QStringLiteral("app_version: 1.0.25.0"), QStringLiteral("app_name: Holvik")})
            EXPECT_TRUE(header.contains(line)) << line.toStdString() << "\n" << text.left(600).toStdString();
        EXPECT_TRUE(text.contains("\nmemory map:\n"));
        EXPECT_EQ(text.contains("\nfault_address: 0x"), c.fault);
        EXPECT_EQ(text.contains("\nsender_pid: "), !c.fault);
        // pendingReports must already see the fresh report, so the next start would send it.
        EXPECT_EQ(CrashReportUploader::pendingReports(reports).size(), 1);
    }
}

TEST(CrashReporter, SecondInitAnswersTrueWithAWarning)
{
    QTemporaryDir data;
    // Exit code bits name what went wrong in the child.
    const int status = runInChild([&] {
        LogCapture log;
        const CrashReporterConfig config = childConfig(data.path());
        int failures = 0;
        // Both init calls must answer true, the second must log exactly one warning, and the info
        // line must appear only once; each broken expectation sets its own bit, so exit code 0
        // means all of them held.
        if (!CrashReporter::instance().init(config))
            failures |= 1;
        if (!CrashReporter::instance().init(config))
            failures |= 2;
        if (log.count(QtWarningMsg, "[Crashpad] Already initialized.") != 1)
            failures |= 4;
        if (log.count(QtInfoMsg, "[Crashpad] Initialized. Reports dir: " + CrashReporter::reportDir(data.path())) != 1)
            failures |= 8;
        return failures;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Init creates both the report and metrics directories, and with no crash no report file
    // exists.
    EXPECT_TRUE(QFileInfo(CrashReporter::reportDir(data.path())).isDir());
    EXPECT_TRUE(QFileInfo(CrashReporter::metricsDir(data.path())).isDir());
    EXPECT_TRUE(filesIn(CrashReporter::reportDir(data.path())).isEmpty());
}

TEST(CrashReporter, UnwritableDataLocationFailsWithoutInstallingAnything)
{
    QTemporaryDir home;
    QFile blocker(home.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct sigaction before{};
    sigaction(SIGSEGV, nullptr, &before);
    // Both locations are unwritable: one is a path under a regular file, and the other is a path
    // under /proc, where no directory can be made.
    for (const QString& location : {home.filePath("file/data"), QStringLiteral("/proc/holvik-data")}) {
        SCOPED_TRACE(location.toStdString());
        LogCapture log;
        CrashReporterConfig config = CrashReporterConfig::defaults();
        config.dataLocation = location;
        // Init must fail, leave the reporter uninitialized and log the database path derived from
        // the location.
        EXPECT_FALSE(CrashReporter::instance().init(config));
        EXPECT_FALSE(CrashReporter::instance().isInitialized());
        EXPECT_TRUE(log.contains(QtCriticalMsg, "[Crashpad] Failed to open crash database at " +
                                                    CrashReporter::reportDir(location)));
    }
    // No handler was set: SIGSEGV keeps the disposition the test process had.
    struct sigaction after{};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

TEST(CrashReporter, HandlerThatCannotBeInstalledFailsWithItsOwnMessage)
{
    QTemporaryDir data;
    struct sigaction before{};
    sigaction(SIGSEGV, nullptr, &before);
    LogCapture log;
    CrashReporterConfig config = CrashReporterConfig::defaults();
    config.dataLocation = data.path();
    // More annotation text than the handler keeps ready for a crash.
    config.annotations.append({"notes", QByteArray(64 * 1024, 'x')});
    EXPECT_FALSE(CrashReporter::instance().init(config));
    EXPECT_FALSE(CrashReporter::instance().isInitialized());
    EXPECT_TRUE(log.contains(QtCriticalMsg, "[Crashpad] StartHandler() failed."));
    // The failure must come from the handler start and not from the database, so each step logs
    // its own message.
    EXPECT_FALSE(log.containsSubstring(QtCriticalMsg, "[Crashpad] Failed to open crash database at"));
    struct sigaction after{};
    sigaction(SIGSEGV, nullptr, &after);
    // The database opened here, yet the failed handler start still leaves SIGSEGV with the
    // disposition it had before.
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

class CrashUploadTest : public ::testing::Test
{
protected:
    // The report directory is created on demand, and the QFile closes on return, so the content is
    // on disk before an upload reads it.
    QString addReport(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(reports);
        QFile file(reports + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    // Runs one upload round; answers (uploaded, kept).
    std::pair<int, int> upload(const QUrl& endpoint)
    {
        CrashReportUploader uploader(reports, endpoint);
        QSignalSpy finished(&uploader, &CrashReportUploader::finished);
        uploader.start();
        // finished may already have fired inside start(), so the spy is checked before waiting;
        // the two arguments of its first emission are the uploaded and kept counts.
        if (finished.isEmpty() && !finished.wait(20000)) {
            ADD_FAILURE() << "upload did not finish";
            return {-1, -1};
        }
        return {finished.at(0).at(0).toInt(), finished.at(0).at(1).toInt()};
    }

    QTemporaryDir data;
    // This member is declared after data, so it is initialized afterwards and the path lies inside
    // that temporary directory.
    QString reports = CrashReporter::reportDir(data.path());
};

TEST_F(CrashUploadTest, AcceptedReportsAreSentWithTheKeyAndRemoved)
{
    LocalHttpServer server(200);
    const QString first = addReport("100-1.report", "signal: 11\napp_version: 1.0.25.0\napp_name: Holvik\n\nmemory map:\nx\n");
    const QString second = addReport("200-2.report", "signal: 6\nchannel: release\n\nmemory map:\ny\n");
    // The .tmp suffix keeps this file out of the counts, so the round must report two uploaded and
    // none kept.
    const QString partial = addReport("300-3.report.tmp", "signal: 11\n");
    EXPECT_EQ(upload(server.url(kEndpointPath)), std::make_pair(2, 0));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(partial)); // a report whose writer died is never sent
    ASSERT_EQ(server.requests().size(), 2);
    const LocalHttpServer::Request& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kEndpointPath);
    EXPECT_TRUE(request.headers.value("content-type").startsWith("multipart/form-data"));
    // Each header line of the report becomes its own multipart form field, and the whole file is
    // attached under its file name.
    EXPECT_TRUE(request.body.contains("name=\"app_version\"\r\n\r\n1.0.25.0\r\n"));
    EXPECT_TRUE(request.body.contains("name=\"signal\"\r\n\r\n11\r\n"));
    EXPECT_TRUE(request.body.contains("filename=\"100-1.report\""));
    EXPECT_TRUE(request.body.contains("memory map:\nx\n"));
    EXPECT_TRUE(server.requests().at(1).body.contains("name=\"channel\"\r\n\r\nrelease\r\n"));
}

TEST_F(CrashUploadTest, RefusedOrUnreachableEndpointKeepsTheReport)
{
    const QString report = addReport("100-1.report", "signal: 11\n\nmemory map:\n");
    {
        // A 500 answer still counts as one request, but the report is kept for a later round.
        LocalHttpServer refusing(500);
        EXPECT_EQ(upload(refusing.url(kEndpointPath)), std::make_pair(0, 1));
        EXPECT_EQ(refusing.requests().size(), 1);
    }
    EXPECT_TRUE(QFile::exists(report));

    QUrl closed;
    {
        LocalHttpServer gone(200);
        closed = gone.url(kEndpointPath);
    } // nothing listens on that port any more
    LogCapture log;
    // An endpoint that refuses the connection is treated like a refusal: the report stays and a
    // warning is logged.
    EXPECT_EQ(upload(closed), std::make_pair(0, 1));
    EXPECT_TRUE(QFile::exists(report));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, "crash report upload failed, kept for later:"));

    LocalHttpServer accepting(200);
    // A third round against a server that accepts finally sends the report and removes it.
    EXPECT_EQ(upload(accepting.url(kEndpointPath)), std::make_pair(1, 0));
    EXPECT_FALSE(QFile::exists(report));
}

TEST_F(CrashUploadTest, NothingPendingSendsNothing)
{
    LocalHttpServer server(200);
    // No report directory was ever created here, and the round still finishes with zero counts and
    // no requests.
    EXPECT_EQ(upload(server.url(kEndpointPath)), std::make_pair(0, 0));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The real program: start-up wires crash reporting in, a crash leaves a report, and the next
// start sends it.
class CrashProgramTest : public ::testing::Test
{
protected:
    // Points the config and data homes into the temporary directory, forces the offscreen platform
    // and passes the auto-quit delay in milliseconds.
    QProcessEnvironment environment(const QString& dataHome, int autoQuitMs) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", dataHome);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOLVIK_AUTOQUIT_MS", QString::number(autoQuitMs));
        return env;
    }

    // Waits while processing events; on timeout it kills and reaps the process so that no child
    // outlives the test, and then answers false.
    static bool waitForEnd(QProcess& process, int timeoutMs)
    {
        if (QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs))
            return true;
        process.kill();
        process.waitForFinished();
        return false;
    }

    QString findReportDir() const
    {
        // The report directory lies somewhere under the data home, so it is searched for by name,
        // and the first match is used.
        QDirIterator it(home.filePath("data"), {"crash_reports"}, QDir::Dirs, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    QTemporaryDir home;
};

TEST_F(CrashProgramTest, UnwritableDataLocationOnlyLogsThatReportingIsUnavailable)
{
    QFile blocker(home.filePath("data-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess process;
    // The data home is a regular file, so the crash database cannot be created, yet the program
    // must still start and quit normally after 300 ms.
    process.setProcessEnvironment(environment(home.filePath("data-file"), 300));
    process.start(QStringLiteral(HOLVIK_BINARY));
    ASSERT_TRUE(waitForEnd(process, 60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("[Crashpad] Failed to open crash database at")) << err.toStdString();
    EXPECT_TRUE(err.contains("Crash reporting is unavailable.")) << err.toStdString();
}

TEST_F(CrashProgramTest, CrashedProgramLeavesAReportThatTheNextStartSends)
{
    QProcess crashing;
    crashing.setProcessEnvironment(environment(home.filePath("data"), 60000));
    crashing.start(QStringLiteral(HOLVIK_BINARY));
    QString err;
    // Standard error is gathered across polls because each read drains it, and the wait ends early
    // if the program stops before logging its init line.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        err += QString::fromLocal8Bit(crashing.readAllStandardError());
        return err.contains("[Crashpad] Initialized. Reports dir:") || crashing.state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_EQ(crashing.state(), QProcess::Running) << err.toStdString();
    ::kill(static_cast<pid_t>(crashing.processId()), SIGSEGV);
    ASSERT_TRUE(waitForEnd(crashing, 20000));
    EXPECT_EQ(crashing.exitStatus(), QProcess::CrashExit);

    const QString reports = findReportDir();
    ASSERT_FALSE(reports.isEmpty());
    const QStringList pending = CrashReportUploader::pendingReports(reports);
    ASSERT_EQ(pending.size(), 1);
    QFile report(pending.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.contains("\napp_version: 1.0.25.0\n")) << text.left(400).toStdString();
    // A signal sent from outside still yields a report whose first line names signal 11.
    EXPECT_TRUE(text.startsWith("signal: 11\n"));
    report.close();

    LocalHttpServer server(200);
    QProcessEnvironment env = environment(home.filePath("data"), 60000);
    // The second start gets the local server as its upload endpoint and must send the pending
    // report by itself.
    env.insert("HOLVIK_CRASH_UPLOAD_URL", server.url(kEndpointPath).toString());
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(QStringLiteral(HOLVIK_BINARY));
    // The report file vanishing shows the upload was accepted, and only then is the program
    // terminated.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(pending.first()); }, 30000));
    next.terminate();
    waitForEnd(next, 20000);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, kEndpointPath);
    EXPECT_TRUE(server.requests().first().body.contains("name=\"app_name\"\r\n\r\nHolvik\r\n"));
}

} // namespace
