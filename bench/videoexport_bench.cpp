// 250 frames of the 1080p fixture encoded as H.264 in MP4 with an empty chain, next to the
// command-line tool encoding the same frames with the same encoder settings, each pair in the
// same run in alternating order; prints the medians and their ratio (goal: at most 1.3x the
// tool's time).
//   build/bench/bench_videoexport [rounds]
#include "exportbench.h"

#include "export/videoexporter.h"
#include "player/packetindex.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    PacketIndex index;
    const QString media = exportbench::indexedFixture(index);
    if (media.isEmpty())
        return 1;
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
        return exportbench::timedTask(&runVideoExport, request);
    };
    // The medium profile's rate at 1080p25, and the exporter's GOP and B-frames.
    const auto runTheirs = [&] {
        QFile::remove(theirs);
        return exportbench::timed([&] {
            QProcess p;
            p.start(QStringLiteral("ffmpeg"),
                    QStringList{"-nostdin", "-loglevel", "error", "-y", "-i", media, "-frames:v", "250", "-c:v", "libx264",
                                "-b:v", "4147200", "-maxrate", "8294400", "-bufsize", "4147200", "-g", "10", "-bf", "1",
                                theirs});
            p.waitForFinished(-1);
        });
    };
    const auto [ma, mb] = exportbench::alternating(rounds, runOurs, runTheirs);
    std::printf("250 frames 1080p H.264 holvik %8.1f ms   ffmpeg %8.1f ms   ratio %5.2fx   goal <= 1.30x\n", ma, mb,
                ma / mb);
    return 0;
}
