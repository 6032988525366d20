#pragma once

#include "base/asyncmodel.h"

#include <QByteArray>
#include <QString>

#include <memory>

class FileHashingPrivate;

// The digest of the whole open media file, computed as one job on the global thread pool and
// reported through the job state. A changed file or algorithm abandons the running job: it
// stops reading and its result is never shown. A read error ends FAILED, never as a digest of
// part of the file. Lives on the GUI thread; the job touches only its own copies.
class FileHashing : public AsyncModel
{
    Q_OBJECT
    Q_PROPERTY(Algorithm algorithm READ algorithm WRITE setAlgorithm NOTIFY algorithmChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QByteArray hash READ hash NOTIFY hashChanged)
public:
    enum Algorithm { MD5 = 0, SHA1 = 1, SHA256 = 2 };
    Q_ENUM(Algorithm)

    explicit FileHashing(QObject* parent = nullptr);
    ~FileHashing() override;

    Algorithm algorithm() const;
    QString url() const;
    const QByteArray& hash() const;

    void setAlgorithm(Algorithm algorithm);
    void setUrl(const QString& url);
    void hashFile();

signals:
    void algorithmChanged(FileHashing::Algorithm algorithm);
    void urlChanged(const QString& url);
    void hashChanged(const QByteArray& hash);

private:
    std::unique_ptr<FileHashingPrivate> d;
};
