#pragma once

#include "utils/picturedata.h"
#include "player/player.h"

#include <QObject>
#include <QPointF>

#include <memory>

// Everything the video view uses of the Player, in one place: the current picture, the
// loading state, zoom and pan (which belong to the player, not to the view) and the three
// commands of the view's keys. The view talks only to this; make() binds it to a Player, and
// tests bind the view to a link of their own.
class PlayerLink : public QObject
{
    Q_OBJECT

public:
    explicit PlayerLink(QObject* parent = nullptr);
    ~PlayerLink() override;

    // A link forwarding to `player` (not owned; null gives null).
    static std::unique_ptr<PlayerLink> make(Player* player);

    virtual Player* player() const = 0;
    virtual PictureDataPtr currentPicture() const = 0;
    virtual Player::LoadingState loadingState() const = 0;
    virtual float zoom() const = 0;
    virtual QPointF pan() const = 0;
    virtual void setZoom(float zoom) = 0;
    virtual void setPan(const QPointF& pan) = 0;
    virtual void pause() = 0;
    virtual void resetZoom() = 0;
    virtual void nextFrame() = 0;

signals:
    void imageReady();
    void loadingStateChanged(Player::LoadingState state);
    void zoomChanged();
    void panChanged();
};
