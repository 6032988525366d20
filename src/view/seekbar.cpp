#include "view/seekbar.h"

#include "player/player.h"
#include "widgets/paramloopctx.h"

#include <QPointer>
#include <QSignalBlocker>

#include <cstdint>

class SeekBarPrivate
{
public:
    explicit SeekBarPrivate(SeekBar* owner)
        : q(owner)
    {
    }

    // Takes the range from the player and shows its frame, without seeking.
    void updateRange()
    {
        firstFrame = int64_t(player->firstFrame());
        lastFrame = int64_t(player->lastFrame());
        // Frame numbers past the int range are not provided for.
        q->setRange(int(firstFrame), int(lastFrame));
        syncValue();
    }

    // Shows the player's frame (a one-frame range shows its only frame), without seeking.
    void syncValue()
    {
        const QSignalBlocker blocker(q);
        q->setValue(firstFrame == lastFrame ? int(firstFrame) : int(frameNumber));
    }

    SeekBar* q;
    // Guarded: a player destroyed first must not be disconnected later.
    QPointer<Player> player;
    QPointer<ParamLoopCtx> loop;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    // The player's frame as last reported; its change signals arrive in order, so this is
    // where the player stands once they are all delivered.
    uint64_t frameNumber = 0;
};

SeekBar::SeekBar(QWidget* parent)
    : JumpSlider(parent)
    , d(std::make_unique<SeekBarPrivate>(this))
{
    setRange(0, 1);
    setSingleStep(1);
}

SeekBar::~SeekBar() = default;

Player* SeekBar::player() const
{
    return d->player;
}

void SeekBar::setPlayer(Player* player)
{
    if (player == d->player)
        return;
    if (d->player) {
        disconnect(d->player, nullptr, this, nullptr);
        disconnect(this, nullptr, d->player, nullptr);
    }
    delete d->loop;
    d->player = player;
    if (player)
        d->frameNumber = player->frameNumber();
    emit playerChanged(player);
    emit playerChanged();
    if (!player)
        return;

    auto* loop = new ParamLoopCtx(this);
    d->loop = loop;
    const auto onRange = [this, loop] {
        if (const ParamLoopGuard guard = loop->enter())
            d->updateRange();
    };
    connect(player, &Player::lastFrameChanged, this, onRange);
    connect(player, &Player::firstFrameChanged, this, onRange);
    connect(player, &Player::frameNumberChanged, this, [this, loop](uint64_t frame) {
        d->frameNumber = frame;
        if (const ParamLoopGuard guard = loop->enter(); guard && !isHandlePressed())
            d->syncValue();
    });
    // Nothing loaded: the handle goes back to the start of an empty range, not where the last
    // file left it.
    connect(player, &Player::loadingStateChanged, this, [this, loop](Player::LoadingState state) {
        if (state != Player::UNLOADED && state != Player::FAILED)
            return;
        if (const ParamLoopGuard guard = loop->enter()) {
            d->firstFrame = d->lastFrame = 0;
            d->frameNumber = 0;
            const QSignalBlocker blocker(this);
            setRange(0, 1);
            setValue(0);
        }
    });
    d->updateRange();
    connect(this, &QSlider::valueChanged, player, [player, loop](int value) {
        if (const ParamLoopGuard guard = loop->enter())
            player->seekFrame(value, Player::FAST);
    });
}

// Snaps back to the player's frame, which it did not follow while the handle was held.
void SeekBar::handleReleased()
{
    if (d->player)
        d->syncValue();
}

#include "moc_seekbar.cpp"
