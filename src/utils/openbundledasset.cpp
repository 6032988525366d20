/*
 * Resolves a path relative to an installed folder and hands the file to the desktop's default
 * opener. bundledAssetPath refuses empty, absolute and upward-climbing paths, so a resolved path
 * stays under the given folder.
 */
#include "utils/openbundledasset.h"

#include "utils/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool openBundledAsset(const QString& relativePath)
{
    // Without a folder, paths resolve against the directory of the running executable.
    return openBundledAsset(relativePath, QCoreApplication::applicationDirPath());
}

bool openBundledAsset(const QString& relativePath, const QString& installedFolder)
{
    // nativePath serves only the log message; the real lookup below uses relativePath unchanged.
    const QString nativePath = QDir::toNativeSeparators(QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString path = bundledAssetPath(relativePath, installedFolder);
    // Refused paths and paths that are missing or are directories all return false before anything
    // is launched.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        qCDebug(lcUtils) << "failed to get asset path for" << nativePath;
        return false;
    }
    // The desktop's opener runs detached; its answer is whether it could be started.
    const bool launched = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    qCDebug(lcUtils) << "Launcher::LaunchFileAsync lauchSucceed " << "y" << "ret" << (launched ? "y" : "n");
    return launched;
}

QString bundledAssetPath(const QString& relativePath, const QString& installedFolder)
{
    // Backslashes become slashes before cleaning, so Windows-style input is normalised the same
    // way.
    const QString relative = QDir::cleanPath(QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // For example, "Assets/../../x" cleans to "../x" and is refused, "a/.." cleans to "." and is
    // refused, and "Assets/./n.txt" becomes "Assets/n.txt".
    if (relative.isEmpty() || relative == QLatin1String(".") || QDir::isAbsolutePath(relative) ||
        relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return QString();
    return QDir::cleanPath(QDir(installedFolder).absolutePath() + QLatin1Char('/') + relative);
}
