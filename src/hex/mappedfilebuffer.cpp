/*
 * Serves a QFile's bytes from one memory mapping of the whole file. read(device) accepts only a
 * QFile, passes it to DeviceBuffer, then maps it, and succeeds only if a mapping exists. Byte
 * reads are bounded by both the mapped size and the file's current size. Writing to the buffer's
 * own file only remaps it, while writing to another device copies the mapped bytes. remap and
 * unmap keep m_mapped and m_mappedSize in step, so no mapping always means a size of zero.
 */
#include "hex/mappedfilebuffer.h"

#include <QFile>

#include <algorithm>

MappedFileBuffer::MappedFileBuffer(QObject* parent)
    : DeviceBuffer(parent)
{
}

MappedFileBuffer::~MappedFileBuffer()
{
    if (file() && file()->parent() == this)
        unmap();
}

QFile* MappedFileBuffer::file() const { return qobject_cast<QFile*>(device()); }

bool MappedFileBuffer::read(QIODevice* device)
{
    if (!qobject_cast<QFile*>(device))
        return false;
    if (!DeviceBuffer::read(device))
        return false;
    remap();
    // An empty file is never mapped, so reading one reports failure.
    return m_mapped != nullptr;
}

QByteArray MappedFileBuffer::read(qint64 offset, int length)
{
    if (!m_mapped)
        return {};
    // Bounded by the file's current size as well as the mapping: touching mapped pages past
    // the end of a file that shrank would fault.
    const qint64 total = std::min(m_mappedSize, file()->size());
    const qint64 n = clampedLength(offset, length, total);
    if (n <= 0)
        return {};
    // fromRawData does not copy, so the array points into the mapping and must not outlive the
    // next remap or unmap.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(m_mapped + offset), n);
}

void MappedFileBuffer::write(QIODevice* target)
{
    QFile* own = file();
    if (!own || !target)
        return;
    if (target == own) {
        // Writing back to itself only refreshes the mapping to the file's current size.
        remap();
        return;
    }
    if (m_mapped)
        target->write(reinterpret_cast<const char*>(m_mapped), std::min(m_mappedSize, own->size()));
}

void MappedFileBuffer::remap()
{
    QFile* own = file();
    if (!own)
        return;
    unmap();
    m_mappedSize = own->size();
    m_mapped = m_mappedSize > 0 ? own->map(0, m_mappedSize) : nullptr;
    if (!m_mapped)
        m_mappedSize = 0;
}

void MappedFileBuffer::unmap()
{
    if (m_mapped && file())
        file()->unmap(m_mapped);
    m_mapped = nullptr;
    m_mappedSize = 0;
}
