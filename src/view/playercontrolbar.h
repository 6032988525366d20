#pragma once

#include <QWidget>

#include <gsl/pointers>

#include <memory>

class Player;
class PlayerControlbarPrivate;

// The strip of playback controls below the pages: position read-outs, zoom, transport
// buttons with the playback-mode menu, speed, volume and the seek bar. It has no signals of
// its own: every control drives the player directly and follows its change signals back.
//
// GUI thread only.
class PlayerControlbar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Player* player READ player CONSTANT)
public:
    PlayerControlbar(gsl::not_null<Player*> player, QWidget* parent = nullptr);
    ~PlayerControlbar() override;

    Player* player() const;

private:
    friend class PlayerControlbarPrivate;
    std::unique_ptr<PlayerControlbarPrivate> d;
};
