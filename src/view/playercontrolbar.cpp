/*
 * Builds the control strip in one pass of nested layout builders: a top line, a first row of
 * read-outs, transport and volume, and a second row with the seek bar and total time. Each control
 * talks to the Player directly in both directions: clicks and selections call Player methods, and
 * the Player's state, speed, volume and mute signals update the widgets. The private part keeps
 * only the owner, the player and a guarded volume button needed after build. The speed selector
 * uses a ParamLoopCtx guard so its two directions do not feed each other.
 */
#include "view/playercontrolbar.h"

#include "player/player.h"
#include "utils/iconpaths.h"
#include "view/captionlabel.h"
#include "view/controlbarrules.h"
#include "view/lineeditext.h"
#include "view/positionreadouts.h"
#include "view/seekbar.h"
#include "view/timeformat.h"
#include "view/volumeslider.h"
#include "view/zoomselector.h"
#include "widgets/hkcombobox.h"
#include "widgets/hzseparator.h"
#include "widgets/labelbody.h"
#include "widgets/paramloopctx.h"
#include "widgets/styleclasses.h"
#include "widgets/ui.h"
#include "widgets/vtseparator.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <cstdlib>

// Created by PlayerControlbar's constructor and owned by it; build runs once, straight after.
class PlayerControlbarPrivate
{
    // Gives tr() the PlayerControlbar context, so strings built here translate under the bar's
    // name.
    Q_DECLARE_TR_FUNCTIONS(PlayerControlbar)
public:
    PlayerControlbarPrivate(PlayerControlbar* owner, Player* player)
        : q(owner)
        , player(player)
    {
    }

    void build();
    void updateVolumeIcon();

    // A caption and the separator group before a captioned control.
    static void addCaption(UI<QWidget>& row, const QString& text);
    QToolButton* addTransportButton(UI<QWidget>& row, const char* name, const QString& icon);
    void setUpPlayButton(QToolButton* play);
    void setUpPlaybackModeButton(QToolButton* play);
    void showPlaybackModeMenu(QToolButton* button);
    HKComboBox* addSpeedSelector(UI<QWidget>& row);

    // The owning widget: the root of the built tree and the context object of several connections.
    PlayerControlbar* q;
    // Guarded, so updateVolumeIcon does nothing once the button is gone.
    QPointer<QToolButton> volumeButton;
    // Not owned; non-null by the constructor's not_null.
    Player* player;
};

// Adds the caption, 6 px, a 1x14 separator and 6 px more, in that order.
void PlayerControlbarPrivate::addCaption(UI<QWidget>& row, const QString& text)
{
    // Captions stay whole: the bar's minimum width, and so the window's, makes room for them.
    row.add<CaptionLabel>({}, text);
    row.layout->addSpacing(6);
    row.add<VtSeparator>([](UI<VtSeparator>& sep) { sep.widget->setFixedSize(1, 14); });
    row.layout->addSpacing(6);
}

QToolButton* PlayerControlbarPrivate::addTransportButton(UI<QWidget>& row, const char* name, const QString& icon)
{
    auto* button = row.add<QToolButton>({});
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(icon));
    // The same 28x28 as the play button, so the transport row keeps one icon size.
    button->setIconSize(QSize(28, 28));
    return button;
}

void PlayerControlbarPrivate::build()
{
    // Copied so the lambdas below capture the player pointer instead of this.
    Player* p = player;
    UI<QWidget> root{nullptr, nullptr, q};
    root.vlayout([&](UI<QWidget>& column) {
        column.add<HzSeparator>([](UI<HzSeparator>& line) {
            line.widget->setObjectName(QStringLiteral("playerControlBarTopLine"));
        });
        column.hbox([&](UI<QWidget>& firstRow) {
            // Three groups: read-outs pushed left by a trailing stretch, transport centred between
            // two stretches, and volume pushed right by a leading stretch.
            firstRow.hbox([&](UI<QWidget>& readouts) {
                readouts.layout->addSpacing(24);
                addCaption(readouts, tr("Frame"));
                positionreadouts::setupFrameField(readouts.add<LineEditExt>({}), p);
                readouts.layout->addSpacing(20);
                addCaption(readouts, tr("Time"));
                positionreadouts::setupTimeField(readouts.add<LineEditExt>({}), p);
                readouts.layout->addSpacing(20);
                addCaption(readouts, tr("Frame Type"));
                positionreadouts::setupFrameTypeLabel(readouts.add<LabelBody>({}), p);
                readouts.layout->addStretch(1);
            });
            firstRow.hbox([&](UI<QWidget>& transport) {
                transport.layout->setSpacing(0);
                transport.layout->addStretch(1);
                addCaption(transport, tr("Zoom"));
                transport.add<ZoomSelector>({}, p);
                transport.layout->addSpacing(8);
                auto* first = addTransportButton(transport, "prevFastBtn", ICON_FAST_BACKWARD_16);
                auto* previous = addTransportButton(transport, "prevframeBtn", ICON_FRAME_BACKWARD_16);
                // Added without an icon at its place between previous and next; setUpPlayButton
                // gives it a two-state icon later.
                auto* play = transport.add<QToolButton>({});
                auto* next = addTransportButton(transport, "nextframeBtn", ICON_FRAME_FORWARD_16);
                auto* last = addTransportButton(transport, "lastfastBtn", ICON_FAST_FORWARD_16);
                transport.layout->addSpacing(8);
                addCaption(transport, tr("Speed"));
                addSpeedSelector(transport);
                transport.layout->addStretch(1);

                // The range is read at the click, so the buttons follow a narrowed range.
                QObject::connect(first, &QToolButton::clicked, p,
                                 [p] { p->seekFrame(int(p->firstFrame()), Player::PRECISE); });
                QObject::connect(previous, &QToolButton::clicked, p, [p] { p->previousFrame(); });
                QObject::connect(next, &QToolButton::clicked, p, [p] { p->nextFrame(); });
                QObject::connect(last, &QToolButton::clicked, p,
                                 [p] { p->seekFrame(int(p->lastFrame()), Player::PRECISE); });
                // Set up after the button is in the layout; the playback-mode button placed on it
                // takes its position from the play button's size.
                setUpPlayButton(play);
            });
            firstRow.hbox([&](UI<QWidget>& volume) {
                volume.layout->addStretch(1);
                auto* button = volume.add<QToolButton>({});
                button->setObjectName(QStringLiteral("volumeBtn"));
                button->setIcon(QIcon(ICON_SPEAKER_2_20));
                // Kept for updateVolumeIcon, which runs on every mute or volume change.
                volumeButton = button;
                QObject::connect(button, &QToolButton::clicked, p, [p] { p->toggleMute(); });
                volume.add<VolumeSlider>([p](UI<VolumeSlider>& slider) {
                    slider.widget->setObjectName(QStringLiteral("volumeSlider"));
                    slider.widget->setPlayer(p);
                    slider.widget->setOrientation(Qt::Horizontal);
                });
                volume.layout->addSpacing(8);
            });
        });
        column.hbox([&](UI<QWidget>& secondRow) {
            secondRow.layout->setContentsMargins(8, 0, 24, 0);
            secondRow.add<SeekBar>([p](UI<SeekBar>& bar) {
                bar.widget->setPlayer(p);
                bar.widget->setOrientation(Qt::Horizontal);
                bar.widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            });
            positionreadouts::setupTotalTimeLabel(secondRow.add<LabelBody>({}), p);
        });
    });

    // The bar is the context object, so these handlers stop with it; the private part they reach
    // is owned by the bar.
    QObject::connect(p, &Player::mutedChanged, q, [this] { updateVolumeIcon(); });
    QObject::connect(p, &Player::volumeChanged, q, [this] { updateVolumeIcon(); });
    // Shows the icon for the current volume and mute state before any signal arrives.
    updateVolumeIcon();
}

void PlayerControlbarPrivate::setUpPlayButton(QToolButton* play)
{
    Player* p = player;
    play->setObjectName(QStringLiteral("playBtn"));
    play->setCheckable(true);
    QIcon icon;
    icon.addFile(ICON_PLAY_COLORED_28, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(ICON_PAUSE_24, QSize(), QIcon::Normal, QIcon::On);
    play->setIcon(icon);
    play->setIconSize(QSize(28, 28));

    // Any state other than the three named leaves the check as it is.
    const auto showState = [play](Player::PlayingState state) {
        if (state == Player::STOPPED || state == Player::PAUSED)
            play->setChecked(false);
        else if (state == Player::PLAYING)
            play->setChecked(true);
    };
    QObject::connect(p, &Player::stateChanged, play, showState);
    // Shows the player's state at once instead of waiting for the next change.
    showState(p->state());
    // The click's own toggle is taken back: the picture shows what the player does, which a
    // player with nothing to play (nothing loaded) may be nothing at all.
    QObject::connect(play, &QToolButton::clicked, p, [p, play, showState] {
        // By now Qt has already flipped the check; showState puts back the player's present state,
        // and any change comes through stateChanged. Example: nothing loaded, state STOPPED; the
        // click checks the button, showState unchecks it, and the button stays unchecked unless
        // the player reports PLAYING.
        showState(p->state());
        p->togglePause();
    });
    setUpPlaybackModeButton(play);
}

void PlayerControlbarPrivate::setUpPlaybackModeButton(QToolButton* play)
{
    Player* p = player;
    // A child of the play button, so it is drawn over it and goes with it.
    auto* mode = new QToolButton(play);
    addClass(mode, QStringLiteral("playbackMode"));
    mode->setIcon(QIcon(ICON_CARET_DOWN_8));
    // Gives the mode button its own size, which the queued move uses: a 36x36 play button and a
    // 12x12 mode button put it at (24,24), the lower right corner.
    mode->adjustSize();
    // The mode can be chosen only while the player is not PLAYING; it is hidden otherwise.
    QObject::connect(p, &Player::stateChanged, mode,
                     [mode](Player::PlayingState state) { mode->setVisible(state != Player::PLAYING); });
    mode->setVisible(p->state() != Player::PLAYING);
    // Placed once the play button has its size from the layout.
    QMetaObject::invokeMethod(
        mode, [play, mode] { mode->move(play->width() - mode->width(), play->height() - mode->height()); },
        Qt::QueuedConnection);
    QObject::connect(mode, &QToolButton::clicked, q, [this, mode] { showPlaybackModeMenu(mode); });
}

void PlayerControlbarPrivate::showPlaybackModeMenu(QToolButton* button)
{
    Player* p = player;
    // A new menu on each click; WA_DeleteOnClose frees each one once it closes.
    auto* menu = new QMenu(button);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* average = menu->addAction(tr("Avg."));
    QAction* pts = menu->addAction(tr("PTS"));
    QObject::connect(average, &QAction::triggered, p, [p] { p->setPlaybackMode(Player::AVERAGE); });
    QObject::connect(pts, &QAction::triggered, p, [p] { p->setPlaybackMode(Player::PTS); });
    QIcon check;
    check.addFile(QStringLiteral("icons:/white/checklist_menu.svg"), QSize(), QIcon::Normal, QIcon::Off);
    // The check marks the mode current when the menu opens; a mode other than AVERAGE or PTS marks
    // neither item.
    const Player::PlaybackMode current = p->playbackMode();
    average->setIcon(current == Player::AVERAGE ? check : QIcon());
    pts->setIcon(current == Player::PTS ? check : QIcon());
    // Opens just below the mode button's lower left corner.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

HKComboBox* PlayerControlbarPrivate::addSpeedSelector(UI<QWidget>& row)
{
    Player* p = player;
    auto* speed = row.add<HKComboBox>({});
    speed->setObjectName(QStringLiteral("speedSelector"));
    // Each item carries its speed as a float in UserRole; the 1.0 item is chosen while filling,
    // before the index connection exists, so no setSpeed is sent.
    for (const controlbar::FloatPreset& preset : controlbar::speedPresets()) {
        speed->addItem(QString::fromLatin1(preset.text), preset.value);
        // Normal speed is the player's default: selecting it here sends nothing.
        if (preset.value == 1.0f)
            speed->setCurrentIndex(speed->count() - 1);
    }
    // Parented to the combo box, so it lives as long as both handlers below.
    auto* loop = new ParamLoopCtx(speed);
    // A handler entering while the other still holds its guard gets a false guard and returns, so
    // setSpeed and speedChanged do not call each other in a loop.
    QObject::connect(speed, &QComboBox::currentIndexChanged, p, [speed, loop, p] {
        const ParamLoopGuard guard = loop->enter();
        if (!guard)
            return;
        bool ok = false;
        const float value = speed->currentData(Qt::UserRole).toFloat(&ok);
        // Every item stands for a speed; one without is a programming error.
        if (!ok)
            std::abort();
        p->setSpeed(value);
    });
    QObject::connect(p, &Player::speedChanged, speed, [speed, loop](float value) {
        const ParamLoopGuard guard = loop->enter();
        if (!guard)
            return;
        // The preset values are read back from the items in item order, so an index found below
        // matches an item.
        std::vector<float> values;
        for (int i = 0; i < speed->count(); ++i)
            values.push_back(speed->itemData(i, Qt::UserRole).toFloat());
        // Only an exact preset match moves the selection; a speed between presets leaves the
        // current item shown.
        if (const std::optional<int> index = controlbar::exactPreset(values, value))
            speed->setCurrentIndex(*index);
    });
    return speed;
}

void PlayerControlbarPrivate::updateVolumeIcon()
{
    // Signals may arrive after the button is deleted; then there is nothing to update.
    if (!volumeButton)
        return;
    // The path depends on both volume and mute, so either signal redraws the icon.
    volumeButton->setIcon(QIcon(controlbar::volumeIconPath(player->volume(), player->muted())));
}

// player is non-null by not_null; build runs at once, so the bar is complete when the constructor
// returns.
PlayerControlbar::PlayerControlbar(gsl::not_null<Player*> player, QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<PlayerControlbarPrivate>(this, player))
{
    setObjectName(QStringLiteral("PlayerControlbar"));
    d->build();
}

PlayerControlbar::~PlayerControlbar() = default;

// The pointer given at construction; the bar never changes it, as the CONSTANT property states.
Player* PlayerControlbar::player() const
{
    return d->player;
}

#include "moc_playercontrolbar.cpp"
