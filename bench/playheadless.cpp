// Headless end-to-end run of the player, for checks and timing (not a user feature): loads a
// file through Player, prints every published frame number and timestamp, and optionally
// plays to the end, seeks to a frame or steps.
//   holvik_playheadless FILE [--play] [--speed S] [--seek N] [--step K]...
// It plays the file's main video track, without sound.
#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "utils/ffmpegholders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Sleeps in the event loop until the condition holds: the player's signals wake it, and a
// short tick bounds each sleep. (The time-limited processEvents overload drops
// WaitForMoreEvents and would spin a core, hiding the engine's own CPU use.)
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(5);
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "media file");
    parser.addOption({"play", "play to the end"});
    parser.addOption({"speed", "playback speed", "speed", "1"});
    parser.addOption({"seek", "seek precisely to a frame", "frame"});
    parser.addOption({"step", "step by frames (repeatable)", "count"});
    parser.addOption({"verbose", "keep the engine's log"});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    if (!parser.isSet("verbose"))
        qInstallMessageHandler(quietMessages);

    PacketIndex index;
    Player player(&index);
    PictureDataPtr last;
    QObject::connect(&player, &Player::imageReady, [&] {
        const PictureDataPtr picture = player.currentPicture();
        if (!picture || picture == last)
            return;
        last = picture;
        std::printf("%lld %lld\n", static_cast<long long>(picture->frameNumber), static_cast<long long>(picture->pts));
        std::fflush(stdout);
    });
    QString error;
    QObject::connect(&player, &Player::userError, [&](const QString& message, const QString&) { error = message; });

    // The file's main video track (the first stream is not always video); the open errors
    // are the player's to report.
    const QString file = parser.positionalArguments().first();
    int videoTrack = 0;
    if (const AVFormatInputPtr input = openInput(file)) {
        const int best = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (best >= 0)
            videoTrack = best;
    }
    player.setUrl(file);
    player.load(videoTrack, -1);
    QElapsedTimer timer;
    timer.start();
    const auto pausedOnAPicture = [&] { return player.state() == Player::PAUSED && player.currentPicture() != nullptr; };
    if (!waitFor([&] { return player.loadingState() == Player::FAILED || pausedOnAPicture(); }, 60000)
        || player.loadingState() == Player::FAILED) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "loaded in %lld ms\n", static_cast<long long>(timer.elapsed()));

    const auto showFrame = [&](int64_t frame) {
        return waitFor([&] { return last && last->frameNumber == frame && player.state() == Player::PAUSED; }, 30000);
    };
    if (parser.isSet("seek")) {
        const int frame = parser.value("seek").toInt();
        player.seekFrame(frame, Player::PRECISE);
        if (!showFrame(frame))
            std::fprintf(stderr, "seek to %d did not show it\n", frame);
    }
    for (const QString& step : parser.values("step")) {
        const int64_t target = std::clamp<int64_t>(static_cast<int64_t>(player.frameNumber()) + step.toInt(),
                                                   player.firstFrame(), player.lastFrame());
        const int count = step.toInt();
        count > 0 ? [&] { for (int i = 0; i < count; ++i) player.nextFrame(); }()
                  : [&] { for (int i = 0; i < -count; ++i) player.previousFrame(); }();
        if (!showFrame(target))
            std::fprintf(stderr, "step %d did not reach %lld\n", count, static_cast<long long>(target));
    }
    if (parser.isSet("play")) {
        player.setSpeed(parser.value("speed").toFloat());
        timer.restart();
        const std::clock_t cpuStart = std::clock();
        player.play();
        waitFor([&] { return player.state() == Player::PLAYING; }, 5000);
        waitFor([&] { return player.state() == Player::PAUSED; }, 600000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        // The last picture may be announced just after the pause: print it before stopping.
        waitFor([&] { return last && last->frameNumber == static_cast<int64_t>(player.lastFrame()); }, 2000);
        std::fprintf(stderr, "played to frame %lld in %.3f s, state %s, cpu %.3f s\n", static_cast<long long>(last->frameNumber),
                     seconds, player.state() == Player::PAUSED ? "PAUSED" : "not paused", cpuSeconds);
    }
    player.stop();
    waitFor([&] { return player.state() == Player::STOPPED; }, 5000);
    return 0;
}
