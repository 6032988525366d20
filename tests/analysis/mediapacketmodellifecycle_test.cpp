#include "analysis/mediapacketmodel.h"

#include "analysistestsupport.h"
#include "fifofeed.h"
#include "fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

using analysistest::valueAt;
using analysistest::waitFor;

namespace {

// Long enough that a parse lasts a few seconds, so it can be held and cancelled mid-way.
QString longClip()
{
    return fixtures::generate("analysis-long-5000.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t", "200", "-c:v",
                                                    "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
}
constexpr int kLongClipFrames = 5000;

// The clips with their index in front, so that they can be read from a pipe.
QString streamableLongClip()
{
    return fixtures::generate("analysis-long-5000-faststart.mp4", {"-i", longClip(), "-c", "copy", "-movflags", "+faststart"});
}
QString streamableShortClip()
{
    return fixtures::generate("analysis-closed-faststart.mp4", {"-i", fixtures::path(fixtures::Media::AnalysisClosedGop), "-c",
                                                               "copy", "-movflags", "+faststart"});
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void expectFrameNumbersFromZero(const MediaPacketModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_EQ(valueAt(model, row, MediaPacketModel::FrameNumber).toULongLong(), qulonglong(row));
}

} // namespace

TEST(MediaPacketModelLifecycle, PropertiesCancelAndEmptyOnlyWhenTheyChange)
{
    MediaPacketModel model;
    EXPECT_EQ(model.track(), 0);
    EXPECT_EQ(model.parseMode(), MediaPacketModel::Frame);
    EXPECT_EQ(model.status(), MediaPacketModel::Uninitialized);
    model.setUrl(fixtures::path(fixtures::Media::AnalysisClosedGop));
    ASSERT_TRUE(analysistest::parseToEnd(model));
    ASSERT_EQ(model.rowCount(), 100);

    QSignalSpy status(&model, &MediaPacketModel::statusChanged);
    QSignalSpy progressMax(&model, &MediaPacketModel::progressMaxChanged);
    QSignalSpy progress(&model, &MediaPacketModel::progressChanged);
    model.setUrl(model.url());
    model.setTrack(0);
    model.setParseMode(MediaPacketModel::Frame);
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(status.size(), 0);

    // Motion vectors take effect at the next parse only.
    model.setExtractMotionVectors(true);
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.status(), MediaPacketModel::Parsed);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"url", [&] { model.setUrl(fixtures::path(fixtures::Media::AnalysisOpenGop)); }},
        {"track", [&] { model.setTrack(1); }},
        {"parseMode", [&] { model.setParseMode(MediaPacketModel::Packet); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        model.setTrack(0);
        model.setParseMode(MediaPacketModel::Frame);
        ASSERT_TRUE(analysistest::parseToEnd(model));
        ASSERT_GT(model.rowCount(), 0);
        status.clear();
        progressMax.clear();
        progress.clear();
        change.apply();
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(model.columnCount(), 0);
        EXPECT_EQ(model.status(), MediaPacketModel::Uninitialized);
        EXPECT_EQ(status.size(), 1);
        EXPECT_EQ(progressMax.size(), 1);
        EXPECT_EQ(progress.size(), 1);
    }
}

TEST(MediaPacketModelLifecycle, ParseRestartsAndCancelEmpties)
{
    MediaPacketModel model;
    model.setUrl(longClip());
    model.parse();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() > 0; }));
    // A new parse starts again from the first frame with an empty table.
    model.parse();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.status(), MediaPacketModel::Parsing);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() > 0; }));
    expectFrameNumbersFromZero(model);

    // Cancel: nothing more arrives, also after the event loop ran.
    model.cancel();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 300; });
    EXPECT_EQ(model.status(), MediaPacketModel::Uninitialized);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.progress(), 0);

    // A negative track cancels the running parse and starts nothing.
    model.parse();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() > 0; }));
    model.setTrack(-1);
    model.parse();
    settle.restart();
    waitFor([&] { return settle.elapsed() > 300; });
    EXPECT_EQ(model.status(), MediaPacketModel::Uninitialized);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(MediaPacketModelLifecycle, SuspendAndResumeKeepEveryRow)
{
    // Read through a pipe that the test feeds: the parse cannot end, nor run ahead of the test,
    // before the test lets it, however fast the machine decodes.
    FifoFeed feed(readFile(streamableLongClip()));
    ASSERT_FALSE(feed.path().isEmpty());
    ASSERT_GT(feed.size(), 0);
    const qint64 third = feed.size() / 3;
    MediaPacketModel model;
    model.setUrl(feed.path());
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
    QElapsedTimer elapsed;
    elapsed.start();
    // Held from the start: the task stops at its first block, which is due with the first
    // record made more than a second after it began; nothing reaches the table.
    model.parse();
    model.suspend();
    EXPECT_EQ(model.status(), MediaPacketModel::Paused);
    feed.release(third);
    // The rest of the input comes only once that second has passed: the held parse meets its
    // first block before it can end.
    ASSERT_TRUE(waitFor([&] { return feed.millisecondsSinceOpened() > 1000; }));
    feed.release(2 * third);
    QElapsedTimer held;
    held.start();
    waitFor([&] { return held.elapsed() > 1000; }); // nothing may arrive while held
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.status(), MediaPacketModel::Paused);
    // The held task keeps a thread of the model's own pool, none of the global one.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    qint64 heldMs = held.elapsed();

    model.resume();
    EXPECT_EQ(model.status(), MediaPacketModel::Parsing);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() > 0; }));
    // Held again mid-way: the rows so far stay. The last of the input comes a second after
    // the block just seen, when the next block is due: the parse holds there at the latest.
    model.suspend();
    held.restart();
    waitFor([&] { return held.elapsed() > 1000; });
    const int rowsWhileHeld = model.rowCount();
    EXPECT_GT(rowsWhileHeld, 0);
    feed.releaseAll();
    waitFor([&] { return held.elapsed() > 2000; }); // nothing may arrive while held
    EXPECT_EQ(model.rowCount(), rowsWhileHeld);
    EXPECT_EQ(model.status(), MediaPacketModel::Paused);
    heldMs += held.elapsed();
    model.resume();
    ASSERT_TRUE(waitFor([&] { return model.status() == MediaPacketModel::Parsed; }, std::chrono::seconds(120)));
    EXPECT_EQ(model.rowCount(), kLongClipFrames);
    EXPECT_EQ(model.failedReason(), QString());
    expectFrameNumbersFromZero(model);
    // About one insertion a second of parsing; each hold hands over the block it stopped at.
    const qint64 seconds = (elapsed.elapsed() - heldMs) / 1000;
    EXPECT_LE(insertions.size(), seconds + 2 + 2) << "parse of " << seconds << " s";

    // A finished parse has nothing to hold.
    model.suspend();
    EXPECT_EQ(model.status(), MediaPacketModel::Parsed);
    model.resume();
    EXPECT_EQ(model.status(), MediaPacketModel::Parsed);
}

// A parse whose task has just ended, before the table has heard of it: the suspension finds
// nothing left to hold and changes nothing. The end then arrives with every row.
TEST(MediaPacketModelLifecycle, ASuspendJustAfterTheTaskEndedHoldsNothing)
{
    FifoFeed feed(readFile(streamableShortClip()));
    ASSERT_FALSE(feed.path().isEmpty());
    MediaPacketModel model;
    model.setUrl(feed.path());
    QSignalSpy statuses(&model, &MediaPacketModel::statusChanged);
    model.parse();
    feed.releaseAll();
    // This thread runs no events meanwhile: the task ends unheard.
    ASSERT_TRUE(feed.waitUntilReaderClosed(std::chrono::seconds(30)));
    EXPECT_EQ(model.rowCount(), 0);
    statuses.clear();
    model.suspend();
    EXPECT_EQ(model.status(), MediaPacketModel::Parsing);
    ASSERT_TRUE(waitFor([&] { return model.status() == MediaPacketModel::Parsed; }));
    EXPECT_EQ(model.rowCount(), 100);
    expectFrameNumbersFromZero(model);
    model.resume();
    EXPECT_EQ(model.status(), MediaPacketModel::Parsed);
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(statuses.at(0).at(0).value<MediaPacketModel::ParseStatus>(), MediaPacketModel::Parsed);
}

TEST(MediaPacketModelLifecycle, CancelAndDestructionWakeASuspendedParse)
{
    MediaPacketModel model;
    model.setUrl(longClip());
    model.parse();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() > 0; }));
    model.suspend();
    QElapsedTimer held;
    held.start();
    waitFor([&] { return held.elapsed() > 1500; }, std::chrono::seconds(5));
    QElapsedTimer cancel;
    cancel.start();
    model.cancel();
    EXPECT_LT(cancel.elapsed(), 5000);
    EXPECT_EQ(model.status(), MediaPacketModel::Uninitialized);
    EXPECT_EQ(model.rowCount(), 0);

    auto destroyed = std::make_unique<MediaPacketModel>();
    destroyed->setUrl(longClip());
    destroyed->parse();
    ASSERT_TRUE(waitFor([&] { return destroyed->rowCount() > 0; }));
    destroyed->suspend();
    cancel.restart();
    destroyed.reset();
    EXPECT_LT(cancel.elapsed(), 5000);
}

TEST(MediaPacketModelLifecycle, BadInputEndsParsedWithTheRowsThatDecoded)
{
    const QString source = fixtures::path(fixtures::Media::AnalysisOpenGop);
    // With its index in front, a copy cut short still opens and shows its first frames.
    const QString fastStart =
        fixtures::generate("analysis-gop-faststart.mp4", {"-i", source, "-c", "copy", "-movflags", "+faststart"});
    const auto read = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray bytes = read(source);
    const QByteArray fastStartBytes = read(fastStart);
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_FALSE(fastStartBytes.isEmpty());

    QByteArray damagedBytes = bytes;
    QRandomGenerator random(31);
    for (int i = 0; i < 400; ++i)
        damagedBytes[random.bounded(damagedBytes.size())] = char(random.bounded(256));
    const QString damaged = fixtures::directory() + "/analysis-damaged.mp4";
    const QString truncated = fixtures::directory() + "/analysis-truncated.mp4";
    const QString text = fixtures::directory() + "/analysis-text.mp4";
    const auto write = [](const QString& file, const QByteArray& content) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(content) == content.size();
    };
    ASSERT_TRUE(write(damaged, damagedBytes));
    ASSERT_TRUE(write(truncated, fastStartBytes.left(fastStartBytes.size() / 2)));
    ASSERT_TRUE(write(text, QByteArray("This is not a video.\n").repeated(50)));

    const struct {
        const char* name;
        QString file;
        int track;
        bool fails;     // the run must say why it ended early
        int maxRows;
    } cases[] = {
        {"damaged", damaged, 0, false, 100},
        {"truncated", truncated, 0, true, 99},
        {"text", text, 0, true, 0},
        {"track 7", source, 7, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaPacketModel model;
        model.setUrl(c.file);
        model.setTrack(c.track);
        QSignalSpy reasons(&model, &MediaPacketModel::failedReasonChanged);
        ASSERT_TRUE(analysistest::parseToEnd(model, std::chrono::seconds(30)));
        EXPECT_LE(model.rowCount(), c.maxRows);
        if (c.fails) {
            EXPECT_FALSE(model.failedReason().isEmpty());
            EXPECT_EQ(reasons.size(), 1);
        }
        expectFrameNumbersFromZero(model);
        // A reset clears the reason.
        model.cancel();
        EXPECT_EQ(model.failedReason(), QString());
    }

    // The truncated copy keeps the frames that were there, and says where the file ended.
    // (Without its index, which the plain clip keeps at the end, it does not open at all.)
    MediaPacketModel model;
    model.setUrl(truncated);
    ASSERT_TRUE(analysistest::parseToEnd(model, std::chrono::seconds(30)));
    EXPECT_GT(model.rowCount(), 20);
    EXPECT_TRUE(model.failedReason().startsWith("file ends after")) << model.failedReason().toStdString();
    MediaPacketModel missing;
    missing.setUrl(source);
    missing.setTrack(7);
    ASSERT_TRUE(analysistest::parseToEnd(missing, std::chrono::seconds(30)));
    EXPECT_EQ(missing.failedReason(), "track not found");
}
