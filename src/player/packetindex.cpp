#include "player/packetindex.h"

PacketIndex::PacketIndex(QObject* parent)
    : AsyncModel(parent)
{
}

PacketIndex::~PacketIndex() = default;

void PacketIndex::cancel()
{
    m_url.clear();
    m_track = -1;
    setState(UNINITIALIZED);
}
