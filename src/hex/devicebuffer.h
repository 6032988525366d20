#pragma once

#include "hex/hexbuffer.h"

// Random access to an open device by seeking and reading on demand, so a file of any size is
// shown without loading it. Bytes can be overwritten in place on a writable device; they are
// never inserted or removed, and the buffer never writes its content elsewhere.
class DeviceBuffer : public HexBuffer
{
    Q_OBJECT
public:
    explicit DeviceBuffer(QObject* parent = nullptr);
    ~DeviceBuffer() override;

    uchar at(qint64 offset) override;
    void replace(qint64 offset, const QByteArray& data) override;
    using HexBuffer::read;
    // A device that is not open yet is opened read-write; one already open is served as it is
    // opened, so a read-only file stays read-only.
    bool read(QIODevice* device) override;
    QByteArray read(qint64 offset, int length) override;
    qint64 length() const override;
    void insert(qint64 offset, const QByteArray& data) override;
    void remove(qint64 offset, int length) override;
    void write(QIODevice* device) override;
    qint64 indexOf(const QByteArray& pattern, qint64 from) override;
    // The last occurrence that ends at or before `from`.
    qint64 lastIndexOf(const QByteArray& pattern, qint64 from) override;

    bool canReplace() const override;
    bool canResize() const override { return false; }
    bool canSave() const override { return false; }

    // Searches read the device in chunks of this many bytes (1 MiB), overlapping by the
    // pattern's length less one, so the GUI thread never holds a huge read.
    qint64 searchChunkSize() const { return m_searchChunkSize; }
    void setSearchChunkSize(qint64 bytes);

protected:
    QIODevice* device() const { return m_device; }

private:
    qint64 chunkFor(const QByteArray& pattern) const;

    QIODevice* m_device = nullptr;
    qint64 m_searchChunkSize = 1 << 20;
};
