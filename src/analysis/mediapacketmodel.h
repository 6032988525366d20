#pragma once

#include <QAbstractTableModel>
#include <QString>

// Stand-in for the per-frame table of one track: it keeps the file and the track.
class MediaPacketModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(int track READ track WRITE setTrack NOTIFY trackChanged)

public:
    enum ParseStatus { Uninitialized = 0, Parsing = 1, Parsed = 2, Paused = 3 };
    Q_ENUM(ParseStatus)

    explicit MediaPacketModel(QObject* parent = nullptr);
    ~MediaPacketModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString url() const { return m_url; }
    int track() const { return m_track; }
    void setUrl(const QString& url);
    void setTrack(int track);

signals:
    void urlChanged(const QString& url);
    void trackChanged(int track);

private:
    QString m_url;
    int m_track = -1;
};
