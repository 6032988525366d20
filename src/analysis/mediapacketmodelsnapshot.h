#pragma once

#include "analysis/mediapacketmodel.h"
#include "analysis/parseresult.h"

#include <QString>
#include <QStringList>

#include <vector>

// The rows and columns of a MediaPacketModel as they were at one moment, for a reader on
// another thread (the CSV export).
//
// Threading: made on the GUI thread by MediaPacketModel::snapshot(), never changed after, so
// any thread may read it. It shares the model's blocks, whose records are not changed once
// reported: a later block, reset or new parse of the model leaves it as it was.
class MediaPacketModelSnapshot
{
public:
    using Key = MediaPacketModel::Key;

    MediaPacketModelSnapshot(std::vector<PacketInfoBlock> blocks, std::vector<Key> columns, QStringList titles);

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    // The column's title as the model's header shows it; empty out of range.
    QString title(int column) const;
    // The key of a column; the column must be in range.
    Key key(int column) const { return m_columns[size_t(column)]; }
    // The blocks of records, in row order.
    const std::vector<PacketInfoBlock>& blocks() const { return m_blocks; }
    // The value of a cell as the model's display role gives it; invalid out of range.
    QVariant value(int row, int column) const;

private:
    std::vector<PacketInfoBlock> m_blocks;
    // m_blockEnds[i]: the rows of blocks 0..i.
    std::vector<int> m_blockEnds;
    std::vector<Key> m_columns;
    QStringList m_titles;
    int m_rows = 0;
};
