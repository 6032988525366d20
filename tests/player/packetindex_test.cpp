#include "player/packetindex.h"

#include "fixtures.h"
#include "logcapture.h"
#include "probetestsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

// Runs the event loop until the index ends (DONE or FAILED); false on timeout.
bool waitForEnd(PacketIndex& index, int milliseconds = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (index.state() == AsyncModel::DONE || index.state() == AsyncModel::FAILED)
            return true;
        QThread::msleep(2);
    }
    return false;
}

// Delivers what other threads posted here, lets every job of the thread pool end, and
// delivers what those jobs reported.
void finishBackgroundWork()
{
    QCoreApplication::processEvents();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString indexed() { return fixtures::path(fixtures::Media::IndexedH264); }
QString indexedWithAudio() { return fixtures::path(fixtures::Media::IndexedH264WithAac); }

// Every frame's number, found through its timestamp, is the number the picture carries, and a
// precise seek from the recorded keyframe shows exactly that picture.
TEST(PacketIndex, NumbersEveryFrameExactlyInPresentationOrder)
{
    for (const probetest::IndexedFixture& clip : probetest::indexedFixtures()) {
        SCOPED_TRACE(clip.name);
        const QString file = clip.file();
        PacketIndex index;
        index.parse(file, 0);
        ASSERT_TRUE(waitForEnd(index));
        ASSERT_EQ(index.state(), AsyncModel::DONE) << index.failedReason().toStdString();
        EXPECT_EQ(index.url(), file);
        EXPECT_EQ(index.track(), 0);
        EXPECT_EQ(index.firstFrame(), 0u);
        ASSERT_EQ(index.framesCount(), clip.frames);

        // ffprobe sees the same frames with the same timestamps, in the same order. Frames it
        // shows without a timestamp (drained at the end of an AVI) are numbered where they
        // come, after the frame before them.
        const std::vector<probetest::ProbedFrame> probed = probetest::ffprobeFrames(file);
        ASSERT_EQ(probed.size(), clip.frames);
        for (int64_t n = 0; n < int64_t(clip.frames); ++n) {
            SCOPED_TRACE(n);
            const std::optional<int64_t> pts = index.ptsForFrame(n);
            ASSERT_TRUE(pts);
            if (probed[size_t(n)].pts == AV_NOPTS_VALUE) {
                ASSERT_GT(n, 0);
                EXPECT_GT(*pts, *index.ptsForFrame(n - 1));
                continue;
            }
            EXPECT_EQ(*pts, probed[size_t(n)].pts);
            const int nth = index.samePtsCountForFrame(n);
            EXPECT_EQ(index.frameForPts(*pts, nth), n);
            const std::optional<int64_t> keyframe = index.keyframePtsForPts(*pts);
            ASSERT_TRUE(keyframe);
            // Decoding starts at a keyframe shown no later than the frame (in an open GOP the
            // frames shown before their keyframe belong to the keyframe before it).
            EXPECT_LE(*keyframe, *pts);
            if (clip.seekable) {
                EXPECT_EQ(probetest::pictureAfterSeek(file, 0, *keyframe, *pts, nth), n);
            }
        }
    }
    // In the transport stream, where seeking cannot check the pictures, every decoded picture
    // carries the number the index gives its timestamp.
    probetest::RecordingProber prober;
    ASSERT_TRUE(prober.open(probetest::transportStream(), 0, false));
    ASSERT_TRUE(prober.run(1));
    PacketIndex index;
    index.parse(probetest::transportStream(), 0);
    ASSERT_TRUE(waitForEnd(index));
    ASSERT_EQ(prober.frames.size(), 60u);
    for (const probetest::ProbedFrame& f : prober.frames)
        EXPECT_EQ(index.frameForPts(f.pts), f.pixelIndex);
}

TEST(PacketIndex, KeyframesNameThePreviousKeyframeAndReportProgress)
{
    const QString file = indexed();
    PacketIndex index;
    index.parse(file, 0);
    ASSERT_TRUE(waitForEnd(index));
    ASSERT_EQ(index.state(), AsyncModel::DONE);
    EXPECT_TRUE(index.hasProgress());
    EXPECT_EQ(index.progressMax(), 100);
    std::vector<int64_t> keyframes;
    for (const probetest::ProbedFrame& f : probetest::ffprobeFrames(file))
        if (f.keyframe)
            keyframes.push_back(f.pts);
    ASSERT_EQ(keyframes.size(), 9u); // GOP 12 over 100 frames
    for (size_t k = 0; k < keyframes.size(); ++k)
        EXPECT_EQ(index.keyframePtsForPts(keyframes[k]), keyframes[k == 0 ? 0 : k - 1]);
}

TEST(PacketIndex, FramesSharingATimestamp)
{
    PacketIndex index;
    index.parse(probetest::equalPtsClip(), 0);
    ASSERT_TRUE(waitForEnd(index));
    ASSERT_EQ(index.state(), AsyncModel::DONE);
    // 2000 fps in milliseconds: frames 1 and 2 share timestamp 1.
    const int64_t shared = *index.ptsForFrame(1);
    EXPECT_EQ(index.ptsForFrame(2), shared);
    EXPECT_EQ(index.samePtsCountForFrame(1), 0);
    EXPECT_EQ(index.samePtsCountForFrame(2), 1);
    EXPECT_EQ(index.frameForPts(shared, 0), 1);
    EXPECT_EQ(index.frameForPts(shared, 1), 2);
    EXPECT_EQ(index.frameForPts(shared, 5), 2);
    EXPECT_EQ(index.framePtsAtOrBefore(shared), shared);
}

TEST(PacketIndex, LookupEdges)
{
    PacketIndex index;
    EXPECT_FALSE(index.framePtsAtOrBefore(0)); // empty table
    EXPECT_FALSE(index.frameForPts(0));
    index.parse(indexed(), 0);
    EXPECT_FALSE(index.ptsForFrame(0)); // not DONE yet
    ASSERT_TRUE(waitForEnd(index));
    const int64_t first = *index.ptsForFrame(0);
    const int64_t second = *index.ptsForFrame(1);
    EXPECT_FALSE(index.ptsForFrame(-1));
    EXPECT_FALSE(index.ptsForFrame(int64_t(index.framesCount())));
    EXPECT_EQ(index.samePtsCountForFrame(-1), 0);
    EXPECT_EQ(index.framePtsAtOrBefore(first - 1000), first);
    EXPECT_EQ(index.framePtsAtOrBefore(second - 1), first);
    EXPECT_EQ(index.framePtsAtOrBefore(INT64_MAX), *index.ptsForFrame(99));
    EXPECT_FALSE(index.frameForPts(second - 1));
    EXPECT_FALSE(index.keyframePtsForPts(second - 1));
}

TEST(PacketIndex, NumberingPutsUntimestampedFramesFirstAndCountsEqualTimestamps)
{
    constexpr int64_t N = AV_NOPTS_VALUE;
    // Decoding order in; presentation order out.
    std::vector<PacketIndexResult> frames = {
        {0, 0, false, N, N}, {0, 0, true, 20, 20}, {0, 0, false, 10, 20}, {0, 0, false, N, N},
        {0, 0, false, 20, 20}, {0, 0, false, 30, 20}, {0, 0, false, 20, 20},
    };
    EXPECT_EQ(numberFrames(frames), 2u);
    struct Row {
        int64_t pts;
        int same;
        bool keyframe;
    };
    const Row expected[] = {{N, 0, false}, {N, 1, false}, {10, 0, false}, {20, 0, true}, {20, 1, false}, {20, 2, false}, {30, 0, false}};
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].frameNumber, int64_t(i));
        EXPECT_EQ(frames[i].pts, expected[i].pts);
        EXPECT_EQ(frames[i].samePtsCount, expected[i].same);
        EXPECT_EQ(frames[i].keyframe, expected[i].keyframe);
    }
}

TEST(PacketIndex, BadInputEndsFailedWithAReason)
{
    const QString notMedia = fixtures::directory() + "/index-not-media.txt";
    {
        QFile text(notMedia);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("plain text\n");
    }
    const QString truncated = probetest::copyFixture(probetest::fastStartClip(), "index-truncated.mp4");
    {
        QFile file(truncated);
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    const QString missing = fixtures::directory() + "/no-such-folder/clip.mp4";
    struct Case {
        QString url;
        int track;
        QString reason;
    };
    const Case cases[] = {
        {QString(), 0, "no media to parse"},
        {indexed(), -1, "no media to parse"},
        {missing, 0, "unable to open " + missing},
        {notMedia, 0, "unable to open " + notMedia},
        {indexedWithAudio(), 2, "track not found"},
        {truncated, 0, "file ends after"},
        {probetest::rawH264(), 0, "no frame has a timestamp"},
    };
    // The counts of the last good parse stay when a parse fails.
    PacketIndex index;
    index.parse(indexed(), 0);
    ASSERT_TRUE(waitForEnd(index));
    ASSERT_EQ(index.framesCount(), 100u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        LogCapture log;
        index.parse(c.url, c.track);
        ASSERT_TRUE(waitForEnd(index));
        EXPECT_EQ(index.state(), AsyncModel::FAILED);
        EXPECT_TRUE(index.failedReason().startsWith(c.reason)) << index.failedReason().toStdString();
        EXPECT_EQ(index.framesCount(), 100u);
        EXPECT_EQ(index.firstFrame(), 0u);
        EXPECT_FALSE(index.ptsForFrame(0));
        if (c.reason == "no media to parse") {
            EXPECT_EQ(log.count(QtWarningMsg, "no media to parse"), 1);
        }
    }
}

TEST(PacketIndex, FileCutShortWithoutAFrameCountIndexesTheFramesItHolds)
{
    // Matroska and transport streams carry no frame count, so a file cut in half reads to a
    // clean end: the index is DONE with the frames that are there (as ffprobe sees them, each
    // numbered exactly), in bounded time.
    struct Case {
        const char* name;
        QString source;
        const char* copy;
    };
    const Case cases[] = {
        {"MKV", probetest::indexedClip("indexed-h264.mkv", 100, {"-g", "12", "-bf", "2"}), "index-cut-short.mkv"},
        {"MPEG-TS", probetest::transportStream(), "index-cut-short.ts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString truncated = probetest::copyFixture(c.source, c.copy);
        {
            QFile file(truncated);
            ASSERT_TRUE(file.resize(file.size() / 2));
        }
        const std::vector<probetest::ProbedFrame> probed = probetest::ffprobeFrames(truncated);
        const size_t full = probetest::ffprobeFrames(c.source).size();
        ASSERT_GT(probed.size(), 10u);
        ASSERT_LT(probed.size(), full);

        PacketIndex index;
        index.parse(truncated, 0);
        ASSERT_TRUE(waitForEnd(index, 30000));
        ASSERT_EQ(index.state(), AsyncModel::DONE) << index.failedReason().toStdString();
        ASSERT_EQ(index.framesCount(), probed.size());
        for (int64_t n = 0; n < int64_t(probed.size()); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(index.ptsForFrame(n), probed[size_t(n)].pts);
        }
        EXPECT_EQ(index.ptsForFrame(int64_t(probed.size())), std::nullopt);
    }
}

TEST(PacketIndex, CancelForgetsTheParseAndStaysUninitialized)
{
    PacketIndex index;
    index.parse(indexed(), 0);
    ASSERT_TRUE(waitForEnd(index));
    const int64_t oldPts = *index.ptsForFrame(50);

    QList<AsyncModel::State> states;
    QObject::connect(&index, &AsyncModel::stateChanged, [&](AsyncModel::State s) { states << s; });
    index.parse(probetest::transportStream(), 0);
    EXPECT_FALSE(index.frameForPts(oldPts)); // the previous file's map is gone at once
    index.cancel();
    EXPECT_EQ(index.state(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(index.url(), QString());
    EXPECT_EQ(index.track(), -1);
    finishBackgroundWork(); // the abandoned task ends meanwhile
    EXPECT_EQ(index.state(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(states.last(), AsyncModel::UNINITIALIZED);
    EXPECT_FALSE(states.contains(AsyncModel::DONE));
    EXPECT_FALSE(states.contains(AsyncModel::FAILED));
    EXPECT_EQ(index.framesCount(), 100u); // counts of the last successful parse stay
    EXPECT_FALSE(index.ptsForFrame(0));
    EXPECT_FALSE(index.frameForPts(probetest::ffprobeFrames(probetest::transportStream()).front().pts));
}

TEST(PacketIndex, ParseFromAnotherThreadRunsOnTheIndexThread)
{
    PacketIndex index;
    std::atomic<bool> signalOffThread = false;
    QObject::connect(&index, &PacketIndex::urlChanged, [&] { signalOffThread = QThread::currentThread() != index.thread(); });
    QObject::connect(&index, &AsyncModel::stateChanged, [&] { signalOffThread = signalOffThread || QThread::currentThread() != index.thread(); });
    std::thread demuxer([&] { index.parse(indexed(), 0); });
    demuxer.join();
    ASSERT_TRUE(waitForEnd(index));
    EXPECT_EQ(index.state(), AsyncModel::DONE);
    EXPECT_EQ(index.framesCount(), 100u);
    EXPECT_FALSE(signalOffThread);

    // A parse queued from another thread and cancelled before it ran never starts.
    std::thread late([&] { index.parse(probetest::transportStream(), 0); });
    late.join();
    index.cancel();
    finishBackgroundWork();
    EXPECT_EQ(index.state(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(index.url(), QString());

    // Two parses queued back to back: only the newer one runs, and it runs once.
    int started = 0;
    QObject::connect(&index, &AsyncModel::stateChanged, [&](AsyncModel::State s) { started += s == AsyncModel::PROCESSING ? 1 : 0; });
    std::thread twice([&] {
        index.parse(indexed(), 0);
        index.parse(probetest::transportStream(), 0);
    });
    twice.join();
    ASSERT_TRUE(waitForEnd(index));
    finishBackgroundWork();
    EXPECT_EQ(index.state(), AsyncModel::DONE);
    EXPECT_EQ(index.url(), probetest::transportStream());
    EXPECT_EQ(index.framesCount(), 60u);
    EXPECT_EQ(started, 1);
}

TEST(PacketIndex, LookupsStaySafeWhileTheIndexIsRebuilt)
{
    PacketIndex index;
    std::atomic<bool> stop = false;
    std::atomic<int> inconsistent = 0;
    std::thread reader([&] {
        while (!stop) {
            for (int64_t n = 0; n < 100; ++n) {
                const std::optional<int64_t> pts = index.ptsForFrame(n);
                if (pts) {
                    const std::optional<int64_t> back = index.frameForPts(*pts, index.samePtsCountForFrame(n));
                    if (back && *back != n && index.ptsForFrame(n) == pts)
                        ++inconsistent;
                    (void)index.keyframePtsForPts(*pts);
                }
                (void)index.framePtsAtOrBefore(n * 512);
                (void)index.framesCount();
                (void)index.url();
            }
        }
    });
    for (int round = 0; round < 3; ++round) {
        index.parse(round % 2 ? probetest::transportStream() : indexed(), 0);
        ASSERT_TRUE(waitForEnd(index));
        EXPECT_EQ(index.state(), AsyncModel::DONE);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(inconsistent, 0);
}

TEST(PacketIndex, DamagedFilesEndDoneOrFailedInTime)
{
    const QString sources[] = {indexed(), probetest::transportStream()};
    for (int s = 0; s < 2; ++s) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(seed);
            const QString damaged = probetest::copyFixture(sources[s], QStringLiteral("index-damaged-%1-%2.%3").arg(s).arg(seed).arg(s ? "ts" : "mp4"));
            {
                QFile file(damaged);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                std::mt19937 random(seed);
                std::uniform_int_distribution<qint64> position(0, file.size() - 1);
                for (int i = 0; i < 40; ++i) {
                    file.seek(position(random));
                    file.write(QByteArray(1, char(random() & 0xff)));
                }
            }
            PacketIndex index;
            index.parse(damaged, 0);
            ASSERT_TRUE(waitForEnd(index, 30000));
            EXPECT_TRUE(index.state() == AsyncModel::DONE || index.state() == AsyncModel::FAILED);
        }
    }
}

TEST(PacketIndex, DestroyedWhileParsing)
{
    auto index = std::make_unique<PacketIndex>();
    index->parse(indexed(), 0);
    ASSERT_EQ(index->state(), AsyncModel::PROCESSING); // destroyed mid-parse, not after it
    index.reset(); // waits for the task; nothing is left running against a freed model
    // The pool has nothing left to run (the parse ended with the model), and none of the
    // model's notifications is delivered afterwards (the sanitizers catch a use of the freed
    // model). The pool's threads stay: ending them mid-test is no part of the check.
    EXPECT_TRUE(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 2000));
    QCoreApplication::processEvents();
}

} // namespace
