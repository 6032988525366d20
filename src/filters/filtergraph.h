#pragma once

#include "utils/avframeptr.h"
#include "utils/ffmpegholders.h"

#include <QString>
#include <QStringList>

#include <map>
#include <variant>
#include <vector>

struct AVFilterContext;

// One libavfilter filter, or a comma-separated chain, between a "buffer" source and a
// "buffersink" sink; rebuilt when its input description or options were set anew.
//
// Threads: no lock. It belongs to the thread that runs its filter's process (the display
// thread or an export task).
class FilterGraph
{
public:
    using OptionValue = std::variant<QString, double, int>;

    explicit FilterGraph(const char* filterName);
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    void setOption(const QString& key, const QString& value);
    void setOption(const QString& key, const char* value) { setOption(key, QString::fromUtf8(value)); }
    void setOption(const QString& key, double value);
    void setOption(const QString& key, int value);
    void setFilterName(const QString& name);

    // Describes the frames about to be fed; always marks the graph for rebuilding.
    void prepare(const AVFramePtr& frame);
    bool build();
    // Feeds one frame (the caller keeps it) and returns the last frame the sink delivered for
    // it, or an empty holder. On a graph that is not built it logs and returns nothing.
    AVFramePtr filter(const AVFramePtr& input);
    bool sendCommand(const char* command, const char* argument);

    QString filterName() const { return m_filterName; }
    bool isDirty() const { return m_dirty; }
    QStringList sourceArguments() const { return m_sourceArguments; }
    // The options as the last filter of the chain receives them.
    QString renderedOptions() const;

    // The buffer-source description of a frame, items in order.
    static QStringList describeFrame(const AVFrame* frame);
    static QString renderOption(const QString& key, const OptionValue& value);

private:
    QStringList m_sourceArguments;
    AVFilterContext* m_source = nullptr; // belongs to m_graph
    QString m_filterName;
    std::map<QString, OptionValue> m_options; // ordered by case-sensitive key
    std::vector<AVFilterContext*> m_filters;  // belong to m_graph
    AVFilterContext* m_sink = nullptr;        // belongs to m_graph
    AVFilterGraphPtr m_graph;
    bool m_dirty = true;
};
