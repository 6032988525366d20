/*
 * Declares the command that removes a byte range and restores it on undo.
 */
#pragma once

#include "hex/hexcommand.h"

class RemoveCommand : public HexCommand
{
public:
    RemoveCommand(HexBuffer* buffer, HexDocument* document, qint64 offset, int length, QUndoCommand* parent = nullptr);
    ~RemoveCommand() override;

    void undo() override;
    void redo() override;

};
