/*
 * Builds and runs a linear libavfilter graph: a buffer source described from a sample frame, the
 * named filters in order, then a buffersink. Callers set options, call prepare with a frame, then
 * build; each setter and prepare marks the graph dirty, and filter refuses to run until a build
 * succeeds. filter pushes one frame and drains the sink, returning only the newest output.
 */
#include "filters/filtergraph.h"

#include "filters/logging.h"

#include <QDebug>

#include <new>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

FilterGraph::FilterGraph(const char* filterName)
    : m_filterName(QString::fromUtf8(filterName))
{
}

FilterGraph::~FilterGraph() = default;

// Replaces any earlier value of the key; the dirty mark keeps filter from running without the new
// option.
void FilterGraph::setOption(const QString& key, const QString& value)
{
    m_options[key] = value;
    m_dirty = true;
}

void FilterGraph::setOption(const QString& key, double value)
{
    m_options[key] = value;
    m_dirty = true;
}

void FilterGraph::setOption(const QString& key, int value)
{
    m_options[key] = value;
    m_dirty = true;
}

void FilterGraph::setFilterName(const QString& name)
{
    m_filterName = name;
    m_dirty = true;
}

// A 1920x1080 frame of format 0 with time base 1/25 gives video_size=1920x1080, pix_fmt=0,
// time_base=1/25; a zero part in the time base falls back to 1/1, and an unset aspect ratio leaves
// pixel_aspect out.
QStringList FilterGraph::describeFrame(const AVFrame* frame)
{
    QStringList items;
    items << QStringLiteral("video_size=%1x%2").arg(frame->width).arg(frame->height);
    items << QStringLiteral("pix_fmt=%1").arg(frame->format);
    if (frame->time_base.num != 0 && frame->time_base.den != 0)
        items << QStringLiteral("time_base=%1/%2").arg(frame->time_base.num).arg(frame->time_base.den);
    else
        items << QStringLiteral("time_base=1/1");
    if (frame->sample_aspect_ratio.num != 0 && frame->sample_aspect_ratio.den != 0)
        items << QStringLiteral("pixel_aspect=%1/%2")
                     .arg(frame->sample_aspect_ratio.num)
                     .arg(frame->sample_aspect_ratio.den);
    return items;
}

void FilterGraph::prepare(const AVFramePtr& frame)
{
    m_sourceArguments = describeFrame(frame.get());
    m_dirty = true;
}

// Doubles keep six significant digits, so 0.1234567 renders as key=0.123457; ints and strings are
// written unchanged.
QString FilterGraph::renderOption(const QString& key, const OptionValue& value)
{
    QString text;
    if (const QString* s = std::get_if<QString>(&value))
        text = *s;
    else if (const double* d = std::get_if<double>(&value))
        text = QString::number(*d, 'g', 6);
    else
        text = QString::number(std::get<int>(value));
    return QStringLiteral("%1=%2").arg(key, text);
}

QString FilterGraph::renderedOptions() const
{
    QStringList parts;
    // The map iterates in key order, so options set as b then a render a=...:b=....
    for (const auto& [key, value] : m_options)
        parts << renderOption(key, value);
    return parts.join(QLatin1Char(':'));
}

bool FilterGraph::build()
{
    const AVFilter* bufferSource = avfilter_get_by_name("buffer");
    if (!bufferSource) {
        qCWarning(lcFilters) << "Missing src filter!";
        return false;
    }
    const AVFilter* bufferSink = avfilter_get_by_name("buffersink");
    if (!bufferSink) {
        qCWarning(lcFilters) << "Missing sink filter!";
        return false;
    }
    // All names are looked up before anything is torn down, so an unknown name returns false with
    // the previous graph still in place.
    const QStringList parts = m_filterName.split(QLatin1Char(','));
    std::vector<const AVFilter*> chain;
    for (const QString& part : parts) {
        const AVFilter* filter = avfilter_get_by_name(part.toUtf8().constData());
        if (!filter) {
            qCWarning(lcFilters) << "Missing" << part << "filter!";
            return false;
        }
        chain.push_back(filter);
    }

    // These contexts belong to the old graph, which the reset frees, so their pointers are dropped
    // first.
    m_source = nullptr;
    m_sink = nullptr;
    m_filters.clear();
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        return false;

    const QByteArray sourceArgs = m_sourceArguments.join(QLatin1Char(':')).toUtf8();
    qCDebug(lcFilters) << "AVFilter" << m_filterName << "srcArgs" << sourceArgs.constData();
    if (avfilter_graph_create_filter(&m_source, bufferSource, "in", sourceArgs.constData(), nullptr, m_graph.get())
        < 0) {
        m_source = nullptr;
        qCWarning(lcFilters) << "Cannot create buffer source";
        return false;
    }

    const QByteArray options = renderedOptions().toUtf8();
    qCDebug(lcFilters) << "filter args " << options.constData();
    // Only the last filter gets the options: in separatefields,weave with first_field=top, weave
    // receives first_field and separatefields keeps its defaults. Every instance is named filter,
    // the name sendCommand targets.
    for (size_t i = 0; i < chain.size(); ++i) {
        const bool last = i + 1 == chain.size();
        AVFilterContext* instance = nullptr;
        if (avfilter_graph_create_filter(&instance, chain[i], "filter", last ? options.constData() : nullptr, nullptr,
                                         m_graph.get())
            < 0) {
            qCWarning(lcFilters) << "Cannot create" << m_filterName << "filter";
            return false;
        }
        m_filters.push_back(instance);
    }

    if (avfilter_graph_create_filter(&m_sink, bufferSink, "out", nullptr, nullptr, m_graph.get()) < 0) {
        m_sink = nullptr;
        qCWarning(lcFilters) << "Cannot create buffer sink";
        return false;
    }

    // One path through pad 0 of each context: source, each filter in chain order, then sink.
    AVFilterContext* previous = m_source;
    for (AVFilterContext* instance : m_filters) {
        if (avfilter_link(previous, 0, instance, 0) < 0)
            return false;
        previous = instance;
    }
    if (avfilter_link(previous, 0, m_sink, 0) < 0)
        return false;

    if (avfilter_graph_config(m_graph.get(), nullptr) < 0) {
        qCWarning(lcFilters) << "Error configuring the filter graph";
        return false;
    }
    m_dirty = false;
    return true;
}

AVFramePtr FilterGraph::filter(const AVFramePtr& input)
{
    if (m_dirty || !m_source || !m_sink || !input) {
        // Filtering an unbuilt or changed graph would feed a source that no longer matches.
        qCWarning(lcFilters) << "filter graph is not built" << m_filterName;
        return {};
    }
    if (av_buffersrc_write_frame(m_source, input.get()) < 0) {
        qCWarning(lcFilters) << "failed to send frame to filter" << m_filterName;
        return {};
    }
    // The sink is drained until it wants more input; a frame replaced in result is freed, so only
    // the last output is returned, and none while the filter still waits for input.
    AVFramePtr result;
    for (;;) {
        AVFramePtr next;
        next.allocate(); // throws std::bad_alloc; frames already taken are freed by their holders
        const int ret = av_buffersink_get_frame(m_sink, next.get());
        if (ret >= 0) {
            result = std::move(next);
            continue;
        }
        if (ret == AVERROR(EAGAIN))
            return result;
        // Any other code, end of stream included, discards what was taken and returns nothing.
        qCWarning(lcFilters) << "failed to get frame from filter" << m_filterName;
        return {};
    }
}

bool FilterGraph::sendCommand(const char* command, const char* argument)
{
    if (!m_graph)
        return false;
    // A non-zero return counts as failure; only an allocated graph is needed, not a clean one.
    const int ret = avfilter_graph_send_command(m_graph.get(), "filter", command, argument, nullptr, 0, 0);
    if (ret != 0) {
        qCWarning(lcFilters) << "error sending command" << command << "=" << argument << " to filter" << avErrorText(ret);
        return false;
    }
    return true;
}
