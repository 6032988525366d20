/*
 * Declares the undo command that inserts a run of bytes into a buffer.
 */
#pragma once

#include "hex/hexcommand.h"

class InsertCommand : public HexCommand
{
public:
    InsertCommand(HexBuffer* buffer, HexDocument* document, qint64 offset, const QByteArray& data, QUndoCommand* parent = nullptr);
    ~InsertCommand() override;

    void undo() override;
    void redo() override;

};
