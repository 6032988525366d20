/*
 * Gives a buffer the operations that can be built from its pure virtuals: single-byte reads,
 * replace as remove then insert, and loading raw bytes through a QBuffer child.
 */
#include "hex/hexbuffer.h"

#include <QBuffer>

#include <algorithm>

HexBuffer::HexBuffer(QObject* parent)
    : QObject(parent)
{
}

uchar HexBuffer::at(qint64 offset)
{
    const QByteArray b = read(offset, 1);
    return b.isEmpty() ? 0 : static_cast<uchar>(b.at(0));
}

bool HexBuffer::accept(qint64) { return true; }

void HexBuffer::replace(qint64 offset, const QByteArray& data)
{
    // Removes exactly as many bytes as it inserts, so the length stays the same.
    remove(offset, static_cast<int>(data.size()));
    insert(offset, data);
}

bool HexBuffer::read(const QByteArray& data)
{
    // Being a child of this buffer, the QBuffer is closed and deleted by DeviceBuffer's
    // destructor.
    auto* buffer = new QBuffer(this);
    buffer->setData(data);
    if (!buffer->isOpen())
        buffer->open(QBuffer::ReadWrite);
    return read(static_cast<QIODevice*>(buffer));
}

bool HexBuffer::read(char* data, int size)
{
    return read(QByteArray(data, std::max(size, 0)));
}

qint64 HexBuffer::clampedLength(qint64 offset, qint64 length, qint64 total)
{
    if (offset < 0 || length <= 0 || offset >= total)
        return 0;
    // Example: offset 8 and length 10 in 12 bytes give 4.
    return std::min(length, total - offset);
}
