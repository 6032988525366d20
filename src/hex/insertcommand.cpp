/*
 * Undoable insertion of bytes at an offset: redo inserts them into the buffer, and undo removes
 * the same count again and reports the removal through the document's dataChanged.
 */
#include "hex/insertcommand.h"

#include "hex/hexbuffer.h"
#include "hex/hexdocument.h"

InsertCommand::InsertCommand(HexBuffer* buffer, HexDocument* document, qint64 offset, const QByteArray& data,
                             QUndoCommand* parent)
    : HexCommand(buffer, document, parent)
{
    m_offset = offset;
    m_data = data;
}

InsertCommand::~InsertCommand() = default;

void InsertCommand::undo()
{
    m_buffer->remove(m_offset, static_cast<int>(m_data.size()));
    if (m_document)
        emit m_document->dataChanged(m_data, m_offset, HexDocument::ChangeReason::Remove);
}

void InsertCommand::redo() { m_buffer->insert(m_offset, m_data); }
