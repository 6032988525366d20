// 250 frames of the 1080p fixture encoded as H.264 in MP4 with an empty chain, next to the
// command-line tool encoding the same frames with the same encoder settings, each pair in the
// same run in alternating order; prints the medians and their ratio (goal: at most 1.3x the
// tool's time).
//   build/bench/bench_videoexport [rounds]
#include "export/exportresult.h"
#include "export/videoexporter.h"
#include "fixtures.h"
#include "player/packetindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString media = fixtures::path(fixtures::Media::Benchmark1080p);
    if (media.isEmpty())
        return 1;
    PacketIndex index;
    index.parse(media, 0);
    while (index.state() != AsyncModel::DONE && index.state() != AsyncModel::FAILED)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (index.state() != AsyncModel::DONE || index.framesCount() < 250) {
        std::fprintf(stderr, "indexing failed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("holvik.mp4"));
    const QString theirs = dir.filePath(QStringLiteral("ffmpeg.mp4"));

    const auto runOurs = [&] {
        QFile::remove(ours);
        VideoExportRequest request;
        request.path = ours;
        request.url = media;
        request.track = 0;
        request.firstFrame = 0;
        request.lastFrame = 249;
        request.quality = VideoExporter::Medium;
        request.packetIndex = &index;
        QPromise<ExportResult> promise;
        promise.start();
        const double ms = timed([&] { runVideoExport(promise, request); });
        promise.finish();
        const QList<ExportResult> results = promise.future().results();
        if (results.isEmpty() || !results.first().ok)
            std::fprintf(stderr, "export failed: %s\n", results.isEmpty() ? "" : qPrintable(results.first().reason));
        return ms;
    };
    // The medium profile's rate at 1080p25, and the exporter's GOP and B-frames.
    const auto runTheirs = [&] {
        QFile::remove(theirs);
        return timed([&] {
            QProcess p;
            p.start(QStringLiteral("ffmpeg"),
                    QStringList{"-nostdin", "-loglevel", "error", "-y", "-i", media, "-frames:v", "250", "-c:v", "libx264",
                                "-b:v", "4147200", "-maxrate", "8294400", "-bufsize", "4147200", "-g", "10", "-bf", "1",
                                theirs});
            p.waitForFinished(-1);
        });
    };
    std::vector<double> a, b;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            b.push_back(runTheirs());
            a.push_back(runOurs());
        } else {
            a.push_back(runOurs());
            b.push_back(runTheirs());
        }
    }
    const double ma = median(a), mb = median(b);
    std::printf("250 frames 1080p H.264 holvik %8.1f ms   ffmpeg %8.1f ms   ratio %5.2fx   goal <= 1.30x\n", ma, mb,
                ma / mb);
    return 0;
}
