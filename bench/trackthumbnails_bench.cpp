// Listing the tracks of a file: the time from parse to the end of the listing for a 1080p
// H.264 file with two video tracks, and how long a reset blocks the GUI thread when it
// cancels a listing that is running.
#include "analysis/trackthumbnailextractor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Makes the fixture once per process: a 60-second, 25 fps, 1920x1080 MKV with two libx264 video
// streams, one mapped from each of two lavfi test sources. The static path keeps only a success;
// after a failure it stays empty, so the next call runs ffmpeg again and the caller skips on the
// empty result.
QString benchMedia()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString target = dir.filePath("two-tracks-1080p.mkv");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=1920x1080:rate=25:duration=60", "-f", "lavfi", "-i",
                            "testsrc=size=1920x1080:rate=25:duration=60", "-map", "0:v", "-map", "1:v", "-c:v", "libx264",
                            "-preset", "ultrafast", "-g", "250", target});
    // 600000 ms gives the encode up to ten minutes; a timeout or a non-zero exit leaves the path
    // empty.
    if (ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0)
        path = target;
    return path;
}

// Runs a local event loop until statusChanged reports Parsed or 60 seconds pass, then reads
// status() itself, so a timeout returns false.
bool waitParsed(TrackThumbnailExtractor& model)
{
    QEventLoop loop;
    QObject::connect(&model, &TrackThumbnailExtractor::statusChanged, &loop, [&](TrackThumbnailExtractor::ParseStatus s) {
        if (s == TrackThumbnailExtractor::Parsed)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return model.status() == TrackThumbnailExtractor::Parsed;
}

void BM_ListTwoTracks1080p(benchmark::State& state)
{
    const QString media = benchMedia();
    if (media.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    TrackThumbnailExtractor model;
    // Each iteration times the whole run from parse() until the status reaches Parsed.
    for (auto _ : state) {
        model.setUrl(QString());
        model.setUrl(media);
        model.parse();
        // Two rows are expected, one for each stream the fixture maps.
        if (!waitParsed(model) || model.rowCount() != 2) {
            state.SkipWithError("listing failed");
            break;
        }
    }
}
BENCHMARK(BM_ListTwoTracks1080p)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ResetWhileListing(benchmark::State& state)
{
    const QString media = benchMedia();
    if (media.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    TrackThumbnailExtractor model;
    for (auto _ : state) {
        // Timing is paused for the setup and the 30 ms of event processing that let the parse get
        // going, so only the reset() below is measured.
        state.PauseTiming();
        model.setUrl(QString());
        model.setUrl(media);
        model.parse();
        QElapsedTimer started;
        started.start();
        while (started.elapsed() < 30) // let the task reach the decoder
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        // The measured step: reset() on the GUI thread while a listing is running.
        model.reset();
    }
}
BENCHMARK(BM_ResetWhileListing)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // The application object is created before any benchmark runs, because the model and the event
    // loops need it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
