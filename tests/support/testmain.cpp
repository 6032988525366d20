// Test main shared by every test executable: GoogleTest inside a QApplication, so widgets,
// queued signals and QSignalSpy::wait work. Offscreen unless a display was chosen.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

#if defined(__SANITIZE_THREAD__)
// Qt's library is not built with the sanitizer: the end of a QThread (a wait condition woken
// as run() returns and destroyed after wait()) is ordered by a futex it cannot see.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\n";
}
#endif

int main(int argc, char** argv)
{
    // As the program does: a write past a file-size limit fails with EFBIG, which the writers
    // report, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
