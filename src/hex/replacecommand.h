/*
 * Declares the command that overwrites bytes in place and keeps the overwritten bytes for undo.
 */
#pragma once

#include "hex/hexcommand.h"

class ReplaceCommand : public HexCommand
{
public:
    ReplaceCommand(HexBuffer* buffer, HexDocument* document, qint64 offset, const QByteArray& data, QUndoCommand* parent = nullptr);
    ~ReplaceCommand() override;

    void undo() override;
    void redo() override;

private:
    QByteArray m_oldData;
};
