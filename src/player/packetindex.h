#pragma once

#include "core/base/asyncmodel.h"

// Stand-in for the frame table of the playing track: an AsyncModel whose cancel() resets it.
class PacketIndex : public AsyncModel
{
    Q_OBJECT
public:
    explicit PacketIndex(QObject* parent = nullptr);
    ~PacketIndex() override;

    QString url() const { return m_url; }
    int track() const { return m_track; }
    void cancel() override;

private:
    QString m_url;
    int m_track = -1;
};
