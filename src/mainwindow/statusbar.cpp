/*
 * Fills the status bar from the player's loading state and keeps the version caption at the right
 * edge. Each call of updateLoadingState deletes the widgets recorded in StatusBarPrivate::widgets
 * and adds a fresh set: one caption for unloaded, loading or failed media or, once loaded, the
 * file captions between two stretching spacers. The version caption is a child placed by hand in
 * resizeEvent, and its width is reserved as the bar's right contents margin so the layout's fields
 * end short of it. The static helpers form each caption's text from a player value.
 */
#include "mainwindow/statusbar.h"

#include "base/release.h"
#include "widgets/labelcaption.h"
#include "widgets/vtseparator.h"

#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QResizeEvent>

namespace {
// The revision the release was built from, shown after the version.
constexpr auto kSourceRevision = "d635135";
} // namespace

class StatusBarPrivate
{
public:
    StatusBar* q;
    Player* player;
    // QPointer entries, so a widget deleted elsewhere reads as null rather than dangling;
    // updateLoadingState and stateWidgets skip those.
    QList<QPointer<QWidget>> widgets;
    LabelCaption* version = nullptr;

    // Adds a permanent widget and remembers it, so the next state change removes it.
    template <typename W>
    W* add(W* widget, int stretch)
    {
        q->addPermanentWidget(widget, stretch);
        widgets.append(widget);
        return widget;
    }

    LabelCaption* caption(const QString& text) { return new LabelCaption(text, q); }

    // The version sits outside the layout, at the right edge: the layout's fields end where
    // it begins.
    void reserveVersionRoom()
    {
        // Polished first so the style's font is in effect when adjustSize measures the caption.
        version->ensurePolished();
        version->adjustSize();
        const QMargins margins = q->contentsMargins();
        // Changed only when it differs, since this runs on every resize and on style and font
        // events, and setting margins asks for a new layout.
        if (margins.right() != version->width())
            q->setContentsMargins(margins.left(), margins.top(), version->width(), margins.bottom());
    }
};

StatusBar::StatusBar(gsl::not_null<Player*> player, QWidget* parent)
    : QStatusBar(parent)
    , d(std::make_unique<StatusBarPrivate>())
{
    d->q = this;
    d->player = player.get();
    // Parented to the bar but never added to its layout; resizeEvent moves it by hand.
    d->version = new LabelCaption(versionText(), this);
    d->version->adjustSize();
    connect(d->player, &Player::loadingStateChanged, this, &StatusBar::updateLoadingState);
    // Run once with the current state, so the bar is right even if no loadingStateChanged follows.
    updateLoadingState(d->player->loadingState());
}

StatusBar::~StatusBar() = default;

LabelCaption* StatusBar::versionCaption() const
{
    return d->version;
}

QList<QWidget*> StatusBar::stateWidgets() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& widget : d->widgets)
        if (widget)
            out.append(widget.data());
    return out;
}

void StatusBar::updateLoadingState(Player::LoadingState state)
{
    // Each remembered widget still alive is removed from the bar and deleted, and the list is then
    // emptied, so the next add starts a fresh set.
    for (const QPointer<QWidget>& widget : std::as_const(d->widgets)) {
        if (!widget)
            continue;
        removeWidget(widget);
        delete widget.data();
    }
    d->widgets.clear();

    switch (state) {
    case Player::UNLOADED:
        d->add(d->caption(tr("No media loaded")), 1);
        break;
    case Player::LOADING:
        d->add(d->caption(tr("Loading media %1").arg(d->player->url())), 1);
        break;
    case Player::FAILED:
        d->add(d->caption(tr("Failed to load media %1").arg(d->player->url())), 1);
        break;
    case Player::LOADED:
        showMediaInfo();
        break;
    }
}

void StatusBar::showMediaInfo()
{
    Player* player = d->player;
    // Empty labels with stretch 1 at both ends share the spare width, so the fixed-width captions
    // between them sit in the middle.
    d->add(new QLabel(this), 1);

    auto* name = d->add(d->caption(QFileInfo(player->url()).fileName()), 0);
    // Each caption is the context of its connection, so the connection ends when the next state
    // change deletes the caption.
    connect(player, &Player::urlChanged, name, [name](const QString& url) { name->setText(QFileInfo(url).fileName()); });
    d->add(new VtSeparator(this), 0);

    auto* size = d->add(d->caption(fileSizeText(player->fileSize())), 0);
    connect(player, &Player::fileSizeChanged, size, [size](uint64_t bytes) { size->setText(fileSizeText(bytes)); });
    d->add(new VtSeparator(this), 0);

    auto* created = d->add(d->caption(creationDateText(player->fileCreationDate())), 0);
    connect(player, &Player::fileCreationDateChanged, created,
            [created](const QDateTime& date) { created->setText(creationDateText(date)); });
    d->add(new VtSeparator(this), 0);

    auto* rate = d->add(d->caption(frameRateText(player->avgFrameRate())), 0);
    connect(player, &Player::avgFrameRateChanged, rate, [rate](AVRational value) { rate->setText(frameRateText(value)); });
    d->add(new VtSeparator(this), 0);

    auto* picture = d->add(d->caption(videoSizeText(player->videoSize())), 0);
    connect(player, &Player::videoSizeChanged, picture,
            [picture](const QSize& value) { picture->setText(videoSizeText(value)); });

    d->add(new QLabel(this), 1);
}

QString StatusBar::versionText()
{
    return QStringLiteral("%1-%2").arg(QLatin1String(release::kVersion), QLatin1String(kSourceRevision));
}

QString StatusBar::fileSizeText(uint64_t bytes)
{
    // The largest unit in which the size is at least 1, so a non-empty file never reads 0.
    if (bytes >= 1000000)
        return tr("%1 MB").arg(bytes / 1000000);
    // Units are decimal and the division truncates: 1,999,999 bytes reads "1 MB", 999,999 reads
    // "999 kB", 0 reads "0 B".
    if (bytes >= 1000)
        return tr("%1 kB").arg(bytes / 1000);
    return tr("%1 B").arg(bytes);
}

QString StatusBar::creationDateText(const QDateTime& created)
{
    return tr("Date Created: %1").arg(QLocale::system().toString(created.date(), QLocale::ShortFormat));
}

QString StatusBar::frameRateText(AVRational rate)
{
    // A zero numerator or denominator is shown as UNKNOWN, so frameRateNumber never divides by
    // zero from here.
    if (rate.num == 0 || rate.den == 0)
        return tr("Avg. Frame Rate: UNKNOWN");
    return tr("Avg. Frame Rate: %1 FPS").arg(frameRateNumber(rate));
}

QString StatusBar::frameRateNumber(AVRational rate)
{
    // Two decimals tell 29.97 from 30 and 23.98 from 24; a whole rate shows no decimals.
    QString text = QString::number(double(rate.num) / double(rate.den), 'f', 2);
    // Trace: 30000/1001 gives "29.97", which is kept; 25/1 gives "25.00", its zeros and then the
    // dot are chopped to "25"; 301/10 gives "30.10", then "30.1".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString StatusBar::videoSizeText(const QSize& size)
{
    // Example: a 1920 by 1080 picture reads "1920 × 1080".
    return tr("%1 \u00D7 %2").arg(size.width()).arg(size.height());
}

QPoint StatusBar::versionPosition(const QSize& barSize, const QSize& captionSize)
{
    // Example: a 600×30 bar and an 80×16 caption give (520, 7); each half-height is truncated on
    // its own.
    return {barSize.width() - captionSize.width(), barSize.height() / 2 - captionSize.height() / 2};
}

bool StatusBar::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    // Polish, style and font changes can change the caption's size, so its room is measured again
    // before the base class handles the event.
    if (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::FontChange)
        d->reserveVersionRoom();
    const bool handled = QStatusBar::event(event);
    // The fields' own minimum is the bar's, and so the window's: however narrow the window,
    // no field is squeezed under its neighbour or the version.
    if (type == QEvent::LayoutRequest && layout())
        setMinimumWidth(layout()->totalMinimumSize().width());
    return handled;
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    // The base class runs first so the layout takes the new size; the caption is then placed from
    // the event's new size.
    d->reserveVersionRoom();
    d->version->move(versionPosition(event->size(), d->version->size()));
}
