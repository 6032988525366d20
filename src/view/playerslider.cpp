/*
 * Binds the slider to one player at a time: replacing the player cuts both directions of the old
 * player's connections, announces the change, and lets the subclass connect the new one under a
 * fresh guard.
 */
#include "view/playerslider.h"

#include "player/player.h"
#include "widgets/paramloopctx.h"

PlayerSlider::PlayerSlider(QWidget* parent)
    : JumpSlider(parent)
{
}

PlayerSlider::~PlayerSlider() = default;

Player* PlayerSlider::player() const
{
    return m_player;
}

void PlayerSlider::setPlayer(Player* player)
{
    if (player == m_player)
        return;
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        disconnect(this, nullptr, m_player, nullptr);
    }
    // The old guard goes before the new player is stored; deleting a null guard does nothing, so a
    // first binding passes through.
    delete m_loop;
    m_player = player;
    emit playerChanged(player);
    emit playerChanged();
    if (!player)
        return;

    auto* loop = new ParamLoopCtx(this);
    m_loop = loop;
    bindPlayer(player, loop);
}

#include "moc_playerslider.cpp"
