#pragma once

#include <QObject>

class QFile;

// Stand-in for the hex document of the open file: it holds the file open read-only; the
// file under examination is never written.
class HexDocument : public QObject
{
    Q_OBJECT
public:
    ~HexDocument() override;

    static HexDocument* fromLargeFile(const QString& path, QObject* parent);

    qint64 length() const;
    QString path() const;
    bool isOpen() const;

private:
    HexDocument(QFile* file, QObject* parent);
    QFile* m_file;
};
