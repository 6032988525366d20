#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QUndoStack>

class HexBuffer;

// The editable byte sequence a hex view shows: a buffer plus an undo stack. Every change goes
// through an undo command. A change the buffer cannot take (a read-only file; inserting into a
// file on disk) pushes nothing and announces nothing, so the open evidence file can never be
// written through a document. GUI thread only; signals are direct.
class HexDocument : public QObject
{
    Q_OBJECT
public:
    enum class ChangeReason { Insert = 0, Remove = 1, Replace = 2 };
    Q_ENUM(ChangeReason)
    enum class FindDirection { Forward = 0, Backward = 1 };
    Q_ENUM(FindDirection)

    explicit HexDocument(HexBuffer* buffer, QObject* parent = nullptr);
    ~HexDocument() override;

    template<typename T>
    static HexDocument* fromDevice(QIODevice* device, QObject* parent);
    template<typename T>
    static HexDocument* fromMemory(const QByteArray& data, QObject* parent);
    static HexDocument* create(QObject* parent);
    static HexDocument* fromBuffer(HexBuffer* buffer, QObject* parent);
    static HexDocument* fromFile(const QString& path, QObject* parent);
    // The file opened read-only and read on demand; null when it cannot be read.
    static HexDocument* fromLargeFile(const QString& path, QObject* parent);
    // The file opened read-only and mapped whole; null when it cannot be read or mapped.
    static HexDocument* fromMappedFile(const QString& path, QObject* parent);

    bool accept(qint64 offset) const;
    uchar at(qint64 offset) const;
    QByteArray read(qint64 offset, int len) const;
    qint64 length() const;
    bool isEmpty() const;
    bool isModified() const;
    bool canUndo() const;
    bool canRedo() const;
    qint64 indexOf(const QByteArray& pattern, qint64 from) const;
    qint64 lastIndexOf(const QByteArray& pattern, qint64 from) const;
    HexBuffer* buffer() const { return m_buffer; }

    void setData(const QByteArray& data);
    void setData(HexBuffer* buffer);

public slots:
    void clearModified();
    void undo();
    void redo();
    void insert(qlonglong offset, uchar b);
    void replace(qlonglong offset, uchar b);
    void insert(qlonglong offset, const QByteArray& data);
    void replace(qlonglong offset, const QByteArray& data);
    void remove(qlonglong offset, int len);
    // False when the device is not writable or the buffer cannot write its content (a file read
    // on demand).
    bool saveTo(QIODevice* device);

signals:
    void modifiedChanged(bool modified);
    void canUndoChanged(bool canundo);
    void canRedoChanged(bool canredo);
    void dataChanged(const QByteArray& data, qulonglong offset, HexDocument::ChangeReason reason);
    void changed();
    void reset();

private:
    static HexDocument* fromOpenedFile(const QString& path, bool mapped, QObject* parent);

    HexBuffer* m_buffer; // owned: the document is its parent
    QUndoStack m_undoStack;
};

template<typename T>
HexDocument* HexDocument::fromDevice(QIODevice* device, QObject* parent)
{
    auto* buffer = new T(parent);
    if (device)
        device->setParent(buffer);
    if (!buffer->read(device)) {
        // Not left behind under the parent: it would keep the file open for nothing.
        delete buffer;
        return nullptr;
    }
    return new HexDocument(buffer, parent);
}

template<typename T>
HexDocument* HexDocument::fromMemory(const QByteArray& data, QObject* parent)
{
    auto* buffer = new T();
    buffer->read(data);
    return new HexDocument(buffer, parent);
}
