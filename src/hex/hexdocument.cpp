#include "hex/hexdocument.h"

#include <QFile>

HexDocument::HexDocument(QFile* file, QObject* parent)
    : QObject(parent)
    , m_file(file)
{
    m_file->setParent(this);
}

HexDocument::~HexDocument() = default;

HexDocument* HexDocument::fromLargeFile(const QString& path, QObject* parent)
{
    auto* file = new QFile(path);
    file->open(QIODevice::ReadOnly); // a file that cannot be read gives an empty document
    return new HexDocument(file, parent);
}

qint64 HexDocument::length() const
{
    return m_file->isOpen() ? m_file->size() : 0;
}

QString HexDocument::path() const
{
    return m_file->fileName();
}

bool HexDocument::isOpen() const
{
    return m_file->isOpen();
}
