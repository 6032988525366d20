/*
 * Undoable overwrite. redo saves the bytes that lie under the new data, and undo writes them back
 * and reports a Replace change.
 */
#include "hex/replacecommand.h"

#include "hex/hexbuffer.h"
#include "hex/hexdocument.h"

ReplaceCommand::ReplaceCommand(HexBuffer* buffer, HexDocument* document, qint64 offset, const QByteArray& data,
                               QUndoCommand* parent)
    : HexCommand(buffer, document, parent)
{
    m_offset = offset;
    m_data = data;
}

ReplaceCommand::~ReplaceCommand() = default;

void ReplaceCommand::undo()
{
    m_buffer->replace(m_offset, m_oldData);
    if (m_document)
        emit m_document->dataChanged(m_oldData, m_offset, HexDocument::ChangeReason::Replace);
}

void ReplaceCommand::redo()
{
    m_oldData = m_buffer->read(m_offset, static_cast<int>(m_data.size()));
    // Only as many bytes as could be read are written, so the buffer never grows. For example, if
    // 2 of 4 bytes are read near the end, only the first 2 new bytes are written.
    m_buffer->replace(m_offset, m_oldData.size() == m_data.size() ? m_data : m_data.left(m_oldData.size()));
}
