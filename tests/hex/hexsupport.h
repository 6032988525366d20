#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Small files for the hex tests, made in a temporary folder that goes with the test.
class HexFiles
{
public:
    HexFiles();
    QString write(const QString& name, const QByteArray& bytes);
    QString path(const QString& name) const;
    static QByteArray sha256(const QString& path);
    // Open descriptors of this process that point at `path`.
    static int openDescriptors(const QString& path);

private:
    QTemporaryDir m_dir;
};
