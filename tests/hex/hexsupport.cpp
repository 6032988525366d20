/*
 * Provides file helpers for the hex tests. HexFiles keeps a QTemporaryDir and writes named files
 * into it, so they go with it. It also computes a SHA-256 hex digest of a file and counts this
 * process's open descriptors that resolve to a given file.
 */
#include "hexsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

HexFiles::HexFiles() = default;

QString HexFiles::path(const QString& name) const { return m_dir.filePath(name); }

QString HexFiles::write(const QString& name, const QByteArray& bytes)
{
    QFile f(path(name));
    // An empty string signals failure, whether the open failed or fewer bytes were written than
    // given.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return f.fileName();
}

QByteArray HexFiles::sha256(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty result rather than the digest of no data.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

int HexFiles::openDescriptors(const QString& path)
{
    // Each /proc/self/fd entry is a symbolic link to an open file, so matching its target against
    // the canonical path counts descriptors; this depends on /proc, as on Linux.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            ++count;
    }
    return count;
}
