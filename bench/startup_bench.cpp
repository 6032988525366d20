// Start-up to a shown window: the program is started with the quit hook set to 0 ms, so it
// quits as soon as the event loop runs with the window shown. The figure includes process
// start and shutdown, so it is an upper bound of the time to a shown window.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_StartupToShownWindow(benchmark::State& state)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    // Its own data folder: crash reports left by other runs would be sent at start.
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("HOLVIK_AUTOQUIT_MS", "0");
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HOLVIK_BINARY), {});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("holvik did not start and quit cleanly");
            break;
        }
    }
}
BENCHMARK(BM_StartupToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
