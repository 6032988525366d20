/*
 * Builds documents over memory, read-on-demand or mapped file buffers, and routes every edit
 * through an undo command on the document's own stack. The factory functions create a buffer, fill
 * it and hand it to the constructor, which takes ownership by reparenting it. Each edit checks
 * what the buffer can do, pushes a command, then emits changed and dataChanged. setData swaps the
 * buffer and drops the undo history, because the commands were built over the old buffer. The
 * stack's clean state drives isModified and modifiedChanged.
 */
#include "hex/hexdocument.h"

#include "hex/devicebuffer.h"
#include "hex/hexbuffer.h"
#include "hex/insertcommand.h"
#include "hex/mappedfilebuffer.h"
#include "hex/memorybuffer.h"
#include "hex/removecommand.h"
#include "hex/replacecommand.h"

#include <QFile>
#include <QFileInfo>

HexDocument::HexDocument(HexBuffer* buffer, QObject* parent)
    : QObject(parent)
    , m_buffer(buffer)
{
    if (m_buffer)
        m_buffer->setParent(this);
    connect(&m_undoStack, &QUndoStack::canUndoChanged, this, &HexDocument::canUndoChanged);
    connect(&m_undoStack, &QUndoStack::canRedoChanged, this, &HexDocument::canRedoChanged);
    // Modified is the inverse of clean: clearModified marks the current stack index clean, and any
    // push, undo or redo away from it reports modified.
    connect(&m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

HexDocument::~HexDocument()
{
    // The commands refer to the buffer: drop them before the buffer goes with the children.
    m_undoStack.disconnect(this);
    m_undoStack.clear();
}

HexDocument* HexDocument::create(QObject* parent) { return fromMemory<MemoryBuffer>({}, parent); }

HexDocument* HexDocument::fromBuffer(HexBuffer* buffer, QObject* parent) { return new HexDocument(buffer, parent); }

HexDocument* HexDocument::fromFile(const QString& path, QObject* parent)
{
    QFile f(path);
    QByteArray data;
    // A file that cannot be opened still gives a document, an empty one, unlike fromLargeFile and
    // fromMappedFile, which return null.
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    return fromMemory<MemoryBuffer>(data, parent);
}

HexDocument* HexDocument::fromOpenedFile(const QString& path, bool mapped, QObject* parent)
{
    // Opened read-only before a buffer sees it: the bytes shown are evidence and nothing may
    // write them. Unbuffered, so a file changed on disk never gives stale bytes.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    // Allocated on the heap because fromDevice reparents it under the buffer, which then owns it;
    // when opening fails nothing owns it yet, so it is deleted here.
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        delete file;
        return nullptr;
    }
    return mapped ? fromDevice<MappedFileBuffer>(file, parent) : fromDevice<DeviceBuffer>(file, parent);
}

HexDocument* HexDocument::fromLargeFile(const QString& path, QObject* parent)
{
    return fromOpenedFile(path, false, parent);
}

HexDocument* HexDocument::fromMappedFile(const QString& path, QObject* parent)
{
    return fromOpenedFile(path, true, parent);
}

// Every query falls back to an empty answer when there is no buffer: false, byte 0, an empty
// array, length 0, or -1 for a search.
bool HexDocument::accept(qint64 offset) const { return m_buffer && m_buffer->accept(offset); }

uchar HexDocument::at(qint64 offset) const { return m_buffer ? m_buffer->at(offset) : 0; }

QByteArray HexDocument::read(qint64 offset, int len) const { return m_buffer ? m_buffer->read(offset, len) : QByteArray(); }

qint64 HexDocument::length() const { return m_buffer ? m_buffer->length() : 0; }

bool HexDocument::isEmpty() const { return !m_buffer || m_buffer->isEmpty(); }

bool HexDocument::isModified() const { return !m_undoStack.isClean(); }

bool HexDocument::canUndo() const { return m_undoStack.canUndo(); }

bool HexDocument::canRedo() const { return m_undoStack.canRedo(); }

qint64 HexDocument::indexOf(const QByteArray& pattern, qint64 from) const
{
    return m_buffer ? m_buffer->indexOf(pattern, from) : -1;
}

qint64 HexDocument::lastIndexOf(const QByteArray& pattern, qint64 from) const
{
    return m_buffer ? m_buffer->lastIndexOf(pattern, from) : -1;
}

void HexDocument::setData(const QByteArray& data)
{
    // The bytes go into a fresh memory buffer, which the overload below takes over.
    auto* buffer = new MemoryBuffer();
    buffer->read(data);
    setData(buffer);
}

void HexDocument::setData(HexBuffer* buffer)
{
    if (!buffer)
        return;
    // Cleared before the swap, since the queued commands refer to the old buffer and must not run
    // against the new one.
    m_undoStack.clear();
    buffer->setParent(this);
    HexBuffer* old = m_buffer;
    m_buffer = buffer;
    // deleteLater defers the deletion to the event loop, so the old buffer stays valid for the
    // rest of the current event.
    if (old)
        old->deleteLater();
    // The undo flags are announced as false whatever the stack emitted while clearing; reset tells
    // views the whole content changed.
    emit canUndoChanged(false);
    emit canRedoChanged(false);
    emit changed();
    emit reset();
}

void HexDocument::clearModified() { m_undoStack.setClean(); }

void HexDocument::undo()
{
    m_undoStack.undo();
    // changed is emitted even when there was nothing to undo.
    emit changed();
}

void HexDocument::redo()
{
    m_undoStack.redo();
    emit changed();
}

void HexDocument::insert(qlonglong offset, uchar b) { insert(offset, QByteArray(1, static_cast<char>(b))); }

void HexDocument::replace(qlonglong offset, uchar b) { replace(offset, QByteArray(1, static_cast<char>(b))); }

// Insertion needs a resizable buffer; an empty array or a fixed-size buffer leaves the stack and
// the signals untouched.
void HexDocument::insert(qlonglong offset, const QByteArray& data)
{
    if (!m_buffer || !m_buffer->canResize() || data.isEmpty())
        return;
    m_undoStack.push(new InsertCommand(m_buffer, this, offset, data));
    emit changed();
    emit dataChanged(data, offset, ChangeReason::Insert);
}

void HexDocument::replace(qlonglong offset, const QByteArray& data)
{
    if (!m_buffer || !m_buffer->canReplace() || data.isEmpty())
        return;
    m_undoStack.push(new ReplaceCommand(m_buffer, this, offset, data));
    emit changed();
    emit dataChanged(data, offset, ChangeReason::Replace);
}

void HexDocument::remove(qlonglong offset, int len)
{
    if (!m_buffer || !m_buffer->canResize() || len <= 0)
        return;
    // Read before the command runs, so dataChanged carries the removed bytes rather than the ones
    // that follow them. Example: removing 2 bytes at offset 5 from 00 11 22 33 44 55 66 reports 55
    // 66.
    const QByteArray removed = m_buffer->read(offset, len);
    m_undoStack.push(new RemoveCommand(m_buffer, this, offset, len));
    emit changed();
    emit dataChanged(removed, offset, ChangeReason::Remove);
}

bool HexDocument::saveTo(QIODevice* device)
{
    if (!device || !device->isWritable() || !m_buffer || !m_buffer->canSave())
        return false;
    // True once the buffer has been handed a writable device; marking the document unmodified is
    // left to clearModified.
    m_buffer->write(device);
    return true;
}
