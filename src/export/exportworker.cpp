#include "export/exportworker.h"

#include "export/exportlog.h"
#include "player/packetindex.h"
#include "utils/ffmpegholders.h"

#include <QCoreApplication>

#include <limits>

ExportWorker::ExportWorker(const PacketIndex* index, const ExportChain& chain, const ExportRange& range,
                           gsl::not_null<QPromise<ExportResult>*> promise)
    : m_promise(promise)
    , m_pipeline(index, chain, range)
    , m_progress(range.firstPts, range.lastPts)
    , m_index(index)
{
}

ExportWorker::~ExportWorker() = default;

std::optional<QString> ExportWorker::exportRange(const QString& url, int track, const QString& undecodable)
{
    m_promise->setProgressRange(0, m_progress.maximum());
    m_promise->setProgressValue(0);
    if (!open(url, unsigned(track), true)) {
        if (resultAdded())
            return std::nullopt;
        return m_rejection.isEmpty() ? undecodable : m_rejection;
    }
    if (const std::optional<QString> failure = seekToRange()) {
        fail(*failure); // adds the result
        return std::nullopt;
    }
    run(1);
    return std::nullopt;
}

std::optional<QString> ExportWorker::seekToRange()
{
    const std::optional<int64_t> keyframe = m_pipeline.range().seekPts;
    if (!keyframe)
        return std::nullopt; // from the start of the file
    // Backward: a container with an index lands on that keyframe or an earlier one. One that
    // searches by decode times (a transport stream) can land just past the keyframe's packet,
    // and the decoder would skip the frames up to the next keyframe: then the keyframe before
    // is asked for (its time lies before this keyframe's decode time), or the file's start.
    if (seek(*keyframe) >= 0 && landsOnKeyframe(*keyframe) && seek(*keyframe) >= 0)
        return std::nullopt;
    std::optional<int64_t> earlier;
    if (m_index && *keyframe > std::numeric_limits<int64_t>::min()) {
        const std::optional<int64_t> before = m_index->framePtsAtOrBefore(*keyframe - 1);
        if (before && *before < *keyframe)
            earlier = m_index->keyframePtsForPts(*before);
    }
    qCDebug(lcExport) << "seeking to keyframe" << *keyframe << "lands past it; decoding from"
                      << (earlier ? QString::number(*earlier) : QStringLiteral("the start"));
    if (earlier && *earlier < *keyframe && seek(*earlier) >= 0)
        return std::nullopt;
    // Decoding from wherever the reader stopped would miss the range's first frames.
    const int rewound = av_seek_frame(formatContext.get(), -1, 0, AVSEEK_FLAG_BYTE);
    if (rewound < 0)
        return QCoreApplication::translate("ExportWorker", "Could not go back to the start of the file to decode the range: %1")
            .arg(avErrorText(rewound));
    return std::nullopt;
}

bool ExportWorker::landsOnKeyframe(int64_t keyframePts)
{
    AVPacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;
    while (av_read_frame(formatContext.get(), packet.get()) >= 0) {
        if (packet->stream_index != int(streamIndex)) {
            av_packet_unref(packet.get());
            continue;
        }
        const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        return (packet->flags & AV_PKT_FLAG_KEY) && t != AV_NOPTS_VALUE && t <= keyframePts;
    }
    return false;
}

bool ExportWorker::acceptVideoStream(AVStream* stream, const QString& notVideo)
{
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        m_rejection = notVideo.arg(stream->index);
        return false;
    }
    m_pipeline.setTimeBase(stream->time_base);
    return true;
}

int ExportWorker::onPacket(AVPacket*, AVCodecParameters*)
{
    return 0;
}

void ExportWorker::addResult(const ExportResult& result)
{
    m_resultAdded = true;
    m_promise->addResult(result);
}
