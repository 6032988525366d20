/*
 * Turns failed writes into reasons for the user: the device's error text first, the errno text as
 * fallback, and checks on the target's folder before writing.
 */
#include "base/writefailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace writefailure {

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

QString systemReason(int errnum)
{
    if (errnum == 0)
        return QCoreApplication::translate("WriteFailure", "Unknown error");
    return QString::fromLocal8Bit(std::strerror(errnum));
}

QString deviceReason(const QFileDevice& device, int errnum)
{
    const QString text = device.errorString();
    if (!text.isEmpty() && text != QLatin1String("Unknown error"))
        return text;
    return systemReason(errnum);
}

QString commitWhole(QSaveFile& file)
{
    // errno is cleared so a value left over from an earlier call is not blamed for this failure.
    errno = 0;
    // An error already recorded on the file, or a flush that fails, drops the temporary file
    // rather than committing a partial one.
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        const QString reason = deviceReason(file, errno);
        file.cancelWriting();
        return reason;
    }
    errno = 0;
    if (!file.commit())
        return deviceReason(file, errno);
    return {};
}

QString targetProblem(const QString& path)
{
    const QFileInfo target(path);
    if (target.isDir())
        return QCoreApplication::translate("WriteFailure", "%1 is a folder").arg(QDir::toNativeSeparators(path));
    // absolutePath is the containing folder, so "out/a.png" checks that "out" exists and is a
    // folder.
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QCoreApplication::translate("WriteFailure", "the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return QCoreApplication::translate("WriteFailure", "%1 is not a folder")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return {};
}

} // namespace writefailure
