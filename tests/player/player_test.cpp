/*
 * Tests Player through its setters, its Qt properties and its signals: values stored at once on
 * the caller's thread, commands handled on the demuxer thread, loading real fixture media, play
 * and pause state rules, reported load failures, and teardown with commands still pending.
 * PlayerSignalLog records emitted changes in arrival order, and settle waits until every posted
 * command has been handled and its signals have arrived, so each log is compared only after
 * settling. Every Player is given a PacketIndex made before it, whose state changes also move the
 * loading state.
 */
#include "player/player.h"

#include "fixtures.h"
#include "logcapture.h"
#include "playersettle.h"
#include "player/packetindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

// Readable failure output for string lists.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

template <typename Enum>
QString playerTestKey(Enum value)
{
    // Turns an enum value into its registered key name, so the log reads "PAUSED" rather than a
    // number.
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(static_cast<int>(value)));
}

// Records the player's change emitted on the GUI thread, in arrival order ("volume:0.3").
class PlayerSignalLog : public QObject
{
public:
    // Each connection uses the log as its context object, so the lambdas run on the log's thread,
    // and they stop once the log is destroyed.
    explicit PlayerSignalLog(Player* player)
    {
        connect(player, &Player::stateChanged, this, [this](Player::PlayingState s) { add("state", playerTestKey(s)); });
        connect(player, &Player::loadingStateChanged, this, [this](Player::LoadingState s) { add("loading", playerTestKey(s)); });
        connect(player, &Player::mutedChanged, this, [this](bool m) { add("muted", m ? "true" : "false"); });
        connect(player, &Player::volumeChanged, this, [this](float v) { add("volume", QString::number(v)); });
        connect(player, &Player::speedChanged, this, [this](float v) { add("speed", QString::number(v)); });
        connect(player, &Player::playbackModeChanged, this, [this](Player::PlaybackMode m) { add("mode", playerTestKey(m)); });
        connect(player, &Player::firstFrameChanged, this, [this](uint64_t f) { add("first", QString::number(f)); });
        connect(player, &Player::lastFrameChanged, this, [this](uint64_t f) { add("last", QString::number(f)); });
        connect(player, &Player::videoStreamIndexChanged, this, [this](int i) { add("video", QString::number(i)); });
        connect(player, &Player::audioStreamIndexChanged, this, [this](int i) { add("audio", QString::number(i)); });
        connect(player, &Player::userError, this, [this](const QString& m, const QString& t) { add("error", m + "|" + t); });
    }
    // Returning the entries while emptying the log lets each step compare only the signals it
    // caused.
    QStringList take() { return std::exchange(entries, {}); }
    // The prefix is pasted into a regular expression, so it has to be a plain signal name.
    QStringList only(const QString& prefix) const { return entries.filter(QRegularExpression("^" + prefix + ":")); }

    QStringList entries;

private:
    void add(const QString& name, const QString& value) { entries << name + ":" + value; }
};

// Waits until the demuxer thread has handled every command posted so far and their signals
// have arrived.
void settle(Player& player)
{
    // An ASSERT in a helper returns only from the helper; the calling test goes on after the
    // failure is recorded.
    ASSERT_TRUE(playertest::settled(player));
}

// Waits until the player has indexed its media and paused on the first frame.
void waitLoaded(Player& player)
{
    // Twenty seconds leaves room for indexing real media; settling afterwards makes sure the
    // load's signals have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.loadingState() == Player::LOADED && player.state() == Player::PAUSED; },
                                20000));
    settle(player);
}

TEST(Player, PropertiesWrittenByNameNotifyTheValueTheyThenRead)
{
    PacketIndex index;
    Player player(&index);
    struct Case {
        const char* name;
        QVariant value;
    };
    // The properties set at once on the caller's thread; the others go through the engine.
    const std::vector<Case> cases = {
        {"url", QStringLiteral("/media/clip.mp4")},
        {"zoom", 2.5f},
        {"pan", QPointF(3, 4)},
        {"videoStreamIndex", 2},
    };
    const QMetaObject& meta = Player::staticMetaObject;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each property is looked up by name and written through the meta-object, as QML would,
        // rather than by calling the setter.
        const int at = meta.indexOfProperty(c.name);
        ASSERT_GE(at, 0);
        const QMetaProperty property = meta.property(at);
        ASSERT_TRUE(property.hasNotifySignal());
        QSignalSpy changed(&player, property.notifySignal());
        ASSERT_TRUE(property.write(&player, c.value));
        // The value must read back at once and be notified exactly once, which holds only for
        // properties set on the caller's thread.
        EXPECT_EQ(property.read(&player), c.value);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0), c.value); // the signal carries the value, typed as read
        ASSERT_TRUE(property.write(&player, c.value));
        EXPECT_EQ(changed.count(), 1); // the same value again changes nothing
    }
    // What the engine alone decides cannot be written from outside.
    for (const char* name : {"state", "loadingState", "frameNumber", "duration", "videoSize", "packetIndex"}) {
        SCOPED_TRACE(name);
        // Each of these has a notify signal but no write, since only the engine changes them.
        const int at = meta.indexOfProperty(name);
        ASSERT_GE(at, 0);
        EXPECT_FALSE(meta.property(at).isWritable());
        EXPECT_TRUE(meta.property(at).hasNotifySignal());
    }
}

TEST(Player, DirectSettersCompareClampAndEmit)
{
    PacketIndex index;
    Player player(&index);
    QSignalSpy zooms(&player, &Player::zoomChanged);
    QSignalSpy pans(&player, &Player::panChanged);
    QSignalSpy urls(&player, &Player::urlChanged);

    // Zoom is clamped to 0.1 to 10, and infinity clamps to 10.
    const std::vector<std::pair<float, float>> zoomCases = {{0.05f, 0.1f}, {20.0f, 10.0f}, {2.5f, 2.5f}, {INFINITY, 10.0f}};
    for (const auto& [given, stored] : zoomCases) {
        player.setZoom(given);
        EXPECT_EQ(player.zoom(), stored) << given;
    }
    EXPECT_EQ(zooms.count(), 4);
    player.setZoom(10.0f); // unchanged after clamping
    player.setZoom(NAN);   // refused
    EXPECT_EQ(zooms.count(), 4);
    EXPECT_EQ(player.zoom(), 10.0f);

    player.setPan(QPointF(3, 4));
    player.setPan(QPointF(3, 4));
    // A NaN pan is refused and a repeated pan changes nothing, so only the first call emits.
    player.setPan(QPointF(NAN, 1));
    EXPECT_EQ(pans.count(), 1);
    // resetZoom puts both zoom and pan back to their defaults.
    player.resetZoom();
    EXPECT_EQ(player.zoom(), 1.0f);
    EXPECT_EQ(player.pan(), QPointF(0, 0));

    player.setUrl("/media/clip.mp4");
    player.setUrl("/media/clip.mp4");
    EXPECT_EQ(urls.count(), 1);

    QSignalSpy videos(&player, &Player::videoStreamIndexChanged);
    player.setVideoStreamIndex(2);
    player.setVideoStreamIndex(2);
    EXPECT_EQ(videos.count(), 1);
    EXPECT_EQ(player.videoStreamIndex(), 2);

    EXPECT_EQ(player.currentPicture(), nullptr);
    EXPECT_EQ(player.packetIndex(), &index);
}

TEST(Player, SettingTheUrlNeverLoads)
{
    PacketIndex index;
    Player player(&index);
    PlayerSignalLog emitted(&player);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // The file exists, so a load would find it; the check proves that setUrl only stores the path.
    player.setUrl(file.fileName());
    settle(player);
    EXPECT_EQ(player.loadingState(), Player::UNLOADED);
    EXPECT_TRUE(emitted.only("loading").isEmpty());
}

// One row: a name, commands sent to a player with nothing loaded, and the exact signal log
// expected afterwards.
struct EmptyPlayerCase {
    const char* name;
    std::function<void(Player&)> command;
    QStringList expected;
};

TEST(Player, WithNothingLoadedSettingsStoreAndEmitOthersDoNothing)
{
    // The rows show that volume starts at 0.5 and a mute change re-emits it, that speed at 4 and a
    // repeated playback mode still emit, that play and stop with nothing loaded emit only
    // loading:UNLOADED, and that a frame step pauses once however many follow.
    const std::vector<EmptyPlayerCase> cases = {
        {"volume", [](Player& p) { p.setVolume(0.3f); }, {"volume:0.3"}},
        {"volume above 1 is clamped", [](Player& p) { p.setVolume(1.5f); }, {"volume:1"}},
        {"volume below 0 is clamped", [](Player& p) { p.setVolume(-2.0f); }, {"volume:0"}},
        {"NaN volume is ignored", [](Player& p) { p.setVolume(NAN); }, {}},
        {"mute", [](Player& p) { p.setMuted(true); }, {"muted:true", "volume:0.5"}},
        {"unchanged mute", [](Player& p) { p.setMuted(false); }, {}},
        {"toggle mute twice", [](Player& p) { p.toggleMute(); p.toggleMute(); },
         {"muted:true", "volume:0.5", "muted:false", "volume:0.5"}},
        {"volume unmutes", [](Player& p) { p.setMuted(true); p.setVolume(0.2f); },
         {"muted:true", "volume:0.5", "muted:false", "volume:0.2"}},
        {"volume steps", [](Player& p) { p.incrementVolume(1); p.incrementVolume(-10); }, {"volume:0.6", "volume:0"}},
        {"speed", [](Player& p) { p.setSpeed(2.0f); }, {"speed:2"}},
        {"speed steps", [](Player& p) { p.incrementSpeed(1); p.incrementSpeed(10); p.incrementSpeed(1); },
         {"speed:1.25", "speed:4", "speed:4"}},
        {"absurd speeds are ignored", [](Player& p) { p.setSpeed(0.0f); p.setSpeed(-1.0f); p.setSpeed(NAN); p.setSpeed(INFINITY); }, {}},
        {"playback mode, also unchanged", [](Player& p) { p.setPlaybackMode(Player::AVERAGE); p.setPlaybackMode(Player::AVERAGE); },
         {"mode:AVERAGE", "mode:AVERAGE"}},
        {"invalid playback mode is ignored", [](Player& p) { p.setPlaybackMode(static_cast<Player::PlaybackMode>(7)); }, {}},
        {"first frame", [](Player& p) { p.setFirstFrame(5); }, {"first:5"}},
        {"last frame beyond the track", [](Player& p) { p.setLastFrame(5); }, {}},
        {"frame range reset", [](Player& p) { p.resetFrameRange(); }, {"first:0", "last:0"}},
        {"play, pause, toggle, stop", [](Player& p) { p.play(); p.pause(); p.togglePause(); p.stop(); }, {"loading:UNLOADED"}},
        {"seeks", [](Player& p) { p.seekFrame(3, Player::PRECISE); p.seekFrame(3, Player::FAST); p.seekPts(100);
                                  p.seekTime(std::chrono::milliseconds(1000)); p.setPosition(5); }, {}},
        {"negative frame seek is ignored", [](Player& p) { p.seekFrame(-4, Player::PRECISE); }, {}},
        {"unload", [](Player& p) { p.unload(); }, {}},
        {"a step pauses", [](Player& p) { p.nextFrame(); }, {"state:PAUSED"}},
        {"steps both ways pause once", [](Player& p) { p.previousFrame(); p.nextFrame(); p.previousFrame(); }, {"state:PAUSED"}},
        {"after a step, toggle and play do not play", [](Player& p) { p.nextFrame(); p.togglePause(); p.play(); }, {"state:PAUSED", "loading:UNLOADED"}},
    };
    for (const EmptyPlayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        PacketIndex index;
        // A fresh player per row keeps the defaults and an empty log.
        Player player(&index);
        PlayerSignalLog emitted(&player);
        c.command(player);
        settle(player);
        EXPECT_EQ(emitted.take(), c.expected);
        EXPECT_EQ(player.loadingState(), Player::UNLOADED);
    }
}

TEST(Player, SettingsAreReadBackAfterTheyAreHandled)
{
    PacketIndex index;
    // LogCapture comes before the player because the player's threads log from the start.
    LogCapture log; // before the player: its threads log from the start
    Player player(&index);
    player.setVolume(0.25f);
    player.setMuted(true);
    player.setSpeed(0.5f);
    player.setPlaybackMode(Player::AVERAGE);
    player.setFirstFrame(7);
    settle(player);
    EXPECT_EQ(player.volume(), 0.25f);
    EXPECT_TRUE(player.muted());
    EXPECT_EQ(player.speed(), 0.5f);
    EXPECT_EQ(player.playbackMode(), Player::AVERAGE);
    EXPECT_EQ(player.firstFrame(), 7u);
    // The range start moved past the frame on screen, so a seek was due; nothing knows its pts.
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("can't find pts for frame")));
    // Nothing was loaded, so the player stays STOPPED despite the seek the range start asked for.
    EXPECT_EQ(player.state(), Player::STOPPED);
}

TEST(Player, EachHandledCommandIsLoggedOnTheDemuxerThread)
{
    PacketIndex index;
    LogCapture log; // before the player: its threads log from the start
    Player player(&index);
    QMutex mutex;
    QString emittingThread;
    // A direct connection runs the lambda on whichever thread emits, so it records the emitter's
    // thread name. The mutex is needed because it writes there while the test reads here.
    QObject::connect(
        &player, &Player::volumeChanged, &player,
        [&](float) {
            QMutexLocker locker(&mutex);
            emittingThread = QThread::currentThread()->objectName();
        },
        Qt::DirectConnection);
    player.setUrl("/media/clip.mp4");
    player.setPlaybackMode(Player::AVERAGE);
    player.seekPts(12);
    player.setVolume(0.75f);
    // Video track 0 with audio -1, which selects no audio track.
    player.load(0, -1);
    settle(player);
    // Each handled command logs its event name and arguments; the load reports the url stored
    // earlier.
    for (const char* line : {"SetPlaybackModeEvent AVERAGE", "SeekPtsEvent 12", "SetVolumeEvent 0.75", "LoadEvent /media/clip.mp4 0 -1"})
        EXPECT_TRUE(log.contains(QtDebugMsg, QString::fromLatin1(line))) << line;
    // Four engine commands were handled; setUrl was stored directly and is not counted.
    EXPECT_EQ(playertest::handledAll(player), 4u);
    QMutexLocker locker(&mutex);
    EXPECT_EQ(emittingThread, QStringLiteral("demuxer"));
}

TEST(Player, PlayPauseToggleAndStopFollowTheStateRules)
{
    const QString path = fixtures::path(fixtures::Media::IndexedH264WithAac);
    PacketIndex index;
    Player player(&index);
    PlayerSignalLog emitted(&player);
    player.setUrl(path);
    // Video track 0 with audio track 1, so both streams are opened.
    player.load(0, 1);
    waitLoaded(player);
    // After loading, the player reports LOADED and then pauses on the first frame.
    EXPECT_EQ(emitted.take().filter(QRegularExpression("^(state|loading|video|audio|speed):")),
              (QStringList{"loading:LOADING", "video:0", "audio:1", "speed:1", "loading:LOADED", "state:PAUSED"}));
    EXPECT_EQ(player.fileSize(), static_cast<uint64_t>(QFileInfo(path).size()));

    // Each step is paired with the state and loading signals it must emit and nothing else.
    const std::vector<std::pair<std::function<void()>, QStringList>> steps = {
        {[&] { player.play(); }, {"state:PLAYING", "loading:LOADED"}},
        {[&] { player.play(); }, {"loading:LOADED"}}, // playing: only the loading state again
        {[&] { player.pause(); }, {"state:PAUSED"}},
        {[&] { player.pause(); }, {}},
        {[&] { player.togglePause(); }, {"state:PLAYING"}},
        {[&] { player.togglePause(); }, {"state:PAUSED"}},
        {[&] { player.nextFrame(); }, {}}, // already paused: only the picture moves
        {[&] { player.stop(); }, {"state:STOPPED", "loading:UNLOADED"}},
        {[&] { player.togglePause(); }, {}},
        {[&] { player.stop(); }, {}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].first();
        settle(player);
        QStringList got = emitted.take();
        // Only state and loading entries are compared; volume, speed and stream signals are
        // ignored here.
        got = got.filter(QRegularExpression("^(state|loading):"));
        EXPECT_EQ(got, steps[i].second);
    }
}

TEST(Player, LoadFailuresAreReportedAndLeaveFailed)
{
    // One row: a path or placeholder, the video and audio tracks, and the expected "message|title"
    // of the user error.
    const std::vector<std::tuple<QString, int, int, QString>> cases = {
        {"/nonexistent/folder/clip.mp4", 0, -1, "Could not open input file /nonexistent/folder/clip.mp4|Media failed to load"},
        {"", 0, -1, "Could not open input file |Media failed to load"},
        {"<media>", -1, -1, "no tracks selected for playback|Media failed to load"},
        {"<media>", 1, -1, "track 1 of file <media> is not a video track|Media failed to load"},
        {"<media>", 0, 0, "track 0 of file <media> is not an audio track|Media failed to load"},
        {"<media>", 7, -1, "invalid video track 7 for file <media>|Media failed to load"},
        {"<media>", -1, 2, "invalid audio track 2 for file <media>|Media failed to load"},
        {"<empty>", 0, -1, "Could not open input file <empty>|Media failed to load"},
        {"<no decoder>", 0, -1, "Could not create video decoder for file <no decoder>|Media failed to load"},
    };
    const QString media = fixtures::path(fixtures::Media::IndexedH264WithAac);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // A video track of a codec nobody decodes: the Matroska codec id renamed in place.
    const QString mkv = fixtures::generate("load-no-decoder-source.mkv", fixtures::indexedVideoSource(5) +
                                                                          QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    QFile source(mkv);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // The codec id must appear in the file, past its first byte, before it is overwritten.
    ASSERT_GT(bytes.indexOf("V_MPEG4/ISO/AVC"), 0);
    // The replacement has the same length, so every size in the file stays correct and only the
    // codec becomes unknown.
    bytes.replace("V_MPEG4/ISO/AVC", "V_HOLVIK/NO/AVC");
    QTemporaryFile noDecoder(QDir::tempPath() + "/XXXXXX.mkv");
    ASSERT_TRUE(noDecoder.open());
    noDecoder.write(bytes);
    noDecoder.flush();
    for (const auto& [path, video, audio, error] : cases) {
        SCOPED_TRACE(path.toStdString());
        PacketIndex index;
        Player player(&index);
        PlayerSignalLog emitted(&player);
        // Placeholders stand for the fixture, the empty temporary file and the file with no
        // decoder.
        const QString url = path == "<media>"        ? media
                            : path == "<empty>"      ? file.fileName()
                            : path == "<no decoder>" ? noDecoder.fileName()
                                                     : path;
        player.setUrl(url);
        player.load(video, audio);
        settle(player);
        QString expected = error;
        // The expected message names the real path in place of the placeholder.
        expected.replace(path, url);
        EXPECT_EQ(emitted.take().filter(QRegularExpression("^(loading|error):")),
                  (QStringList{"loading:LOADING", "error:" + expected, "loading:FAILED"}));
        EXPECT_EQ(player.loadingState(), Player::FAILED);
        EXPECT_EQ(player.state(), Player::STOPPED);

        // Stopped already: a stop leaves the failed load as it is; an unload clears it.
        player.stop();
        settle(player);
        EXPECT_EQ(emitted.take().filter(QRegularExpression("^(state|loading|error):")), QStringList{});
        player.unload();
        settle(player);
        EXPECT_EQ(emitted.take().filter(QRegularExpression("^(state|loading|error):")), QStringList{"loading:UNLOADED"});
    }
}

TEST(Player, ASecondLoadClosesTheFirstMedia)
{
    PacketIndex index;
    Player player(&index);
    PlayerSignalLog emitted(&player);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264));
    player.load(0, -1);
    waitLoaded(player);
    emitted.take();
    // Loading the same url again goes through a full close of the first media.
    player.load(0, -1);
    // Until the second load is handled the player still reads LOADED and PAUSED.
    ASSERT_TRUE(QTest::qWaitFor([&] { return emitted.entries.contains("loading:LOADING"); }, 5000));
    waitLoaded(player);
    // The second load first stops and unloads, then loads again, ending paused.
    EXPECT_EQ(emitted.take().filter(QRegularExpression("^(state|loading|video|speed):")),
              (QStringList{"state:STOPPED", "loading:UNLOADED", "loading:LOADING", "video:0", "speed:1", "loading:LOADED",
                           "state:PAUSED"}));
}

TEST(Player, CloseAlwaysEndsStopped)
{
    PacketIndex index;
    Player player(&index);
    PlayerSignalLog emitted(&player);
    // A step with nothing loaded still pauses, giving stop something to end.
    player.nextFrame();
    settle(player);
    ASSERT_EQ(player.state(), Player::PAUSED);
    player.stop(); // nothing loaded: the quit handler still needs STOPPED
    settle(player);
    EXPECT_EQ(player.state(), Player::STOPPED);
    EXPECT_EQ(emitted.take(), (QStringList{"state:PAUSED", "state:STOPPED"}));

    player.previousFrame();
    player.unload();
    settle(player);
    EXPECT_EQ(player.state(), Player::STOPPED);
}

TEST(Player, PacketIndexStateDrivesTheLoadingState)
{
    PacketIndex index;
    Player player(&index);
    PlayerSignalLog emitted(&player);
    // Only the index's states change here; DONE also pauses the player.
    index.setState(AsyncModel::PROCESSING);
    index.setState(AsyncModel::DONE);
    settle(player);
    EXPECT_EQ(emitted.take(), (QStringList{"loading:LOADING", "loading:LOADED", "state:PAUSED"}));
    index.setState(AsyncModel::FAILED);
    settle(player);
    EXPECT_EQ(emitted.take(), (QStringList{"loading:FAILED"}));
}

TEST(Player, DestructionWithCommandsPendingReturns)
{
    const QString path = fixtures::path(fixtures::Media::IndexedH264);
    for (int round = 0; round < 20; ++round) {
        PacketIndex index;
        auto player = std::make_unique<Player>(&index);
        player->setUrl(path);
        player->load(0, -1);
        // Two hundred commands are queued before teardown, and every other round also plays.
        for (int i = 0; i < 50; ++i) {
            player->nextFrame();
            player->setVolume(0.01f * i);
            player->togglePause();
            player->seekPts(i);
        }
        if (round % 2)
            player->play();
        QElapsedTimer destruction;
        destruction.start();
        player.reset(); // stops and joins the demuxer thread before tearing down
        // The fault this guards is a teardown that waits on a command never handled: the
        // bound is far above a loaded machine's join and far below a hang.
        EXPECT_LT(destruction.elapsed(), 10000) << "round " << round;
        // The index outlives the player: its changes reach nothing of the freed player.
        index.setState(AsyncModel::FAILED);
        // Delivers anything the index change queued while the player no longer exists.
        QCoreApplication::processEvents();
    }
}

} // namespace
