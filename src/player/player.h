#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>

#include <gsl/pointers>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

class ImageFilter;
class PacketIndex;
class PlayerPrivate;
struct PictureData;

// The one object through which the program drives playback. It lives on the GUI thread.
// Commands that touch the media return at once: they are queued and carried out in order on
// the player's "demuxer" thread, which also emits the change signals they cause (receivers
// on the GUI thread get them queued). Zoom, pan, url and the stream indices are set directly
// on the calling thread.
class Player : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Player::PlayingState state READ state NOTIFY stateChanged)
    Q_PROPERTY(Player::LoadingState loadingState READ loadingState NOTIFY loadingStateChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(float speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(Player::PlaybackMode playbackMode READ playbackMode WRITE setPlaybackMode NOTIFY playbackModeChanged)
    Q_PROPERTY(float zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(QPointF pan READ pan WRITE setPan NOTIFY panChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(uint64_t fileSize READ fileSize NOTIFY fileSizeChanged)
    Q_PROPERTY(QDateTime fileCreationDate READ fileCreationDate NOTIFY fileCreationDateChanged)
    Q_PROPERTY(AVRational avgFrameRate READ avgFrameRate NOTIFY avgFrameRateChanged)
    Q_PROPERTY(uint64_t frameNumber READ frameNumber NOTIFY frameNumberChanged)
    Q_PROPERTY(int64_t position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(uint64_t duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(std::chrono::milliseconds time READ time NOTIFY timeChanged)
    Q_PROPERTY(std::chrono::milliseconds totalTime READ totalTime NOTIFY totalTimeChanged)
    Q_PROPERTY(char frameType READ frameType NOTIFY frameTypeChanged)
    Q_PROPERTY(uint64_t firstFrame READ firstFrame WRITE setFirstFrame NOTIFY firstFrameChanged)
    Q_PROPERTY(uint64_t lastFrame READ lastFrame WRITE setLastFrame NOTIFY lastFrameChanged)
    Q_PROPERTY(uint64_t firstFrameMin READ firstFrameMin NOTIFY firstFrameMinChanged)
    Q_PROPERTY(uint64_t lastFrameMax READ lastFrameMax NOTIFY lastFrameMaxChanged)
    Q_PROPERTY(int audioStreamIndex READ audioStreamIndex WRITE setAudioStreamIndex NOTIFY audioStreamIndexChanged)
    Q_PROPERTY(int videoStreamIndex READ videoStreamIndex WRITE setVideoStreamIndex NOTIFY videoStreamIndexChanged)
    Q_PROPERTY(PacketIndex* packetIndex READ packetIndex NOTIFY packetIndexChanged)

public:
    enum LoadingState { UNLOADED = 0, LOADING = 1, LOADED = 2, FAILED = 3 };
    Q_ENUM(LoadingState)
    enum PlayingState { STOPPED = 0, PAUSED = 1, PLAYING = 2 };
    Q_ENUM(PlayingState)
    enum SeekMode { FAST = 0, PRECISE = 1 };
    Q_ENUM(SeekMode)
    enum PlaybackMode { PTS = 0, AVERAGE = 1 };
    Q_ENUM(PlaybackMode)

    Player(gsl::not_null<PacketIndex*> packetIndex, QObject* parent = nullptr);
    ~Player() override;

    PlayingState state() const;
    LoadingState loadingState() const;
    QString url() const;
    bool muted() const;
    float volume() const;
    float speed() const;
    PlaybackMode playbackMode() const;
    float zoom() const;
    QPointF pan() const;
    QSize videoSize() const;
    uint64_t fileSize() const;
    QDateTime fileCreationDate() const;
    AVRational avgFrameRate() const;
    uint64_t frameNumber() const;
    int64_t position() const;
    uint64_t duration() const;
    std::chrono::milliseconds time() const;
    std::chrono::milliseconds totalTime() const;
    char frameType() const;
    uint64_t firstFrame() const;
    uint64_t lastFrame() const;
    uint64_t firstFrameMin() const;
    uint64_t lastFrameMax() const;
    int audioStreamIndex() const;
    int videoStreamIndex() const;
    PacketIndex* packetIndex() const;

    // Direct setters (calling thread).
    void setUrl(const QString& url);
    void setZoom(float zoom);
    void setPan(const QPointF& pan);
    void resetZoom();
    void setAudioStreamIndex(int index);
    void setVideoStreamIndex(int index);
    // The chain the display thread runs from its next frame on.
    void setFilters(const std::vector<std::shared_ptr<ImageFilter>>& filters);
    // The picture on screen; empty while nothing is displayed.
    std::shared_ptr<PictureData> currentPicture() const;

    // Read when a file is opened; the context keeps it in step with its setting.
    void setHardwareAccelerationEnabled(bool enabled);
    bool hardwareAccelerationEnabled() const;

    // Commands: queued for the demuxer thread.
    void load(int videoTrack, int audioTrack);
    void unload();
    void play();
    void stop();
    void pause();
    void togglePause();
    void toggleMute();
    void nextFrame();
    void previousFrame();
    void seekFrame(int frame, Player::SeekMode mode);
    void seekPts(int64_t pts);
    void seekTime(std::chrono::milliseconds time);
    void incrementSpeed(int steps);
    void incrementVolume(int steps);
    void resetFrameRange();
    void setMuted(bool muted);
    void setVolume(float volume);
    void setSpeed(float speed);
    void setPlaybackMode(Player::PlaybackMode mode);
    void setPosition(int64_t position);
    void setFirstFrame(uint64_t frame);
    void setLastFrame(uint64_t frame);

signals:
    void stateChanged(Player::PlayingState state);
    void loadingStateChanged(Player::LoadingState loadingState);
    void urlChanged(const QString& url);
    void mutedChanged(bool muted);
    void volumeChanged(float volume);
    void speedChanged(float speed);
    void playbackModeChanged(Player::PlaybackMode playbackMode);
    void zoomChanged(float zoom);
    void panChanged(const QPointF& pan);
    void videoSizeChanged(const QSize& videoSize);
    void fileSizeChanged(uint64_t fileSize);
    void fileCreationDateChanged(const QDateTime& fileCreationDate);
    void avgFrameRateChanged(AVRational avgFrameRate);
    void frameNumberChanged(uint64_t frameNumber);
    void positionChanged(int64_t position);
    void durationChanged(uint64_t duration);
    void timeChanged(std::chrono::milliseconds time);
    void totalTimeChanged(std::chrono::milliseconds totalTime);
    void frameTypeChanged(char frameType);
    void firstFrameChanged(uint64_t firstFrame);
    void lastFrameChanged(uint64_t lastFrame);
    void firstFrameMinChanged(uint64_t firstFrameMin);
    void lastFrameMaxChanged(uint64_t lastFrameMax);
    void audioStreamIndexChanged(int audioStreamIndex);
    void videoStreamIndexChanged(int videoStreamIndex);
    void packetIndexChanged(PacketIndex* packetIndex);
    void imageReady();
    // Emitted on the GUI thread when the first frame of a new pixel format arrives; the display
    // thread waits (abandonably) until every receiver has returned, so receivers rebuild the
    // filter chain for that format and hand it over with setFilters before it goes on.
    void newPixelFormat(int pixelFormat);
    // Failures the user must see (message, title); the context shows them.
    void userError(const QString& message, const QString& title);

private:
    friend class PlayerPrivate;
    std::unique_ptr<PlayerPrivate> d;
};
