#include "export/exportpipeline.h"

#include "export/exportlog.h"
#include "export/exportmath.h"
#include "utils/avframeptr.h"
#include "player/packetindex.h"

#include <QCoreApplication>

#include <stdexcept>

ExportPipeline::ExportPipeline(const PacketIndex* index, ExportChain chain, const ExportRange& range)
    : m_index(index)
    , m_indexUrl(index ? index->url() : QString())
    , m_indexTrack(index ? index->track() : -1)
    , m_chain(std::move(chain))
    , m_range(range)
{
}

ExportPipeline::Position ExportPipeline::locate(const AVFrame* frame)
{
    Position position;
    if (!frame)
        return position;
    // The index numbers frames by their continued timestamp (frames drained at the end of a
    // file with decode timestamps only follow the one before them); so does the export.
    const int64_t t = continuedTimestamp(frameTimestamp(frame), m_lastTimestamp, m_lastDuration);
    m_sameTimestampCount = (t == m_lastTimestamp && t != AV_NOPTS_VALUE) ? m_sameTimestampCount + 1 : 0;
    if (t != AV_NOPTS_VALUE) {
        m_lastTimestamp = t;
        m_lastDuration = frame->pkt_duration;
    }
    position.pts = t;
    if (t != AV_NOPTS_VALUE && m_index) {
        position.frameNumber = m_index->frameForPts(t, m_sameTimestampCount);
        // Asked after the lookup: a rebuilt index names its new file before it fills its
        // table, and an emptied table answers nothing.
        if (m_index->url() != m_indexUrl || m_index->track() != m_indexTrack)
            throw std::runtime_error(QCoreApplication::translate("ExportPipeline",
                                                                 "another file was opened during the export")
                                         .toStdString());
    }
    return position;
}

bool ExportPipeline::pastRange(const Position& position) const
{
    if (position.pts != AV_NOPTS_VALUE && m_range.lastPts < position.pts)
        return true;
    return position.frameNumber && m_range.lastFrame < *position.frameNumber;
}

bool ExportPipeline::isWritten(const Position& position) const
{
    if (position.pts == AV_NOPTS_VALUE || position.pts < m_range.firstPts)
        return false;
    return !position.frameNumber || *position.frameNumber >= m_range.firstFrame;
}

PictureData ExportPipeline::filter(AVFrame* frame, const Position& position)
{
    if (frame->format != m_pixelFormat) {
        const int missing = m_chain.buildInto(m_stack, frame->format);
        if (missing > 0)
            qCWarning(lcExport) << missing << "filters of the chain are missing from the export";
        m_filters = m_stack.snapshot();
        m_picture = std::make_shared<PictureData>();
        m_pixelFormat = frame->format;
        qCDebug(lcExport) << "export chain built for pixel format" << frame->format << "with" << m_filters.size()
                          << "filters";
    }
    frame->time_base = m_timeBase;
    PictureData& templ = *m_picture;
    templ.pts = position.pts;
    templ.source = AVFramePtr();
    templ.frame = AVFramePtr();
    // Both take a reference to the decoder's frame; filters never write into their input.
    AVFramePtr reference;
    if (av_frame_ref(reference.allocate(), frame) < 0)
        throw std::bad_alloc();
    templ.source = reference;
    templ.frame = reference;
    templ.duration = exportmath::durationMicroseconds(frame->pkt_duration, m_timeBase);
    templ.frameNumber = position.frameNumber.value_or(-1);

    // The working picture starts without overlay, sharing the frame: the first filter that
    // changes pixels makes a picture of its own.
    PictureData working;
    working.copyFrameInfo(templ);
    working.frame = templ.frame;
    for (const std::shared_ptr<ImageFilter>& filter : m_filters) {
        PictureData result = filter->process(working);
        if (!result.frame)
            throw std::runtime_error(QStringLiteral("filter %1 returned no picture").arg(filter->name()).toStdString());
        working = std::move(result);
    }
    return working;
}
