#include "filters/deinterlacefilter.h"

#include "filters/filtergraph.h"
#include "filters/filterparameterenumt.h"

#include <QDebug>
#include <QMutex>
#include <QSize>
#include <QStringList>

#include <stdexcept>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

class DeinterlaceFilterPrivate
{
public:
    explicit DeinterlaceFilterPrivate(DeinterlaceFilter* owner)
        : q(owner)
        , algorithm(DeinterlaceFilter::tr("Mode"), DeinterlaceFilter::Bwdif,
                    {{DeinterlaceFilter::Weave, DeinterlaceFilter::tr("Weave")},
                     {DeinterlaceFilter::Bwdif, DeinterlaceFilter::tr("Double")}})
        , parity(DeinterlaceFilter::tr("Parity"), DeinterlaceFilter::Auto,
                 {{DeinterlaceFilter::Auto, DeinterlaceFilter::tr("Auto")},
                  {DeinterlaceFilter::TFF, DeinterlaceFilter::tr("Top First")},
                  {DeinterlaceFilter::BFF, DeinterlaceFilter::tr("Bottom First")}})
    {
    }

    // Feeds one frame under a graph timestamp of its own: the graph sees a steady count, so
    // missing or repeated timestamps of the stream never matter to it.
    AVFramePtr feed(AVFramePtr frame);
    // The input as the answer when the graph gives none: never an uninitialised picture.
    PictureData passThrough(const PictureData& in, const QString& reason);

    DeinterlaceFilter* const q;
    mutable QMutex mutex;        // guards the three fields below
    bool prerollPending = true;
    bool rebuildNeeded = true;
    uint64_t framesSeen = 0;

    FilterParameterEnumT<DeinterlaceFilter::Algorithm> algorithm; // not a user parameter
    FilterParameterEnumT<DeinterlaceFilter::Parity> parity;

    // Processing thread only.
    QSize inputSize;
    int inputFormat = AV_PIX_FMT_NONE;
    std::unique_ptr<FilterGraph> graph;
    bool cheapStandIn = false;
    int64_t graphPts = 0;
    QString failedDescription; // the source a build last failed for: warned once
    bool warnedNoPicture = false;
    QString builtChain;
    QString builtOptions;
};

AVFramePtr DeinterlaceFilterPrivate::feed(AVFramePtr frame)
{
    frame->pts = graphPts++;
    return graph->filter(frame);
}

PictureData DeinterlaceFilterPrivate::passThrough(const PictureData& in, const QString& reason)
{
    if (!reason.isEmpty())
        qWarning().noquote() << reason;
    return in; // a copy: numbers, source, overlay and a writable clone of the frame
}

DeinterlaceFilter::DeinterlaceFilter(QObject* parent)
    : ImageFilter(u"Deinterlace", DEINTERLACE, parent)
    , d(std::make_unique<DeinterlaceFilterPrivate>(this))
{
    connect(&d->parity, &FilterParameterEnum::valueChanged, this, [this](int) {
        QMutexLocker lock(&d->mutex);
        d->rebuildNeeded = true;
        d->framesSeen = 0;
    });
}

DeinterlaceFilter::~DeinterlaceFilter() = default;

FilterParameterEnum* DeinterlaceFilter::parityParam() const
{
    return &d->parity;
}

QString DeinterlaceFilter::builtChain() const
{
    return d->builtChain;
}

QString DeinterlaceFilter::builtOptions() const
{
    return d->builtOptions;
}

DeinterlaceFilter::GraphSetup DeinterlaceFilter::graphSetup(int algorithm, int parity)
{
    if (parity != TFF && parity != BFF)
        parity = Auto;
    if (algorithm == Weave) {
        // Weaving knows no automatic order: the top field leads unless told otherwise.
        return {QStringLiteral("separatefields,weave"), QStringLiteral("first_field"),
                parity == BFF ? QStringLiteral("bottom") : QStringLiteral("top"), false};
    }
    static const char* const parities[] = {"auto", "tff", "bff"};
    return {algorithm == Yadif ? QStringLiteral("yadif") : QStringLiteral("bwdif"), QStringLiteral("parity"),
            QString::fromLatin1(parities[parity]), true};
}

QList<FilterParameter*> DeinterlaceFilter::parameters() const
{
    return {&d->parity};
}

PictureData DeinterlaceFilter::process(const PictureData& in)
{
    if (!in.frame)
        throw std::invalid_argument("deinterlace: picture without a frame");
    const AVFrame* f = in.frame.get();
    const QSize size(f->width, f->height);

    bool rebuild = false;
    {
        QMutexLocker lock(&d->mutex);
        rebuild = d->rebuildNeeded;
    }
    if (rebuild || !d->graph || size != d->inputSize || f->format != d->inputFormat) {
        // A new format is a new picture as much as a new size: the graph's source would refuse it.
        d->graph.reset();
        d->inputSize = size;
        d->inputFormat = f->format;
        const GraphSetup setup = graphSetup(d->algorithm.value(), d->parity.value());
        auto graph = std::make_unique<FilterGraph>(setup.chain.toUtf8().constData());
        graph->setOption(setup.optionKey, setup.optionValue);
        if (setup.cheapStandIn)
            graph->setOption(QStringLiteral("deint"), QStringLiteral("interlaced"));
        graph->prepare(in.frame);
        if (!graph->build()) {
            {
                QMutexLocker lock(&d->mutex);
                d->rebuildNeeded = true; // the next picture tries again
            }
            // Tried on every picture, told once per kind of picture that fails.
            const QString description = graph->sourceArguments().join(QLatin1Char(':'));
            const bool warn = description != d->failedDescription;
            d->failedDescription = description;
            return d->passThrough(in, warn ? QStringLiteral("failed to build deinterlace filter") : QString());
        }
        d->failedDescription.clear();
        d->builtChain = graph->filterName();
        d->builtOptions = graph->renderedOptions();
        d->cheapStandIn = setup.cheapStandIn;
        d->graph = std::move(graph);
        d->graphPts = 0;
        d->warnedNoPicture = false;
        QMutexLocker lock(&d->mutex);
        d->rebuildNeeded = false;
        d->prerollPending = true;
    }

    // The frame itself: it completes the previous stand-in, whose answer is not needed.
    AVFramePtr real = in.frame; // a reference of our own: its properties are ours to set
    if (d->cheapStandIn && !real->interlaced_frame) {
        // Deinterlaced all the same, in the order the filter assumes for unmarked frames.
        real->interlaced_frame = 1;
        real->top_field_first = 1;
    }
    d->feed(std::move(real));
    // The stand-in successor releases this frame's own picture.
    AVFramePtr standIn = in.frame;
    if (d->cheapStandIn) {
        standIn->interlaced_frame = 0;
        standIn->repeat_pict = 0;
    }
    AVFramePtr out = d->feed(std::move(standIn));
    {
        QMutexLocker lock(&d->mutex);
        ++d->framesSeen;
    }
    if (!out) {
        // Said once per graph: a graph that fails keeps failing until it is rebuilt.
        const bool warn = !std::exchange(d->warnedNoPicture, true);
        return d->passThrough(in, warn ? QStringLiteral("deinterlace filter gave no picture") : QString());
    }
    if (!av_frame_is_writable(out.get()))
        out = out.writableClone();
    // The graph's timestamps are its own count: the picture keeps its frame's.
    out->pts = f->pts;
    out->pkt_dts = f->pkt_dts;
    out->best_effort_timestamp = f->best_effort_timestamp;
    out->pkt_duration = f->pkt_duration;
    out->time_base = f->time_base;
    out->sample_aspect_ratio = f->sample_aspect_ratio;
    out->interlaced_frame = 0;

    PictureData result;
    result.copyFrameInfo(in);
    result.frame = std::move(out);
    if (in.hasOverlay()) {
        const QSize outSize(result.frame->width, result.frame->height);
        result.overlay = in.overlay.size() == outSize
                             ? in.overlay
                             : in.overlay.scaled(outSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return result;
}

void DeinterlaceFilter::flush()
{
    QMutexLocker lock(&d->mutex);
    d->rebuildNeeded = true;
    d->framesSeen = 0;
}

ImageFilter::FilterFlags DeinterlaceFilter::flags() const
{
    return {UniqueInStack};
}

ImageFilter::FilterStage DeinterlaceFilter::stage() const
{
    return PRE_FILTERING;
}

QList<int> DeinterlaceFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
            AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P};
}

bool DeinterlaceFilter::needsPreroll() const
{
    QMutexLocker lock(&d->mutex);
    return d->rebuildNeeded || d->prerollPending;
}

int DeinterlaceFilter::prerollCount() const
{
    const uint64_t wanted = d->algorithm.typedValue() == Weave ? 1 : 2;
    QMutexLocker lock(&d->mutex);
    return d->framesSeen < wanted ? int(wanted - d->framesSeen) : 0;
}

void DeinterlaceFilter::prerollDone()
{
    QMutexLocker lock(&d->mutex);
    d->prerollPending = false;
}

ImageFilter::KeyedParameters DeinterlaceFilter::jsonParameters() const
{
    return {{"parity", &d->parity}};
}
