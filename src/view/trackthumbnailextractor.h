#pragma once

#include "analysis/mediapacketmodel.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// The video tracks of one file, listed in the background, each with the audio track to
// play with it. (Thumbnails arrive with the track selection page.)
class TrackThumbnailExtractor : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(MediaPacketModel::ParseStatus status READ status NOTIFY statusChanged)

public:
    enum Roles { VideoStreamIndexRole = 257, AudioStreamIndexRole = 258 };

    struct Track {
        int videoStream = -1;
        int audioStream = -1;
        QString title;
    };

    explicit TrackThumbnailExtractor(QObject* parent = nullptr);
    ~TrackThumbnailExtractor() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    MediaPacketModel::ParseStatus status() const { return m_status; }

    void parse();
    void reset();

    // Lists the video tracks of a file (pure; runs on a worker thread).
    static std::vector<Track> listTracks(const QString& path);

signals:
    void urlChanged(const QString& url);
    void statusChanged(MediaPacketModel::ParseStatus status);

private:
    void setStatus(MediaPacketModel::ParseStatus status);

    QString m_url;
    MediaPacketModel::ParseStatus m_status = MediaPacketModel::Uninitialized;
    std::vector<Track> m_tracks;
    QFutureWatcher<std::vector<Track>> m_watcher;
    // Bumped by reset(): a listing started under an older generation never delivers.
    quint64 m_generation = 0;
};
