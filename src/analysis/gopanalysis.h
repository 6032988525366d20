#pragma once

#include "analysis/mediapacketmodel.h"

#include <QAbstractListModel>
#include <QPointer>

// Stand-in for the GOP list of a per-frame model: it only follows the model it is given.
class GopAnalysis : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit GopAnalysis(QObject* parent = nullptr);
    ~GopAnalysis() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    MediaPacketModel* model() const { return m_model; }
    void setModel(MediaPacketModel* model);

private:
    QPointer<MediaPacketModel> m_model;
};
