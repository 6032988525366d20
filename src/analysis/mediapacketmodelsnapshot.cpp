/*
 * Keeps a fixed set of row blocks, column keys and titles. The constructor sums the block sizes
 * into running totals, and value() searches those totals to turn a flat row number into a block
 * and an offset within it.
 */
#include "analysis/mediapacketmodelsnapshot.h"

#include "analysis/packetinfo.h"

#include <algorithm>

MediaPacketModelSnapshot::MediaPacketModelSnapshot(std::vector<PacketInfoBlock> blocks, std::vector<Key> columns,
                                                   QStringList titles)
    : m_blocks(std::move(blocks))
    , m_columns(std::move(columns))
    , m_titles(std::move(titles))
{
    m_blockEnds.reserve(m_blocks.size());
    for (const PacketInfoBlock& block : m_blocks) {
        m_rows += int(block.size());
        m_blockEnds.push_back(m_rows);
    }
}

QString MediaPacketModelSnapshot::title(int column) const
{
    return column >= 0 && column < m_titles.size() ? m_titles.at(column) : QString();
}

QVariant MediaPacketModelSnapshot::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || size_t(column) >= m_columns.size())
        return {};
    // With block sizes 3 and 2, blockEnds is {3, 5}; row 3 finds the end 5, so it lands in block 1
    // at offset 3 - 3 = 0.
    const auto at = std::upper_bound(m_blockEnds.begin(), m_blockEnds.end(), row);
    const size_t block = size_t(at - m_blockEnds.begin());
    const int offset = row - (block == 0 ? 0 : m_blockEnds[block - 1]);
    return m_blocks[block][offset]->value(m_columns[size_t(column)]);
}
