/*
 * Binds an undoable change to its buffer and document; QPointer turns the document null once it is
 * destroyed.
 */
#include "hex/hexcommand.h"

#include "hex/hexbuffer.h"
#include "hex/hexdocument.h"

HexCommand::HexCommand(HexBuffer* buffer, HexDocument* document, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_document(document)
    , m_buffer(buffer)
{
}

HexCommand::~HexCommand() = default;
