/*
 * Decides whether two existing paths are one file: empty or missing paths never match, equal
 * canonical paths do, and otherwise stat compares device and inode.
 */
#include "base/samefile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool isSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (!first.exists() || !second.exists())
        return false;
    const QString canonical = first.canonicalFilePath();
    // An empty canonical path means resolution failed; this check stops two failures from counting
    // as a match.
    if (!canonical.isEmpty() && canonical == second.canonicalFilePath())
        return true;
    struct stat sa{};
    struct stat sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
