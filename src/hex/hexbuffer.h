#pragma once

#include <QByteArray>
#include <QObject>

class QIODevice;

// Random access to a sequence of bytes by 64-bit offset. Reads never fail loudly: past the end
// they give fewer bytes or none. Buffers live on their document's thread (the GUI thread).
class HexBuffer : public QObject
{
    Q_OBJECT
public:
    explicit HexBuffer(QObject* parent = nullptr);

    virtual uchar at(qint64 offset);
    virtual bool accept(qint64 offset);
    virtual void replace(qint64 offset, const QByteArray& data);
    virtual bool read(QIODevice* device) = 0;
    virtual QByteArray read(qint64 offset, int length) = 0;
    virtual bool read(const QByteArray& data);
    virtual bool read(char* data, int size);
    virtual qint64 length() const = 0;
    virtual void insert(qint64 offset, const QByteArray& data) = 0;
    virtual void remove(qint64 offset, int length) = 0;
    virtual void write(QIODevice* device) = 0;
    virtual qint64 indexOf(const QByteArray& pattern, qint64 from) = 0;
    virtual qint64 lastIndexOf(const QByteArray& pattern, qint64 from) = 0;

    // What a change can do to the bytes. A document pushes no edit the buffer would drop, so a
    // read-only evidence file never gets an undo entry that claims a change.
    virtual bool canReplace() const { return true; }
    virtual bool canResize() const { return true; }
    virtual bool canSave() const { return true; }

    bool isEmpty() const { return length() <= 0; }

    // The bytes a read at `offset` of `length` can give: never past the end, never negative.
    static qint64 clampedLength(qint64 offset, qint64 length, qint64 total);
};
