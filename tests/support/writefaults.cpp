/*
 * Parent and child sides of the write-fault tests. runChild starts this test binary again for one
 * test and passes the folder through an environment variable. It sets the fault up between fork
 * and exec. The child test reads the folder back with childFolder or preparedChildFolder, which
 * fills it for FullDisk. Exit status 77 from the setup marks the fault as unsupported. The
 * remaining helpers compare the examined file and folder listings before and after a write.
 */
#include "writefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace writefaults {

namespace {

constexpr const char* kFolderVariable = "HOLVIK_WRITE_FAULT_FOLDER";
// The exit status of a child that could not set the fault up.
constexpr int kUnsupported = 77;

} // namespace

ChildRun runChild(const QString& test, Fault fault, const QString& folder, long long limit)
{
    ChildRun run;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFolderVariable), folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QByteArray mountPoint = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    // Runs in the child between fork and exec: only async-signal-safe calls.
    child.setChildProcessModifier([fault, mountPoint, limit] {
        // Soft and hard limits are the same, so the child cannot raise them. Writes past the limit
        // fail with EFBIG rather than ending the child, because the shared main ignores SIGXFSZ.
        if (fault == Fault::FileSizeLimit) {
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0)
                _exit(kUnsupported);
            return;
        }
        // Making / recursively private keeps the tmpfs mount inside the child's new namespace. The
        // 64 KiB tmpfs over the folder is what fillUp later fills. If unsharing or mounting is
        // refused, the child exits with 77.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            _exit(kUnsupported);
    });
    // --gtest_also_run_disabled_tests lets the filter select the DISABLED_ child test, which a
    // normal run skips.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
    if (!child.waitForStarted(60000)) {
        run.output = child.errorString();
        return run;
    }
    child.waitForFinished(300000);
    run.output = QString::fromLocal8Bit(child.readAll());
    // Exit code 77 counts as unsupported only on a normal exit.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == kUnsupported) {
        run.supported = false;
        return run;
    }
    // A child that ran no test passes nothing.
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                 && run.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    return run;
}

QString childFolder()
{
    return qEnvironmentVariable(kFolderVariable);
}

QString preparedChildFolder(Fault fault)
{
    const QString folder = childFolder();
    if (folder.isEmpty()) {
        ADD_FAILURE() << "run only by the parent test";
        return {};
    }
    // Filling happens in the child, on its own tmpfs, so the parent's file system is never filled.
    if (fault == Fault::FullDisk && !fillUp(folder)) {
        ADD_FAILURE() << "cannot fill the file system of " << folder.toStdString();
        return {};
    }
    return folder;
}

QString mediaBeside(const QString& folder, const QString& fileName)
{
    // The parent of folder, not folder itself, so the media file lies outside the tmpfs mounted
    // over folder.
    return QFileInfo(folder).dir().filePath(fileName);
}

bool fillUp(const QString& folder)
{
    const QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".filler")));
    // O_TRUNC makes a repeated fill start from an empty filler.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    for (;;) {
        const ssize_t written = ::write(fd, block, sizeof block);
        // Short writes keep the loop going; it ends on the first write that returns zero or an
        // error.
        if (written > 0)
            continue;
        const int error = errno;
        ::close(fd);
        // Only ENOSPC means full; any other error, or a zero return, is a failure. The filler file
        // stays in place, so later writes keep failing.
        return written < 0 && error == ENOSPC;
    }
}

QString reasonOf(Fault fault)
{
    // EFBIG for the file-size limit and ENOSPC for the full file system, so tests can compare the
    // writer's message with this text.
    return QString::fromLocal8Bit(std::strerror(fault == Fault::FileSizeLimit ? EFBIG : ENOSPC));
}

Stamp stampOf(const QString& file)
{
    Stamp stamp;
    QFile in(file);
    // A file that cannot be opened leaves the digest empty.
    if (in.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&in);
        stamp.sha256 = hash.result();
    }
    stamp.modified = QFileInfo(file).lastModified();
    return stamp;
}

QStringList namesIn(const QString& folder)
{
    // Hidden and system entries are listed so that leftovers such as dot-files appear; sorting by
    // name lets two listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace writefaults
