#include "view/seekbar.h"

#include "player/player.h"
#include "widgets/paramloopctx.h"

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
        firstFrame = int64_t(q->player()->firstFrame());
        lastFrame = int64_t(q->player()->lastFrame());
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
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    // The player's frame as last reported; its change signals arrive in order, so this is
    // where the player stands once they are all delivered.
    uint64_t frameNumber = 0;
};

SeekBar::SeekBar(QWidget* parent)
    : PlayerSlider(parent)
    , d(std::make_unique<SeekBarPrivate>(this))
{
    setRange(0, 1);
    setSingleStep(1);
}

SeekBar::~SeekBar() = default;

void SeekBar::bindPlayer(Player* player, ParamLoopCtx* loop)
{
    d->frameNumber = player->frameNumber();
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
    if (player())
        d->syncValue();
}

#include "moc_seekbar.cpp"
