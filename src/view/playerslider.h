#pragma once

#include "view/jumpslider.h"

#include <QPointer>

class ParamLoopCtx;
class Player;

// A jump slider bound both ways to a player: a subclass connects what it shows and what it
// sends, both directions under the one echo breaker this class hands it, and a new player
// drops every connection of the previous one.
//
// GUI thread only.
class PlayerSlider : public JumpSlider
{
    Q_OBJECT
    Q_PROPERTY(Player* player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    ~PlayerSlider() override;

    Player* player() const;
    void setPlayer(Player* player);

signals:
    void playerChanged(Player* player);
    void playerChanged();

protected:
    explicit PlayerSlider(QWidget* parent = nullptr);

    // Connects a new player (never null) both ways. Every connection's work runs under a guard
    // of `loop`, which lives until the player is replaced.
    virtual void bindPlayer(Player* player, ParamLoopCtx* loop) = 0;

private:
    // Guarded: a player destroyed first must not be disconnected later.
    QPointer<Player> m_player;
    QPointer<ParamLoopCtx> m_loop;
};
