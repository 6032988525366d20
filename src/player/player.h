#pragma once

#include <QObject>
#include <QString>

#include <gsl/pointers>

#include <atomic>
#include <memory>
#include <vector>

class ImageFilter;
class PacketIndex;

// Stand-in for the playback engine: it keeps the states and stream indices and answers
// load/unload/stop, so the global context and start-up can be built and tested before
// the engine's threads exist.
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

    Player(gsl::not_null<PacketIndex*> packetIndex, QObject* parent = nullptr);
    ~Player() override;

    PlayingState state() const { return m_state; }
    LoadingState loadingState() const { return m_loadingState; }
    QString url() const { return m_url; }
    int audioStreamIndex() const { return m_audioStreamIndex; }
    int videoStreamIndex() const { return m_videoStreamIndex; }
    PacketIndex* packetIndex() const { return m_packetIndex; }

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

signals:
    void stateChanged(Player::PlayingState state);
    void loadingStateChanged(Player::LoadingState state);
    void urlChanged(const QString& url);
    void audioStreamIndexChanged(int index);
    void videoStreamIndexChanged(int index);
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
    std::vector<std::shared_ptr<ImageFilter>> m_filters;
};
