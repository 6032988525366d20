/*
 * Serves a HexBuffer straight from a QIODevice: each read seeks and reads only the bytes asked
 * for. Overwrites go to the device in place, while insert, remove and write do nothing. Searches
 * walk the device in overlapping chunks sized by chunkFor. The device is owned only when it is
 * parented to this buffer.
 */
#include "hex/devicebuffer.h"

#include <QIODevice>

#include <algorithm>

DeviceBuffer::DeviceBuffer(QObject* parent)
    : HexBuffer(parent)
{
}

DeviceBuffer::~DeviceBuffer()
{
    // Only a device parented to this buffer is closed and deleted, such as the QBuffer made by
    // HexBuffer::read(const QByteArray&); a device owned elsewhere is left alone. It is detached
    // first so that the QObject destructor does not delete it along with the other children.
    if (m_device && m_device->parent() == this) {
        if (m_device->isOpen())
            m_device->close();
        m_device->setParent(nullptr);
        m_device->deleteLater();
    }
    m_device = nullptr;
}

uchar DeviceBuffer::at(qint64 offset)
{
    const QByteArray b = read(offset, 1);
    // A read past the end gives zero instead of failing.
    return b.isEmpty() ? 0 : static_cast<uchar>(b.at(0));
}

void DeviceBuffer::replace(qint64 offset, const QByteArray& data)
{
    // Returns silently when the device is read-only or the seek fails; the bytes are overwritten,
    // and the length changes only if the data runs past the end.
    if (!canReplace() || offset < 0 || !m_device->seek(offset))
        return;
    m_device->write(data);
}

bool DeviceBuffer::read(QIODevice* device)
{
    // The pointer is kept even when opening fails, so later reads go to that device.
    m_device = device;
    if (!m_device)
        return false;
    if (!m_device->isOpen())
        m_device->open(QIODevice::ReadWrite);
    return m_device->isOpen();
}

QByteArray DeviceBuffer::read(qint64 offset, int length)
{
    if (!m_device)
        return {};
    // The size is asked anew on every read: a file that shrank gives short reads, and a huge
    // request allocates only what remains.
    const qint64 n = clampedLength(offset, length, m_device->size());
    if (n <= 0 || !m_device->seek(offset))
        return {};
    return m_device->read(n);
}

qint64 DeviceBuffer::length() const { return m_device ? m_device->size() : 0; }

void DeviceBuffer::insert(qint64, const QByteArray&) {}

void DeviceBuffer::remove(qint64, int) {}

void DeviceBuffer::write(QIODevice*) {}

bool DeviceBuffer::canReplace() const { return m_device && m_device->isWritable(); }

void DeviceBuffer::setSearchChunkSize(qint64 bytes) { m_searchChunkSize = std::max<qint64>(bytes, 1); }

qint64 DeviceBuffer::chunkFor(const QByteArray& pattern) const
{
    // A chunk longer than the overlap always moves the search on.
    return std::max<qint64>(m_searchChunkSize, 2 * pattern.size());
}

qint64 DeviceBuffer::indexOf(const QByteArray& pattern, qint64 from)
{
    if (!m_device || pattern.isEmpty())
        return -1;
    const qint64 size = m_device->size();
    const qint64 chunk = chunkFor(pattern);
    for (qint64 start = std::max<qint64>(from, 0); start < size;) {
        // The read is capped by the bytes left, so the last chunk can be short.
        const QByteArray data = read(start, static_cast<int>(std::min(chunk, size - start)));
        if (data.isEmpty())
            return -1;
        const qsizetype index = data.indexOf(pattern);
        if (index >= 0)
            return start + index;
        if (start + data.size() >= size)
            return -1;
        // Steps back by the pattern's length less one so that a match across the boundary is
        // found: with a 1 MiB chunk and a 4-byte pattern, the next start is 1048573.
        start += data.size() - (pattern.size() - 1);
    }
    return -1;
}

qint64 DeviceBuffer::lastIndexOf(const QByteArray& pattern, qint64 from)
{
    if (!m_device || pattern.isEmpty() || from < 0)
        return -1;
    const qint64 chunk = chunkFor(pattern);
    // from is clamped to the size, so a search from beyond the end starts at the last byte.
    for (qint64 end = std::min(from, m_device->size());;) {
        const qint64 start = std::max<qint64>(end - chunk, 0);
        const QByteArray data = read(start, static_cast<int>(end - start));
        // A window shorter than the pattern cannot hold a match.
        const qsizetype index = data.size() >= pattern.size() ? data.lastIndexOf(pattern) : -1;
        if (index >= 0)
            return start + index;
        if (start == 0)
            return -1;
        // The next window ends pattern − 1 bytes into this one, so a match that crosses the
        // window's start is still seen.
        end = start + pattern.size() - 1;
    }
}
