// Test main shared by every test executable: GoogleTest inside a QApplication, so widgets,
// queued signals and QSignalSpy::wait work. Offscreen unless a display was chosen; the
// executables of on-screen tests use the X display and fail without one.
#include "testdisplay.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

// Qt's library is not built with the sanitizer: the end of a QThread (a wait condition woken
// as run() returns and destroyed after wait()) is ordered by a futex it cannot see.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n";
}

// QProcess starts a program with a clone that shares the parent's memory and thread state
// until the exec. The child's calls then run through the sanitizer's record of the parent's
// thread, and a successful exec never returns to undo them: from the first process started,
// that thread's synchronisation is lost and every hand-over it makes is reported as a race.
// Under the sanitizer, such a clone is made a plain copy of the process instead.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) __THROW
{
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto real = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    va_list rest;
    va_start(rest, argument);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    if ((flags & (CLONE_VM | CLONE_VFORK)) == (CLONE_VM | CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return real(function, stack, flags, argument, parentTid, tls, childTid);
}
#endif

namespace {

// Plain storage, set during static initialisation before main and read only after it.
bool g_displayRequired = false;

bool listsTestsOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace testsupport {

void requireDisplay()
{
    g_displayRequired = true;
}

bool displayRequired()
{
    return g_displayRequired;
}

} // namespace testsupport

int main(int argc, char** argv)
{
    // As the program does: a write past a file-size limit fails with EFBIG, which the writers
    // report, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Listing the tests (ctest does it to find them) needs no display.
    if (testsupport::displayRequired() && !listsTestsOnly(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr,
                         "%s: these tests draw on an X display, and DISPLAY is not set.\n"
                         "Run them under Xvfb: xvfb-run -a -s \"-screen 0 1920x1080x24\" %s\n"
                         "(scripts/test.sh runs every test, these under Xvfb).\n",
                         argv[0], argv[0]);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || testsupport::displayRequired()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Settings and data written by the code under test go to a private folder per process.
    const QByteArray home = QDir::tempPath().toLocal8Bit() + "/holvik-test-" + QByteArray::number(QCoreApplication::applicationPid());
    QDir().mkpath(QString::fromLocal8Bit(home));
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_CACHE_HOME", home + "/cache");
    QLocale::setDefault(QLocale::c());
    // Routine events log at debug level, off by default; tests see every message.
    QLoggingCategory::setFilterRules(QStringLiteral("holvik.*.debug=true"));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("Ardentis"));
    QCoreApplication::setApplicationName(QStringLiteral("Holvik"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}
