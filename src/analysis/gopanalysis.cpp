#include "analysis/gopanalysis.h"

#include "analysis/mediapacketmodel.h"

GopAnalysis::GopAnalysis(QObject* parent)
    : QAbstractListModel(parent)
{
}

GopAnalysis::~GopAnalysis() = default;

int GopAnalysis::rowCount(const QModelIndex&) const
{
    return 0;
}

QVariant GopAnalysis::data(const QModelIndex&, int) const
{
    return {};
}

void GopAnalysis::setModel(MediaPacketModel* model)
{
    m_model = model;
}
