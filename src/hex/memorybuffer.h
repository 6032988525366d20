#pragma once

#include "hex/hexbuffer.h"

// A private copy of all bytes in memory; the only buffer that can grow and shrink.
class MemoryBuffer : public HexBuffer
{
    Q_OBJECT
public:
    explicit MemoryBuffer(QObject* parent = nullptr);

    uchar at(qint64 offset) override;
    using HexBuffer::read;
    bool read(QIODevice* device) override;
    QByteArray read(qint64 offset, int length) override;
    qint64 length() const override;
    void insert(qint64 offset, const QByteArray& data) override;
    void remove(qint64 offset, int length) override;
    void write(QIODevice* device) override;
    qint64 indexOf(const QByteArray& pattern, qint64 from) override;
    // The last occurrence that starts at or before `from`.
    qint64 lastIndexOf(const QByteArray& pattern, qint64 from) override;

private:
    QByteArray m_data;
};
