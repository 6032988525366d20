/*
 * Adapts a Player to the PlayerLink interface that the view uses. The forwarding link relays the
 * player's loading, image, zoom and pan signals as its own, and passes each query and command
 * through. A QPointer guards every call, so a deleted player yields no picture, UNLOADED, zoom 1
 * and zero pan, and its commands do nothing. make() is the only place that creates one.
 */
#include "view/playerlink.h"

#include <QPointer>

PlayerLink::PlayerLink(QObject* parent)
    : QObject(parent)
{
}

PlayerLink::~PlayerLink() = default;

namespace playerlink_detail {

// Forwards to the Player's members of the same names.
class ForwardingLink final : public PlayerLink
{
public:
    explicit ForwardingLink(Player* player)
        : m_player(player)
    {
        // The link is the receiver, so destroying it drops these connections and cuts the player
        // off from the view.
        QObject::connect(player, &Player::loadingStateChanged, this, &PlayerLink::loadingStateChanged);
        QObject::connect(player, &Player::imageReady, this, &PlayerLink::imageReady);
        // The link's zoom and pan signals take no value, so they are raised from lambdas instead
        // of being connected directly.
        QObject::connect(player, &Player::zoomChanged, this, [this] { emit zoomChanged(); });
        QObject::connect(player, &Player::panChanged, this, [this] { emit panChanged(); });
    }

    Player* player() const override { return m_player.data(); }
    // An empty pointer stands for no picture, as it does after the player is deleted.
    PictureDataPtr currentPicture() const override { return m_player ? m_player->currentPicture() : PictureDataPtr(); }
    Player::LoadingState loadingState() const override { return m_player ? m_player->loadingState() : Player::UNLOADED; }
    float zoom() const override { return m_player ? m_player->zoom() : 1.0f; }
    QPointF pan() const override { return m_player ? m_player->pan() : QPointF(); }

    void setZoom(float zoom) override
    {
        if (m_player)
            m_player->setZoom(zoom);
    }

    void setPan(const QPointF& pan) override
    {
        if (m_player)
            m_player->setPan(pan);
    }

    void pause() override
    {
        if (m_player)
            m_player->pause();
    }

    void resetZoom() override
    {
        if (m_player)
            m_player->resetZoom();
    }

    void nextFrame() override
    {
        if (m_player)
            m_player->nextFrame();
    }

private:
    QPointer<Player> m_player; // the player may go before the view
};

} // namespace playerlink_detail

std::unique_ptr<PlayerLink> PlayerLink::make(Player* player)
{
    // A null player yields no link at all, not a link holding a null player.
    if (!player)
        return nullptr;
    return std::make_unique<playerlink_detail::ForwardingLink>(player);
}
