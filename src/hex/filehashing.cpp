#include "hex/filehashing.h"

FileHashing::FileHashing(QObject* parent)
    : AsyncModel(parent)
{
}

FileHashing::~FileHashing() = default;

void FileHashing::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged(m_url);
    cancel();
    reset();
}
