#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>

#include <gsl/pointers>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

class ImageFilter;
class PacketIndex;
struct PictureData;

// Stand-in for the playback engine: it keeps the states and stream indices and answers
// load/unload/stop, so the global context and start-up can be built and tested before
// the engine's threads exist. The file facts, zoom and pan and the playback commands are
// declared as the engine has them, so the windows can be built against them; the commands
// do next to nothing here and no picture is ever shown.
class Player : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlayingState state READ state NOTIFY stateChanged)
    Q_PROPERTY(LoadingState loadingState READ loadingState NOTIFY loadingStateChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(int audioStreamIndex READ audioStreamIndex WRITE setAudioStreamIndex NOTIFY audioStreamIndexChanged)
    Q_PROPERTY(int videoStreamIndex READ videoStreamIndex WRITE setVideoStreamIndex NOTIFY videoStreamIndexChanged)

public:
    enum LoadingState { UNLOADED = 0, LOADING = 1, LOADED = 2, FAILED = 3 };
    Q_ENUM(LoadingState)
    enum PlayingState { STOPPED = 0, PAUSED = 1, PLAYING = 2 };
    Q_ENUM(PlayingState)
    enum SeekMode { FAST = 0, PRECISE = 1 };
    Q_ENUM(SeekMode)

    Player(gsl::not_null<PacketIndex*> packetIndex, QObject* parent = nullptr);
    ~Player() override;

    PlayingState state() const { return m_state; }
    LoadingState loadingState() const { return m_loadingState; }
    QString url() const { return m_url; }
    int audioStreamIndex() const { return m_audioStreamIndex; }
    int videoStreamIndex() const { return m_videoStreamIndex; }
    PacketIndex* packetIndex() const { return m_packetIndex; }
    float zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    QSize videoSize() const { return QSize(0, 0); }
    uint64_t fileSize() const { return 0; }
    QDateTime fileCreationDate() const { return {}; }
    AVRational avgFrameRate() const { return {0, 1}; }
    std::chrono::milliseconds time() const { return std::chrono::milliseconds(0); }
    std::shared_ptr<PictureData> currentPicture() const { return {}; }

    void setZoom(float zoom);
    void setPan(const QPointF& pan);
    void resetZoom();

    void setUrl(const QString& url);
    void setAudioStreamIndex(int index);
    void setVideoStreamIndex(int index);

    // Read when a file is opened; the context keeps it in step with its setting.
    void setHardwareAccelerationEnabled(bool enabled) { m_hardwareAcceleration = enabled; }
    bool hardwareAccelerationEnabled() const { return m_hardwareAcceleration; }

    void load(int videoStreamIndex, int audioStreamIndex);
    void unload();
    void play();
    void pause();
    void stop();
    void close();
    void setFilters(std::vector<std::shared_ptr<ImageFilter>> filters);
    void togglePause();
    void toggleMute() {}
    void nextFrame() { pause(); }
    void previousFrame() { pause(); }
    void seekFrame(int, Player::SeekMode) {}
    void seekTime(std::chrono::milliseconds) {}
    void incrementSpeed(int) {}
    void incrementVolume(int) {}
    void setSpeed(float) {}

signals:
    void stateChanged(Player::PlayingState state);
    void loadingStateChanged(Player::LoadingState state);
    void urlChanged(const QString& url);
    void audioStreamIndexChanged(int index);
    void videoStreamIndexChanged(int index);
    void zoomChanged(float zoom);
    void panChanged(const QPointF& pan);
    void videoSizeChanged(const QSize& videoSize);
    void fileSizeChanged(uint64_t fileSize);
    void fileCreationDateChanged(const QDateTime& fileCreationDate);
    void avgFrameRateChanged(AVRational avgFrameRate);
    void timeChanged(std::chrono::milliseconds time);
    void imageReady();
    // Failures the user must see; the context shows them.
    void userError(const QString& message, const QString& title);

private:
    void setState(PlayingState state);
    void setLoadingState(LoadingState state);

    PacketIndex* m_packetIndex;
    PlayingState m_state = STOPPED;
    LoadingState m_loadingState = UNLOADED;
    QString m_url;
    int m_audioStreamIndex = -1;
    int m_videoStreamIndex = -1;
    std::atomic<bool> m_hardwareAcceleration{false};
    float m_zoom = 1.0f;
    QPointF m_pan;
    std::vector<std::shared_ptr<ImageFilter>> m_filters;
};
