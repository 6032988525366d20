/*
 * Wraps a QBuffer and reparents it, so it is deleted with this buffer. Copies it to any other
 * device in 4096-byte blocks from the start. A copy to itself does nothing.
 */
#include "hex/memoryrefbuffer.h"

#include <QBuffer>

MemoryRefBuffer::MemoryRefBuffer(QObject* parent)
    : DeviceBuffer(parent)
{
}

bool MemoryRefBuffer::read(QIODevice* device)
{
    auto* buffer = qobject_cast<QBuffer*>(device);
    if (!buffer)
        return false;
    buffer->setParent(this);
    return DeviceBuffer::read(buffer);
}

void MemoryRefBuffer::write(QIODevice* target)
{
    QIODevice* own = device();
    if (!own || !target || target == own)
        return;
    own->seek(0);
    while (!own->atEnd()) {
        const QByteArray block = own->read(4096);
        if (block.isEmpty())
            break;
        target->write(block);
    }
}
