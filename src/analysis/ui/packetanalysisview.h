#pragma once

#include <QPointer>
#include <QWidget>

#include "analysis/mediapacketmodel.h"

// Stand-in for the frame analysis page until the per-frame table view exists: it keeps the
// two packet models it was given.
class PacketAnalysisView : public QWidget
{
    Q_OBJECT
public:
    explicit PacketAnalysisView(QWidget* parent = nullptr);
    ~PacketAnalysisView() override;

    MediaPacketModel* audioModel() const { return m_audioModel; }
    MediaPacketModel* videoModel() const { return m_videoModel; }
    void setAudioModel(MediaPacketModel* model);
    void setVideoModel(MediaPacketModel* model);

private:
    QPointer<MediaPacketModel> m_audioModel;
    QPointer<MediaPacketModel> m_videoModel;
};
