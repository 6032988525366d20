#pragma once

#include <QAbstractListModel>
#include <QString>

#include <memory>

class TrackThumbnailExtractorPrivate;

// The video tracks of one media file, each with its title, the audio track to play with it
// and a 320 x 180 thumbnail, listed by one background task per file.
//
// Threads: the model lives on the GUI thread and takes no lock. The listing runs as one task
// on Qt's global thread pool; it owns its FFmpeg contexts and a copy of the URL and touches
// nothing of the model. Rows travel back through the task's future (guarded by the future's
// own lock) and every change of rows, status and progress happens on the GUI thread through
// the future watcher's queued notifications.
class TrackThumbnailExtractor : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(ParseStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(int progressMax READ progressMax NOTIFY progressMaxChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)

public:
    enum ParseStatus { Uninitialized = 0, Parsing = 1, Parsed = 2, Paused = 3 };
    Q_ENUM(ParseStatus)

    enum Roles { ThumbnailRole = Qt::UserRole, VideoStreamIndexRole = Qt::UserRole + 1, AudioStreamIndexRole = Qt::UserRole + 2 };

    explicit TrackThumbnailExtractor(QObject* parent = nullptr);
    ~TrackThumbnailExtractor() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString url() const;
    void setUrl(const QString& url);
    ParseStatus status() const;
    int progressMax() const;
    int progress() const;
    // Why the last listing found no tracks because the file could not be read as media;
    // empty when it could (also when it holds no video track).
    QString failedReason() const;

    // Starts listing the tracks of `url`; only from Uninitialized, and not while a listing runs.
    void parse();
    // Cancels a running listing and waits for it, then clears the rows. A cancelled listing
    // never delivers rows or its end afterwards.
    void reset();
    void pause();
    void resume();

signals:
    void urlChanged(const QString& url);
    void statusChanged(TrackThumbnailExtractor::ParseStatus status);
    void progressMaxChanged(int progressMax);
    void progressChanged(int progress);

private:
    void onResultReady(int begin, int end);

    friend class TrackThumbnailExtractorPrivate;
    std::unique_ptr<TrackThumbnailExtractorPrivate> d;
};
