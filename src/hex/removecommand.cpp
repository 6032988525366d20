/*
 * Undoable removal of a byte range. redo reads the bytes before removing them. That lets undo
 * insert the same bytes at the same offset and report an Insert change to the document.
 */
#include "hex/removecommand.h"

#include "hex/hexbuffer.h"
#include "hex/hexdocument.h"

RemoveCommand::RemoveCommand(HexBuffer* buffer, HexDocument* document, qint64 offset, int length,
                             QUndoCommand* parent)
    : HexCommand(buffer, document, parent)
{
    m_offset = offset;
    m_length = length;
}

RemoveCommand::~RemoveCommand() = default;

void RemoveCommand::undo()
{
    m_buffer->insert(m_offset, m_data);
    if (m_document)
        emit m_document->dataChanged(m_data, m_offset, HexDocument::ChangeReason::Insert);
}

void RemoveCommand::redo()
{
    m_data = m_buffer->read(m_offset, m_length);
    m_buffer->remove(m_offset, m_length);
}
