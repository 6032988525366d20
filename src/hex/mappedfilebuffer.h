#pragma once

#include "hex/devicebuffer.h"

class QFile;

// A device buffer over a QFile whose reads come from a memory mapping of the whole file.
class MappedFileBuffer : public DeviceBuffer
{
    Q_OBJECT
public:
    explicit MappedFileBuffer(QObject* parent = nullptr);
    ~MappedFileBuffer() override;

    using DeviceBuffer::read;
    bool read(QIODevice* device) override;
    // A view of the mapped bytes, without a copy.
    QByteArray read(qint64 offset, int length) override;
    void write(QIODevice* target) override;
    bool canSave() const override { return m_mapped != nullptr; }

    void remap();

private:
    QFile* file() const;
    void unmap();

    uchar* m_mapped = nullptr;
    qint64 m_mappedSize = 0;
};
