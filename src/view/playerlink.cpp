#include "view/playerlink.h"

#include <QPointer>

PlayerLink::PlayerLink(QObject* parent)
    : QObject(parent)
{
}

PlayerLink::~PlayerLink() = default;

namespace playerlink_detail {

// Forwards to the Player's members of the same names.
//
// TEMPORARY (remove the fallbacks once the Player facade is complete): while the Player is
// still the stand-in that lacks currentPicture, imageReady, zoom/pan and nextFrame, each
// member the class does not have falls back to "nothing shown, zoom 1, pan 0, command
// ignored". Once the Player has them every `if constexpr` takes its first branch; then drop
// the fallbacks (and the template) so a renamed member fails to compile instead of falling
// back silently.
template <class P>
class ForwardingLink final : public PlayerLink
{
public:
    explicit ForwardingLink(P* player)
        : m_player(player)
    {
        QObject::connect(player, &P::loadingStateChanged, this, &PlayerLink::loadingStateChanged);
        if constexpr (requires { &P::imageReady; })
            QObject::connect(player, &P::imageReady, this, [this] { emit imageReady(); });
        if constexpr (requires { &P::zoomChanged; })
            QObject::connect(player, &P::zoomChanged, this, [this] { emit zoomChanged(); });
        if constexpr (requires { &P::panChanged; })
            QObject::connect(player, &P::panChanged, this, [this] { emit panChanged(); });
    }

    Player* player() const override { return m_player.data(); }

    PictureDataPtr currentPicture() const override
    {
        if constexpr (requires(P* p) { PictureDataPtr(p->currentPicture()); })
            return m_player ? m_player->currentPicture() : PictureDataPtr();
        else
            return {};
    }

    Player::LoadingState loadingState() const override
    {
        return m_player ? m_player->loadingState() : Player::UNLOADED;
    }

    float zoom() const override
    {
        if constexpr (requires(P* p) { float(p->zoom()); })
            return m_player ? float(m_player->zoom()) : 1.0f;
        else
            return 1.0f;
    }

    QPointF pan() const override
    {
        if constexpr (requires(P* p) { QPointF(p->pan()); })
            return m_player ? QPointF(m_player->pan()) : QPointF();
        else
            return {};
    }

    void setZoom(float zoom) override
    {
        if constexpr (requires(P* p, float z) { p->setZoom(z); })
            if (m_player)
                m_player->setZoom(zoom);
    }

    void setPan(const QPointF& pan) override
    {
        if constexpr (requires(P* p, QPointF q) { p->setPan(q); })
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
        if constexpr (requires(P* p) { p->resetZoom(); })
            if (m_player)
                m_player->resetZoom();
    }

    void nextFrame() override
    {
        if constexpr (requires(P* p) { p->nextFrame(); })
            if (m_player)
                m_player->nextFrame();
    }

private:
    QPointer<P> m_player; // the player may go before the view
};

} // namespace playerlink_detail

std::unique_ptr<PlayerLink> PlayerLink::make(Player* player)
{
    if (!player)
        return nullptr;
    return std::make_unique<playerlink_detail::ForwardingLink<Player>>(player);
}
