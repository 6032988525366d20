#include "analysis/mediapacketmodel.h"

MediaPacketModel::MediaPacketModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

MediaPacketModel::~MediaPacketModel() = default;

int MediaPacketModel::rowCount(const QModelIndex&) const
{
    return 0;
}

int MediaPacketModel::columnCount(const QModelIndex&) const
{
    return 0;
}

QVariant MediaPacketModel::data(const QModelIndex&, int) const
{
    return {};
}

void MediaPacketModel::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged(m_url);
}

void MediaPacketModel::setTrack(int track)
{
    if (m_track == track)
        return;
    m_track = track;
    emit trackChanged(track);
}
