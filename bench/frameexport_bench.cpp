// 250 frames of the 1080p fixture written as images with an empty chain, next to the
// command-line decoder writing the same images, each pair in the same run in alternating
// order; prints the medians and their ratios (goal: at most 1.2x the decoder's time).
//   build/bench/bench_frameexport [rounds] [writer threads]
#include "exportbench.h"

#include "export/frameexporter.h"
#include "export/imagewriterpool.h"
#include "player/packetindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

void emptyFolder(const QString& path)
{
    // Deletes and recreates the folder so images from the previous round are gone before the next
    // run writes.
    QDir dir(path);
    dir.removeRecursively();
    QDir().mkpath(path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Rounds come from the first argument and default to 5. A non-numeric value parses as 0 and is
    // raised to 1.
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    // 0 when absent. The printed count then falls back to ImageWriterPool::defaultThreadCount().
    const int writers = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    PacketIndex index;
    const QString media = exportbench::indexedFixture(index);
    // An empty path means the fixture could not be prepared and indexed, so the program exits with
    // 1.
    if (media.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("holvik"));
    const QString theirs = dir.filePath(QStringLiteral("ffmpeg"));
    std::printf("writer threads: %d\n", writers > 0 ? writers : ImageWriterPool::defaultThreadCount());

    struct Kind {
        const char* name;
        FrameExporter::ExportFormat format;
        QStringList ffmpegOptions;
        const char* pattern;
    };
    const Kind kinds[] = {
        {"PNG", FrameExporter::PNG, {}, "%d.png"},
        {"JPG", FrameExporter::JPG, {"-q:v", "3"}, "%d.jpg"},
    };
    for (const Kind& kind : kinds) {
        const auto runOurs = [&] {
            emptyFolder(ours);
            FrameExportRequest request;
            request.mode = FrameExporter::Range;
            request.path = ours;
            request.format = kind.format;
            request.quality = 85;
            request.url = media;
            request.track = 0;
            request.firstFrame = 0;
            // Frames 0 through 249 inclusive make 250 frames, the same count as "-frames:v 250" on
            // the decoder's side.
            request.lastFrame = 249;
            request.packetIndex = &index;
            request.writerThreads = writers;
            return exportbench::timedTask(&runFrameExport, request);
        };
        const auto runTheirs = [&] {
            emptyFolder(theirs);
            return exportbench::timed([&] {
                QProcess p;
                p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y", "-i", media,
                                                              "-frames:v", "250"}
                                                      + kind.ffmpegOptions
                                                      + QStringList{QDir(theirs).filePath(QString::fromLatin1(kind.pattern))});
                // -1 waits with no time limit. The process's exit status is not checked.
                p.waitForFinished(-1);
            });
        };
        const auto [ma, mb] = exportbench::alternating(rounds, runOurs, runTheirs);
        // ma is our time and mb the decoder's. For example, 1200 ms against 1000 ms prints 1.20x,
        // exactly at the goal.
        std::printf("250 frames 1080p %-4s holvik %8.1f ms   ffmpeg %8.1f ms   ratio %5.2fx   goal <= 1.20x\n", kind.name,
                    ma, mb, ma / mb);
    }
    return 0;
}
