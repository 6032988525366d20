#include "view/volumeslider.h"

#include "player/player.h"
#include "view/controlbarrules.h"
#include "widgets/labelcaption.h"
#include "widgets/paramloopctx.h"

#include <QFontMetrics>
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
    LabelCaption* valueLabel = nullptr;
};

VolumeSlider::VolumeSlider(QWidget* parent)
    : PlayerSlider(parent)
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

void VolumeSlider::bindPlayer(Player* player, ParamLoopCtx* loop)
{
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
    PlayerSlider::resizeEvent(event);
    d->placeLabel();
}

#include "moc_volumeslider.cpp"
