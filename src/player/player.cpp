#include "player/player.h"

#include "player/packetindex.h"

#include <QFileInfo>

#include <algorithm>

Player::Player(gsl::not_null<PacketIndex*> packetIndex, QObject* parent)
    : QObject(parent)
    , m_packetIndex(packetIndex.get())
{
}

Player::~Player() = default;

void Player::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged(m_url);
}

void Player::setAudioStreamIndex(int index)
{
    if (m_audioStreamIndex == index)
        return;
    m_audioStreamIndex = index;
    emit audioStreamIndexChanged(index);
}

void Player::setVideoStreamIndex(int index)
{
    if (m_videoStreamIndex == index)
        return;
    m_videoStreamIndex = index;
    emit videoStreamIndexChanged(index);
}

void Player::load(int videoStreamIndex, int audioStreamIndex)
{
    unload();
    setLoadingState(LOADING);
    if (!QFileInfo(m_url).isFile()) {
        setLoadingState(FAILED);
        emit userError(tr("Can't open file %1").arg(m_url), tr("Failed to load media"));
        return;
    }
    setVideoStreamIndex(videoStreamIndex);
    setAudioStreamIndex(audioStreamIndex);
    setLoadingState(LOADED);
    setState(PAUSED);
}

void Player::unload()
{
    if (m_loadingState == UNLOADED)
        return;
    setState(STOPPED);
    setLoadingState(UNLOADED);
}

void Player::play()
{
    if (m_loadingState == LOADED)
        setState(PLAYING);
}

void Player::pause()
{
    if (m_loadingState == LOADED)
        setState(PAUSED);
}

void Player::stop()
{
    setState(STOPPED);
}

void Player::close()
{
    unload();
    setState(STOPPED);
}

void Player::setFilters(std::vector<std::shared_ptr<ImageFilter>> filters)
{
    m_filters = std::move(filters);
}

void Player::setState(PlayingState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Player::setLoadingState(LoadingState state)
{
    if (m_loadingState == state)
        return;
    m_loadingState = state;
    emit loadingStateChanged(state);
}

void Player::togglePause()
{
    if (m_state == PLAYING)
        pause();
    else
        play();
}

void Player::setZoom(float zoom)
{
    zoom = std::clamp(zoom, 0.1f, 10.0f);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged(zoom);
}

void Player::setPan(const QPointF& pan)
{
    if (pan == m_pan)
        return;
    m_pan = pan;
    emit panChanged(pan);
}

void Player::resetZoom()
{
    setZoom(1.0f);
    setPan(QPointF(0, 0));
}
