#include "context/wheelpointfilter.h"

#include "context/mainctx.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/wheelpointfiltermodelparam.h"
#include "filters/wheelpointspeedmodel.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <limits>

extern "C" {
#include <libavutil/avutil.h>
}

using std::chrono::milliseconds;

namespace {

// Session files before this version carry no marker size.
constexpr int kMarkerSizeVersion = 0x1000017;

} // namespace

class WheelPointFilterPrivate
{
public:
    explicit WheelPointFilterPrivate(MainCtx* context)
        : mainCtx(context)
        , model(u"Model")
        , markerSize(u"Marker Size", 3.0f, 0.5f, 15.0f, 0.1f)
    {
    }

    ~WheelPointFilterPrivate()
    {
        if (!published)
            return;
        // Withdraw only what this filter published: a chain restored from a session has
        // published its own model by the time the replaced filter goes.
        std::shared_ptr<WheelPointSpeedModel> mine = model.value();
        const auto withdraw = [context = mainCtx, mine]() {
            if (context->wheelPointSpeedModel() == mine)
                context->setWheelPointSpeedModel({});
        };
        if (QThread::currentThread() == mainCtx->thread()) {
            withdraw();
            return;
        }
        // The views attached to the model live on the GUI thread: the withdrawal, and the
        // model's deletion with the functor's last reference, happen there.
        QMetaObject::invokeMethod(mainCtx, withdraw, Qt::QueuedConnection);
    }

    MainCtx* const mainCtx;
    WheelPointFilterModelParam model;
    FilterParameterFloatRange markerSize;
    bool published = false; // GUI thread only

    mutable QMutex mutex;
    int64_t frameNumber = -1; // guarded by mutex
    milliseconds time{0};     // guarded by mutex
};

WheelPointFilter::WheelPointFilter(gsl::not_null<MainCtx*> mainCtx, QObject* parent)
    : ImageFilter(u"wheelpoint", WHEEL_POINT, parent)
    , d(std::make_unique<WheelPointFilterPrivate>(mainCtx.get()))
{
}

WheelPointFilter::~WheelPointFilter() = default;

WheelPointFilterModelParam* WheelPointFilter::modelParameter() const
{
    return &d->model;
}

FilterParameterFloatRange* WheelPointFilter::markerSizeParameter() const
{
    return &d->markerSize;
}

int64_t WheelPointFilter::frameNumber() const
{
    QMutexLocker lock(&d->mutex);
    return d->frameNumber;
}

milliseconds WheelPointFilter::time() const
{
    QMutexLocker lock(&d->mutex);
    return d->time;
}

WheelPointFilter::Position WheelPointFilter::position() const
{
    QMutexLocker lock(&d->mutex);
    return {d->frameNumber, d->time};
}

std::optional<milliseconds> WheelPointFilter::ptsToTime(int64_t pts, AVRational timeBase)
{
    if (pts == AV_NOPTS_VALUE)
        return std::nullopt;
    if (timeBase.num == 0 || timeBase.den == 0)
        return milliseconds(0);
    // Wide enough for any 64-bit timestamp times any 32-bit numerator times 1000.
    const __int128 product = __int128(pts) * timeBase.num * 1000;
    const __int128 ms = product / timeBase.den;
    if (ms < std::numeric_limits<int64_t>::min() || ms > std::numeric_limits<int64_t>::max())
        return std::nullopt;
    return milliseconds(int64_t(ms));
}

bool WheelPointFilter::onAddedToStack()
{
    d->mainCtx->setWheelPointSpeedModel(d->model.value());
    d->published = true;
    return true;
}

QList<FilterParameter*> WheelPointFilter::parameters() const
{
    return {&d->model, &d->markerSize};
}

PictureData WheelPointFilter::process(const PictureData& in)
{
    const AVRational timeBase = in.source ? in.source->time_base : AVRational{0, 1};
    const std::optional<milliseconds> time = ptsToTime(in.pts, timeBase);
    bool changed = false;
    int64_t frame;
    milliseconds recorded;
    {
        QMutexLocker lock(&d->mutex);
        if (d->frameNumber != in.frameNumber) {
            d->frameNumber = in.frameNumber;
            changed = true;
        }
        // A picture without a usable timestamp keeps the time of the one before.
        if (time && d->time != *time) {
            d->time = *time;
            changed = true;
        }
        frame = d->frameNumber;
        recorded = d->time;
    }
    if (changed) {
        emit frameNumberChanged(frame);
        emit timeChanged(recorded);
    }
    return in;
}

ImageFilter::FilterFlags WheelPointFilter::flags() const
{
    return UniqueInStack | SkipInExport;
}

ImageFilter::FilterStage WheelPointFilter::stage() const
{
    return POST_FILTERING;
}

QList<int> WheelPointFilter::supportedPixelFormats() const
{
    return {-1};
}

ImageFilter::KeyedParameters WheelPointFilter::jsonParameters() const
{
    return {{"model", &d->model}, {"markerSize", &d->markerSize}};
}

bool WheelPointFilter::upgradeParams(QJsonObject& params, int fileVersion)
{
    if (fileVersion < kMarkerSizeVersion)
        params.insert(QStringLiteral("markerSize"), d->markerSize.toJson());
    return true;
}
