// Start-up, two ways.
// - To a shown window: the program is started with the quit hook set to 0 ms, so it quits as
//   soon as the event loop runs with the window shown. The figure includes process start and
//   shutdown, so it is an upper bound of the time to a shown window.
// - To the first painted frame of the main window on an X display, what a user feels: from
//   the start of the process to the end of the window's first paint (the program reports it
//   and quits), with no file and with a 1080p clip on the command line; median of 9.
// Without a display the program runs itself again under xvfb-run.
#include "rerununderxvfb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

QProcessEnvironment holvikEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    // Its own data folder: crash reports left by other runs would be sent at start.
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    return env;
}

QString holvikBinary()
{
    const QString set = qEnvironmentVariable("HOLVIK_BINARY");
    return set.isEmpty() ? QStringLiteral(HOLVIK_BINARY) : set;
}

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

QString clip1080p(const QTemporaryDir& dir)
{
    const QString target = dir.filePath("startup-1080p.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=1920x1080:rate=25:duration=10", "-c:v", "libx264", "-preset", "veryfast",
                            "-pix_fmt", "yuv420p", target});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return {};
    return target;
}

} // namespace

static void BM_StartupToShownWindow(benchmark::State& state)
{
    QTemporaryDir home;
    QProcessEnvironment env = holvikEnvironment(home);
    env.insert("HOLVIK_AUTOQUIT_MS", "0");
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(holvikBinary(), {});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("holvik did not start and quit cleanly");
            break;
        }
    }
}
BENCHMARK(BM_StartupToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

static void startupToFirstPaint(benchmark::State& state, bool withFile)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display (xvfb-run was not found)");
        return;
    }
    QTemporaryDir home;
    QString file;
    if (withFile && (file = clip1080p(home)).isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    QProcessEnvironment env = holvikEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOLVIK_QUIT_AFTER_FIRST_PAINT", "1");
    std::vector<double> ms;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        const long long started = monotonicNs();
        process.start(holvikBinary(), withFile ? QStringList{file} : QStringList{});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("holvik did not start and quit cleanly");
            return;
        }
        long long painted = 0;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            if (line.startsWith("first-paint "))
                painted = line.mid(12).toLongLong();
        if (painted <= started) {
            state.SkipWithError("holvik did not report its first paint");
            return;
        }
        ms.push_back((painted - started) / 1e6);
        state.SetIterationTime((painted - started) / 1e9);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}

static void BM_StartupToFirstPaint(benchmark::State& state)
{
    startupToFirstPaint(state, false);
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

static void BM_StartupWithFileToFirstPaint(benchmark::State& state)
{
    startupToFirstPaint(state, true);
}
BENCHMARK(BM_StartupWithFileToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

int main(int argc, char** argv)
{
    // The first-paint figures need an X display.
    rerunUnderXvfbWhenHeadless(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
