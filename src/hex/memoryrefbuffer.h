#pragma once

#include "hex/devicebuffer.h"

// A device buffer over a QBuffer whose bytes belong to someone else.
class MemoryRefBuffer : public DeviceBuffer
{
    Q_OBJECT
public:
    explicit MemoryRefBuffer(QObject* parent = nullptr);

    using DeviceBuffer::read;
    bool read(QIODevice* device) override;
    void write(QIODevice* target) override;
    bool canSave() const override { return device() != nullptr; }
};
