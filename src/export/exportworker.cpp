#include "export/exportworker.h"

ExportWorker::ExportWorker(const PacketIndex* index, const ExportChain& chain, const ExportRange& range,
                           gsl::not_null<QPromise<ExportResult>*> promise)
    : m_promise(promise)
    , m_pipeline(index, chain, range)
    , m_progress(range.firstPts, range.lastPts)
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
    // Backward: the demuxer lands on that keyframe or an earlier one.
    if (const std::optional<int64_t> seekPts = m_pipeline.range().seekPts)
        seek(*seekPts);
    run(1);
    return std::nullopt;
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
