#pragma once

#include <QByteArray>
#include <QPointer>
#include <QUndoCommand>

class HexBuffer;
class HexDocument;

// An undoable change of a document's buffer; the document is told of what an undo changed.
class HexCommand : public QUndoCommand
{
public:
    HexCommand(HexBuffer* buffer, HexDocument* document, QUndoCommand* parent = nullptr);
    ~HexCommand() override;

protected:
    QPointer<HexDocument> m_document;
    HexBuffer* m_buffer;
    qint64 m_offset = 0;
    int m_length = 0;
    QByteArray m_data;
};
