#include "view/volumeslider.h"

#include "player/player.h"
#include "view/controlbarrules.h"
#include "widgets/labelcaption.h"
#include "widgets/paramloopctx.h"

#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

class VolumeSliderPrivate
{
public:
    explicit VolumeSliderPrivate(VolumeSlider* owner)
        : q(owner)
    {
    }

    void showValue() { valueLabel->setText(QString::number(q->value())); }

    // Centred under the groove, wide enough for "100". The label is a child of the slider and
    // so clipped to it: it sits on the slider's bottom edge, never below it.
    void placeLabel()
    {
        valueLabel->setFixedWidth(QFontMetrics(valueLabel->font()).horizontalAdvance(QStringLiteral("100")));
        // Its own height from the start, so showing it does not move the text.
        valueLabel->resize(valueLabel->width(), valueLabel->sizeHint().height());
        valueLabel->move((q->width() - valueLabel->width()) / 2, std::max(0, q->height() - valueLabel->height()));
    }

    VolumeSlider* q;
    // Guarded: a player destroyed first must not be disconnected later.
    QPointer<Player> player;
    // Shared by both directions of the binding to the player's volume.
    QPointer<ParamLoopCtx> loop;
    LabelCaption* valueLabel = nullptr;
};

VolumeSlider::VolumeSlider(QWidget* parent)
    : JumpSlider(parent)
    , d(std::make_unique<VolumeSliderPrivate>(this))
{
    setRange(0, 100);
    setSingleStep(2);
    QStyleOptionSlider styleOption;
    initStyleOption(&styleOption);

    d->valueLabel = new LabelCaption(this);
    d->valueLabel->setAlignment(Qt::AlignCenter);
    d->showValue();
    setMinimumHeight(style()->pixelMetric(QStyle::PM_SliderThickness, &styleOption, this)
                     + d->valueLabel->sizeHint().height() + 4);
    d->placeLabel();
    connect(this, &QSlider::valueChanged, this, [this] { d->showValue(); });
}

VolumeSlider::~VolumeSlider() = default;

Player* VolumeSlider::player() const
{
    return d->player;
}

void VolumeSlider::setPlayer(Player* player)
{
    if (player == d->player)
        return;
    if (d->player) {
        disconnect(d->player, nullptr, this, nullptr);
        disconnect(this, nullptr, d->player, nullptr);
    }
    delete d->loop;
    d->player = player;
    emit playerChanged(player);
    emit playerChanged();
    if (!player)
        return;

    auto* loop = new ParamLoopCtx(this);
    d->loop = loop;
    {
        // Showing the player's volume is not a new volume.
        const ParamLoopGuard guard = loop->enter();
        setValue(controlbar::volumeToSliderValue(player->volume()));
        d->showValue();
    }
    connect(player, &Player::volumeChanged, this, [this, loop](float volume) {
        if (const ParamLoopGuard guard = loop->enter()) {
            setValue(controlbar::volumeToSliderValue(volume));
            d->showValue();
        }
    });
    connect(this, &QSlider::valueChanged, player, [player, loop](int value) {
        if (const ParamLoopGuard guard = loop->enter())
            player->setVolume(controlbar::sliderValueToVolume(value));
    });
}

void VolumeSlider::resizeEvent(QResizeEvent* event)
{
    JumpSlider::resizeEvent(event);
    d->placeLabel();
}

#include "moc_volumeslider.cpp"
