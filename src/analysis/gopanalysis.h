#pragma once

#include "analysis/mediapacketmodel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QModelIndex>
#include <QVariant>

#include <functional>
#include <memory>

class GopAnalysisPrivate;

// The groups of pictures of the video track, derived from the "Pict Type" column of the
// per-frame table while its analysis runs: one row per GOP (its letters and the row of its
// first frame), the frame counts by picture type and the metrics M, N and fixed GOP. A GOP is
// closed by the next "I", or by the end of the parse; the open GOP is in no count.
//
// Threading: lives on the GUI thread, like the followed model whose notifications drive it.
class GopAnalysis : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(MediaPacketModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(quint32 totalFrames READ totalFrames NOTIFY totalFramesChanged)
    Q_PROPERTY(quint32 PFrames READ PFrames NOTIFY PFramesChanged)
    Q_PROPERTY(quint32 IFrames READ IFrames NOTIFY IFramesChanged)
    Q_PROPERTY(quint32 BFrames READ BFrames NOTIFY BFramesChanged)
    Q_PROPERTY(bool fixedGOP READ fixedGOP NOTIFY fixedGOPChanged)
    Q_PROPERTY(int gopMetricM READ gopMetricM NOTIFY gopMetricMChanged)
    Q_PROPERTY(int gopMetricN READ gopMetricN NOTIFY gopMetricNChanged)
    Q_PROPERTY(MediaPacketModel::ParseStatus status READ status NOTIFY statusChanged)

public:
    enum Roles { GopRole = Qt::UserRole + 1, OffsetRole = Qt::UserRole + 2 };
    Q_ENUM(Roles)

    explicit GopAnalysis(QObject* parent = nullptr);
    ~GopAnalysis() override;

    MediaPacketModel* model() const;
    quint32 totalFrames() const;
    quint32 PFrames() const;
    quint32 IFrames() const;
    quint32 BFrames() const;
    bool fixedGOP() const;
    int gopMetricM() const;
    int gopMetricN() const;
    // The followed model's status; Uninitialized without one.
    MediaPacketModel::ParseStatus status() const;

    // Follows `model` (not owned) and reads the table it already holds.
    void setModel(MediaPacketModel* model);

    // Forwarded to the followed model; nothing without one.
    void parse();
    void suspend();
    void resume();
    void cancel();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The share of `count` in `total` in percent (0 for no total). The product is taken in 64
    // bits: count × 100 wraps in 32 from about 43 million frames.
    static float share(quint32 count, quint32 total);

signals:
    void modelChanged(MediaPacketModel* model);
    void totalFramesChanged(quint32 totalFrames);
    void PFramesChanged(quint32 PFrames);
    void IFramesChanged(quint32 IFrames);
    void BFramesChanged(quint32 BFrames);
    void fixedGOPChanged(bool fixedGOP);
    void gopMetricMChanged(int gopMetricM);
    void gopMetricNChanged(int gopMetricN);
    void statusChanged(MediaPacketModel::ParseStatus status);

protected:
    // What the analysis reads of a followed model: the table (cells, and the column keys as
    // horizontal header data under Qt::UserRole) and its parse status, whose changes arrive
    // through tableStatusChanged(). setModel() follows a MediaPacketModel this way; tests follow
    // a small table of their own. A null table follows nothing.
    void followTable(QAbstractItemModel* table, std::function<MediaPacketModel::ParseStatus()> status);
    void tableStatusChanged(MediaPacketModel::ParseStatus status);

private:
    friend class GopAnalysisPrivate;
    std::unique_ptr<GopAnalysisPrivate> d;
};
