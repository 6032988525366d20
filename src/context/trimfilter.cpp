#include "context/trimfilter.h"

#include "filters/filterparameterintrange.h"
#include "player/player.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <limits>

namespace {

// The player keeps unsigned 64-bit frame numbers, the parameters 32-bit ints: larger numbers
// (an empty track's all-ones) saturate.
int trimToInt(uint64_t frame)
{
    return frame > uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(frame);
}

int trimClamp(int value, int low, int high)
{
    if (value > high)
        value = high;
    if (value < low)
        value = low;
    return value;
}

// Trim filters in a stack, counted per player. A filter destroyed late (its chain's last
// reference dropped after a session put a new trim filter in) must not undo the new range.
struct TrimAttachments {
    QMutex mutex;
    QHash<const Player*, int> count; // guarded by mutex
};

TrimAttachments& trimAttachments()
{
    static TrimAttachments attachments;
    return attachments;
}

void trimAttach(const Player* player, int delta)
{
    TrimAttachments& a = trimAttachments();
    QMutexLocker locker(&a.mutex);
    const int n = a.count.value(player) + delta;
    if (n > 0)
        a.count.insert(player, n);
    else
        a.count.remove(player);
}

bool trimHasAttached(const Player* player)
{
    TrimAttachments& a = trimAttachments();
    QMutexLocker locker(&a.mutex);
    return a.count.contains(player);
}

} // namespace

class TrimFilterPrivate
{
public:
    TrimFilterPrivate(TrimFilter* owner, Player* player);

    void onFirstChanged(int value);
    void onLastChanged(int value);
    // The player is told only from its own thread: a copy of the chain filled on an export
    // task's thread holds the same values and has nothing to send.
    bool mayTellPlayer() const { return QThread::currentThread() == playerThread && player; }

    TrimFilter* const q;
    const QPointer<Player> player; // the pointer is written once; the player lives on the GUI thread
    const Player* const playerKey; // the registry's key, never dereferenced
    QThread* const playerThread;   // the thread the player lives on
    bool attached = false;         // GUI thread only
    FilterParameterIntRange first;
    FilterParameterIntRange last;
};

TrimFilterPrivate::TrimFilterPrivate(TrimFilter* owner, Player* p)
    : q(owner)
    , player(p)
    , playerKey(p)
    , playerThread(p ? p->thread() : nullptr)
    , first(TrimFilter::tr("first"), p ? trimToInt(p->firstFrame()) : 0, p ? trimToInt(p->firstFrameMin()) : 0,
            p ? trimToInt(p->lastFrameMax()) : 0)
    , last(TrimFilter::tr("last"), p ? trimToInt(p->lastFrame()) : 0, p ? trimToInt(p->firstFrameMin()) : 0,
           p ? trimToInt(p->lastFrameMax()) : 0)
{
}

void TrimFilterPrivate::onFirstChanged(int value)
{
    // A session's value outside the indexed range is brought into it first: the player would
    // take a negative number as a huge frame.
    if (playerKey) {
        const int clamped = trimClamp(value, first.min, first.max);
        if (clamped != value) {
            first.setValue(clamped);
            return;
        }
    }
    if (last.value() < value)
        last.setValue(value);
    if (mayTellPlayer())
        player->setFirstFrame(uint64_t(value));
}

void TrimFilterPrivate::onLastChanged(int value)
{
    if (playerKey) {
        const int clamped = trimClamp(value, last.min, last.max);
        if (clamped != value) {
            last.setValue(clamped);
            return;
        }
    }
    if (value < first.value())
        first.setValue(value);
    if (mayTellPlayer())
        player->setLastFrame(uint64_t(value));
}

TrimFilter::TrimFilter(Player* player, QObject* parent)
    : ImageFilter(u"trim", TRIM, parent)
    , d(std::make_unique<TrimFilterPrivate>(this, player))
{
    if (player) {
        connect(player, &Player::firstFrameMinChanged, this, [this](uint64_t v) {
            d->first.min = trimToInt(v);
            d->last.min = trimToInt(v);
        });
        connect(player, &Player::lastFrameMaxChanged, this, [this](uint64_t v) {
            d->first.max = trimToInt(v);
            d->last.max = trimToInt(v);
        });
    }
    connect(&d->first, &FilterParameterIntRange::valueChanged, this, [this](int v) { d->onFirstChanged(v); });
    connect(&d->last, &FilterParameterIntRange::valueChanged, this, [this](int v) { d->onLastChanged(v); });
}

TrimFilter::~TrimFilter()
{
    if (!d->attached || !d->playerKey)
        return;
    trimAttach(d->playerKey, -1);
    // Never a direct call: this may run on the display thread, or on the GUI thread inside the
    // player's own teardown.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [player = d->player, key = d->playerKey] {
            if (player && !trimHasAttached(key))
                player->resetFrameRange();
        },
        Qt::QueuedConnection);
}

Player* TrimFilter::player() const { return d->player; }
FilterParameterIntRange* TrimFilter::firstParam() const { return &d->first; }
FilterParameterIntRange* TrimFilter::lastParam() const { return &d->last; }

bool TrimFilter::onAddedToStack()
{
    if (!d->attached && d->playerKey)
        trimAttach(d->playerKey, 1);
    d->attached = true;
    return true;
}

QList<FilterParameter*> TrimFilter::parameters() const
{
    return {&d->first, &d->last};
}

PictureData TrimFilter::process(const PictureData& in)
{
    return in;
}

ImageFilter::FilterFlags TrimFilter::flags() const
{
    return UniqueInStack | SkipInPlayback | SkipInExport;
}

ImageFilter::FilterStage TrimFilter::stage() const
{
    return PRE_FILTERING;
}

QList<int> TrimFilter::supportedPixelFormats() const
{
    return {-1};
}

ImageFilter::KeyedParameters TrimFilter::jsonParameters() const
{
    return {{"first", &d->first}, {"last", &d->last}};
}
