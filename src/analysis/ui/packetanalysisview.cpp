/*
 * Shows a centred "Frame Analysis" label and holds the audio and video packet models in QPointers,
 * which read as null once a model is destroyed.
 */
#include "analysis/ui/packetanalysisview.h"

#include "analysis/mediapacketmodel.h"

#include <QLabel>
#include <QVBoxLayout>

PacketAnalysisView::PacketAnalysisView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Frame Analysis"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

PacketAnalysisView::~PacketAnalysisView() = default;

void PacketAnalysisView::setAudioModel(MediaPacketModel* model)
{
    // Setting the same model again does nothing.
    if (m_audioModel == model)
        return;
    m_audioModel = model;
}

void PacketAnalysisView::setVideoModel(MediaPacketModel* model)
{
    if (m_videoModel == model)
        return;
    m_videoModel = model;
}
