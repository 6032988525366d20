/*
 * Keeps every byte in one QByteArray filled by readAll. Each accessor clamps to the array's
 * bounds, so an out-of-range offset gives 0, an empty result or no change rather than an error.
 */
#include "hex/memorybuffer.h"

#include <QIODevice>

MemoryBuffer::MemoryBuffer(QObject* parent)
    : HexBuffer(parent)
{
}

uchar MemoryBuffer::at(qint64 offset)
{
    return offset >= 0 && offset < m_data.size() ? static_cast<uchar>(m_data.at(offset)) : 0;
}

bool MemoryBuffer::read(QIODevice* device)
{
    // A null device leaves the buffer empty and still counts as success.
    m_data = device ? device->readAll() : QByteArray();
    return true;
}

QByteArray MemoryBuffer::read(qint64 offset, int length)
{
    const qint64 n = clampedLength(offset, length, m_data.size());
    return n > 0 ? m_data.mid(offset, n) : QByteArray();
}

qint64 MemoryBuffer::length() const { return m_data.size(); }

void MemoryBuffer::insert(qint64 offset, const QByteArray& data)
{
    // An offset equal to the size appends.
    if (offset < 0 || offset > m_data.size())
        return;
    m_data.insert(offset, data);
}

void MemoryBuffer::remove(qint64 offset, int length)
{
    const qint64 n = clampedLength(offset, length, m_data.size());
    if (n > 0)
        m_data.remove(offset, n);
}

void MemoryBuffer::write(QIODevice* device)
{
    if (device)
        device->write(m_data);
}

qint64 MemoryBuffer::indexOf(const QByteArray& pattern, qint64 from)
{
    // An empty pattern never matches.
    if (pattern.isEmpty())
        return -1;
    return m_data.indexOf(pattern, std::max<qint64>(from, 0));
}

qint64 MemoryBuffer::lastIndexOf(const QByteArray& pattern, qint64 from)
{
    // A negative start finds nothing instead of searching from the end.
    if (pattern.isEmpty() || from < 0)
        return -1;
    return m_data.lastIndexOf(pattern, from);
}
