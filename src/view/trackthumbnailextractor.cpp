/*
 * Lists a media file's video tracks as a list model, one row per video stream that is not an
 * attached picture, with its title and a related audio stream. parse() runs the listing on a
 * thread-pool thread and inserts the rows when it finishes. reset() clears them, returns the
 * status to Uninitialized and bumps a generation, so a listing still in flight is ignored. parse()
 * starts only from Uninitialized.
 */
#include "view/trackthumbnailextractor.h"

#include "utils/ffmpegholders.h"

#include <QtConcurrent/QtConcurrentRun>

TrackThumbnailExtractor::TrackThumbnailExtractor(QObject* parent)
    : QAbstractListModel(parent)
{
}

TrackThumbnailExtractor::~TrackThumbnailExtractor()
{
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

int TrackThumbnailExtractor::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant TrackThumbnailExtractor::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_tracks.size()))
        return {};
    const Track& track = m_tracks[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return track.title;
    case VideoStreamIndexRole:
        return track.videoStream;
    case AudioStreamIndexRole:
        return track.audioStream;
    default:
        return {};
    }
}

void TrackThumbnailExtractor::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged(m_url);
}

void TrackThumbnailExtractor::parse()
{
    if (m_status != MediaPacketModel::Uninitialized)
        return;
    setStatus(MediaPacketModel::Parsing);
    const quint64 generation = m_generation;
    const QString path = m_url;
    auto* watcher = new QFutureWatcher<std::vector<Track>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Deleted later, not at once, because the watcher is the sender of the signal being
        // handled.
        watcher->deleteLater();
        // A reset() after this parse began changed the generation, so the result is dropped and
        // the status stays as reset() left it.
        if (generation != m_generation)
            return;
        const std::vector<Track> tracks = watcher->result();
        // An empty result inserts no rows, since a last row of -1 is no range; the status becomes
        // Parsed either way.
        if (!tracks.empty()) {
            beginInsertRows({}, 0, int(tracks.size()) - 1);
            m_tracks = tracks;
            endInsertRows();
        }
        setStatus(MediaPacketModel::Parsed);
    });
    // The worker gets a copy of the url, never m_url itself.
    watcher->setFuture(QtConcurrent::run(&TrackThumbnailExtractor::listTracks, path));
}

void TrackThumbnailExtractor::reset()
{
    ++m_generation;
    if (!m_tracks.empty()) {
        beginResetModel();
        m_tracks.clear();
        endResetModel();
    }
    setStatus(MediaPacketModel::Uninitialized);
}

std::vector<TrackThumbnailExtractor::Track> TrackThumbnailExtractor::listTracks(const QString& path)
{
    std::vector<Track> tracks;
    AVFormatInputPtr input = openInput(path);
    if (!input)
        return tracks;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        Track track;
        track.videoStream = int(i);
        // Passing the video stream as the related stream prefers audio tied to it; any negative
        // error code becomes -1.
        track.audioStream = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, int(i), nullptr, 0);
        if (track.audioStream < 0)
            track.audioStream = -1;
        if (const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0))
            track.title = QString::fromUtf8(title->value);
        tracks.push_back(track);
    }
    return tracks;
}

void TrackThumbnailExtractor::setStatus(MediaPacketModel::ParseStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}
