/*
 * Exports frame ranges of indexed clips through VideoExporter and checks the results with ffprobe,
 * ffmpeg and the file system. probe runs ffprobe twice per file, once for stream fields and
 * counted frames and once for each frame's pts; encoderSettings pulls out the libx264 options text
 * written into the stream. VideoExportTest indexes the 250-frame clip in SetUp, and run starts an
 * export and waits for its end before returning the state. Other tests generate their own clips to
 * cover bit rates, timing, seeking, size changes, cancellation, write failures and damaged input,
 * and check that failures keep earlier files and the source intact.
 */
#include "exporttestsupport.h"

#include "context/mainctx.h"
#include "export/videoexporter.h"
#include "fixtures.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "filters/filterfactory.h"
#include "filters/filterstack.h"
#include "filters/frameinfofilter.h"
#include "player/packetindex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Quality = VideoExporter::QualityProfile;

// What ffprobe reads of an exported clip.
struct Probe {
    // Set only when at least one video stream was found; otherwise the other fields stay zero or
    // empty.
    bool ok = false;
    int videoStreams = 0;
    int otherStreams = 0;
    QString codec;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    // nb_read_frames, which ffprobe fills only when run with -count_frames.
    int readFrames = 0;
    QString frameRate; // avg_frame_rate
    // Stream duration in seconds.
    double duration = 0;
    QList<qint64> pts; // of the frames, in presentation order as ffprobe reads them
};

// Returns ffprobe's top-level JSON object, or an empty object if the process fails to start, runs
// past 60 s or exits non-zero; callers then see no streams or frames.
QJsonObject probeJson(const QStringList& arguments)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), QStringList{"-v", "error", "-of", "json"} + arguments);
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

Probe probe(const QString& file)
{
    Probe p;
    const QJsonObject streams = probeJson({"-count_frames", "-show_streams", file});
    for (const QJsonValue& value : streams.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = value.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() != QStringLiteral("video")) {
            ++p.otherStreams;
            continue;
        }
        ++p.videoStreams;
        // With several video streams the last one's fields win; the tests expect a single stream.
        p.codec = s.value(QStringLiteral("codec_name")).toString();
        p.pixelFormat = s.value(QStringLiteral("pix_fmt")).toString();
        p.width = s.value(QStringLiteral("width")).toInt();
        p.height = s.value(QStringLiteral("height")).toInt();
        // ffprobe's JSON gives counts and durations as strings, hence toString before the numeric
        // conversion.
        p.readFrames = s.value(QStringLiteral("nb_read_frames")).toString().toInt();
        p.frameRate = s.value(QStringLiteral("avg_frame_rate")).toString();
        p.duration = s.value(QStringLiteral("duration")).toString().toDouble();
    }
    const QJsonObject frames = probeJson({"-select_streams", "v:0", "-show_entries", "frame=pts", file});
    for (const QJsonValue& value : frames.value(QStringLiteral("frames")).toArray())
        p.pts << qint64(value.toObject().value(QStringLiteral("pts")).toDouble(-1));
    p.ok = p.videoStreams > 0;
    return p;
}

// The encoder's settings, as it writes them into the stream.
QByteArray encoderSettings(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Takes the first "options: " text in the raw bytes up to the next NUL, or to the end of the
    // file when none follows; an unreadable file or one without that text gives an empty array.
    const qsizetype at = bytes.indexOf("options: ");
    if (at < 0)
        return {};
    const qsizetype end = bytes.indexOf('\0', at);
    return bytes.mid(at, end < 0 ? -1 : end - at);
}


QString clip250()
{
    return exporttest::indexedClip250();
}

// A context with the 250-frame clip's track indexed, and an exporter on it.
class VideoExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Indexed synchronously before each test, and all 250 frames are required, so ranges up to
        // frame 249 are valid.
        clip = clip250();
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), clip));
        ASSERT_EQ(ctx.packetIndex()->framesCount(), 250u);
        ASSERT_TRUE(out.isValid());
    }

    // A null media means the fixture clip, while an empty non-null string such as
    // QStringLiteral("") is passed on as given, which the bad-request case relies on. The state is
    // read only after waitForEnd, so it is the final one.
    AsyncModel::State run(const QString& path, qint64 first, qint64 last, Quality quality = VideoExporter::Medium,
                          const QString& media = {}, int track = 0)
    {
        exporter.exportVideo(path, media.isNull() ? clip : media, track, first, last, VideoExporter::H264, quality);
        EXPECT_TRUE(exporttest::waitForEnd(exporter));
        return exporter.state();
    }

    QString target(const QString& name = QStringLiteral("out.mp4")) const { return out.filePath(name); }

    // Declared before exporter, which takes its address, so the context is built first and
    // outlives it.
    MainCtx ctx;
    VideoExporter exporter{&ctx};
    QString clip;
    QTemporaryDir out;
};

TEST_F(VideoExportTest, TheClipHoldsExactlyTheRangeAtTheSourcesTiming)
{
    ASSERT_EQ(run(target(), 100, 200), AsyncModel::DONE) << exporter.failedReason().toStdString();
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"out.mp4"}); // no temporary file left
    const Probe p = probe(target());
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.videoStreams, 1);
    EXPECT_EQ(p.otherStreams, 0);
    EXPECT_EQ(p.codec, QStringLiteral("h264"));
    EXPECT_EQ(p.pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    // Frames 100 to 200 inclusive are 101 frames, lasting 101 / 25 = 4.04 s.
    EXPECT_EQ(p.readFrames, 101);
    EXPECT_EQ(p.frameRate, QStringLiteral("25/1"));
    EXPECT_NEAR(p.duration, 101 / 25.0, 1e-3);
    ASSERT_EQ(p.pts.size(), 101);
    // Timestamps are rebased so that the first exported frame starts at zero.
    EXPECT_EQ(p.pts.first(), 0);
    for (int i = 1; i < p.pts.size(); ++i)
        EXPECT_GT(p.pts[i], p.pts[i - 1]) << i;

    const QByteArray settings = encoderSettings(target());
    // The spaces around each value keep a longer value such as keyint=100 from matching.
    EXPECT_TRUE(settings.contains(" keyint=10 ")) << settings.toStdString();
    EXPECT_TRUE(settings.contains(" bframes=1 ")) << settings.toStdString();
    // Medium: 0.08 x 25 x 320 x 240 = 153600 b/s, the peak twice that, the buffer one second.
    EXPECT_TRUE(settings.contains(
        " bitrate=153 ratetol=1.0 qcomp=0.60 qpmin=0 qpmax=69 qpstep=4 vbv_maxrate=307 vbv_bufsize=153 "))
        << settings.toStdString();

    QTemporaryDir frames;
    // The frame numbers read from the output must run 100, 101, … 200, so none was dropped,
    // repeated or reordered.
    const QList<int> shown = exporttest::shownFrames(target(), frames.path());
    ASSERT_EQ(shown.size(), 101);
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], 100 + i) << i;
}

TEST_F(VideoExportTest, TheProfilesSetTheBitRate)
{
    struct Case {
        Quality quality;
        const char* expected;
    };
    // At 320x240 and 25 fps, Low's 76 and High's 288 kb/s match 0.04 and 0.15 bits per pixel and
    // frame, beside Medium's 0.08: 0.04 x 25 x 76800 = 76800 b/s.
    const Case cases[] = {{VideoExporter::Low, " bitrate=76 "}, {VideoExporter::High, " bitrate=288 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both cases write the same out.mp4, so the High check passes only if the second export
        // replaced the first.
        ASSERT_EQ(run(target(), 0, 9, c.quality), AsyncModel::DONE) << exporter.failedReason().toStdString();
        EXPECT_TRUE(encoderSettings(target()).contains(c.expected)) << encoderSettings(target()).toStdString();
    }
}

TEST_F(VideoExportTest, WithHardwareEncodingOnAMachineWithoutItFallsBackToLibx264)
{
    ctx.setHardwareEncodingEnabled(true);
    ASSERT_EQ(run(target(), 0, 9), AsyncModel::DONE) << exporter.failedReason().toStdString();
    // Only the output remains, so the fallback leaves no other file behind.
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"out.mp4"});
    EXPECT_EQ(probe(target()).readFrames, 10);
    // libx264 writes its settings into the stream; it got the quality rate.
    EXPECT_TRUE(encoderSettings(target()).contains(" bitrate=153 ")) << encoderSettings(target()).toStdString();
}

TEST_F(VideoExportTest, TheFileGetsTheModeTheUsersMaskGives)
{
    // A private mask keeps an exported clip from other users of the machine, as it would a
    // file the user saved in place.
    const mode_t previous = ::umask(077);
    // The mask is restored before any assertion, so a failing check cannot leak the private mask
    // into later tests.
    const AsyncModel::State state = run(target(), 0, 4);
    ::umask(previous);
    ASSERT_EQ(state, AsyncModel::DONE) << exporter.failedReason().toStdString();
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(target()).constData(), &info), 0);
    // The file is created with mode 0666 less the mask: 0666 & ~077 = 0600 here, and 0666 & ~022 =
    // 0644 below.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const mode_t open = ::umask(022);
    const AsyncModel::State again = run(target(QStringLiteral("shared.mp4")), 0, 4);
    ::umask(open);
    ASSERT_EQ(again, AsyncModel::DONE) << exporter.failedReason().toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(target(QStringLiteral("shared.mp4"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(VideoExportRates, AtFullHdTheEncoderGetsTheProfilesRateWithTwiceItAsPeak)
{
    struct Case {
        const char* rate;
        const char* expected;
    };
    // At 1920x1080 = 2073600 pixels, 0.08 x 25 x 2073600 = 4147200 b/s. At 30000/1001 fps it is
    // 4971658 b/s, and the peak 9943 is twice that unrounded rate, not twice 4971.
    const Case cases[] = {
        {"25", " bitrate=4147 ratetol=1.0 qcomp=0.60 qpmin=0 qpmax=69 qpstep=4 vbv_maxrate=8294 vbv_bufsize=4147 "},
        {"30000/1001", " bitrate=4971 ratetol=1.0 qcomp=0.60 qpmin=0 qpmax=69 qpstep=4 vbv_maxrate=9943 vbv_bufsize=4971 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Replaces the slash so 30000/1001 gives a usable file name, export-1080p-30000-1001.mp4.
        const QString name = QString::fromLatin1(c.rate).replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString clip = fixtures::generate(
            QStringLiteral("export-1080p-%1.mp4").arg(name),
            {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1920x1080:rate=%1").arg(QLatin1String(c.rate)), "-frames:v",
             "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        ASSERT_FALSE(clip.isEmpty());
        MainCtx ctx;
        ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), clip));
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("hd.mp4"));
        VideoExporter exporter(&ctx);
        // Frames 0 to 2 are the three frames generated.
        exporter.exportVideo(target, clip, 0, 0, 2, VideoExporter::H264, VideoExporter::Medium);
        ASSERT_TRUE(exporttest::waitForEnd(exporter));
        ASSERT_EQ(exporter.state(), AsyncModel::DONE) << exporter.failedReason().toStdString();
        EXPECT_TRUE(encoderSettings(target).contains(c.expected)) << encoderSettings(target).toStdString();
        const QString rate = QString::fromLatin1(c.rate);
        // ffprobe writes an integer rate as a fraction, so 25 is compared as 25/1.
        EXPECT_EQ(probe(target).frameRate, rate.contains(QLatin1Char('/')) ? rate : rate + QStringLiteral("/1"));
    }
}

TEST_F(VideoExportTest, ARangeStartingBetweenKeyframesStartsAtZeroWithItsFirstFrame)
{
    // Frames 17 to 30 are 14 frames; the output must begin with frame 17 itself at pts 0, whatever
    // keyframe decoding started from.
    ASSERT_EQ(run(target(), 17, 30), AsyncModel::DONE) << exporter.failedReason().toStdString();
    const Probe p = probe(target());
    EXPECT_EQ(p.readFrames, 14);
    ASSERT_FALSE(p.pts.isEmpty());
    EXPECT_EQ(p.pts.first(), 0);
    QTemporaryDir frames;
    const QList<int> shown = exporttest::shownFrames(target(), frames.path());
    ASSERT_EQ(shown.size(), 14);
    EXPECT_EQ(shown.first(), 17);
    EXPECT_EQ(shown.last(), 30);
}

TEST_F(VideoExportTest, AnOddCropIsPaddedToAnEvenSizeWithItsOverlayBurntIn)
{
    const QString large = exporttest::longClip();
    ASSERT_FALSE(large.isEmpty());
    MainCtx bigCtx;
    ASSERT_TRUE(exporttest::buildIndex(bigCtx.packetIndex(), large));
    auto crop = std::make_shared<CropFilter>();
    // A 321x241 crop has odd sides, which yuv420p cannot hold, so the output is expected padded to
    // 322x242.
    crop->cropRectParam()->setValue(QRectF(0, 0, 321, 241));
    ASSERT_TRUE(bigCtx.filterStack()->addFilter(crop));
    crop->setIsApplied(true);
    VideoExporter cropping(&bigCtx);
    // The first frame of the clip, as luma only: the chroma samples the padding shares with
    // the picture's edge keep colour.
    const auto exportFirstFrame = [&](const QString& name) {
        // Frames 3 to 8 of track 0, six frames in all.
        cropping.exportVideo(target(name), large, 0, 3, 8, VideoExporter::H264, VideoExporter::Medium);
        EXPECT_TRUE(exporttest::waitForEnd(cropping));
        EXPECT_EQ(cropping.state(), AsyncModel::DONE) << cropping.failedReason().toStdString();
        const Probe p = probe(target(name));
        EXPECT_EQ(p.width, 322);
        EXPECT_EQ(p.height, 242);
        EXPECT_EQ(p.readFrames, 6);
        QTemporaryDir frames;
        // Decodes the output into grayscale PNGs numbered from 1, so 1.png is its first frame.
        EXPECT_TRUE(exporttest::runFfmpeg(
            {"-i", target(name), "-pix_fmt", "gray", QDir(frames.path()).filePath(QStringLiteral("%d.png"))}));
        return QImage(QDir(frames.path()).filePath(QStringLiteral("1.png")));
    };
    const QImage first = exportFirstFrame(QStringLiteral("plain.mp4"));
    ASSERT_EQ(first.size(), QSize(322, 242));
    // The padding column and row are black, unlike the picture's own last column and row
    // (within what the encoder's blur leaves).
    const auto meanGray = [&](bool column, int at) {
        double sum = 0;
        // Only the picture's 240 rows or 320 columns are averaged; column 321 and row 241 are the
        // padding, while 319 and 239 lie inside the picture.
        const int n = column ? 240 : 320;
        for (int i = 0; i < n; ++i)
            sum += qGray(column ? first.pixel(at, i) : first.pixel(i, at));
        return sum / n;
    };
    EXPECT_LT(meanGray(true, 321), 30);
    EXPECT_LT(meanGray(false, 241), 30);
    EXPECT_GT(meanGray(true, 319), 40);
    EXPECT_GT(meanGray(false, 239), 40);

    // What a filter draws on the overlay is in the video.
    auto info = std::make_shared<FrameInfoFilter>(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(bigCtx.filterStack()->addFilter(info));
    info->setIsApplied(true);
    const QImage drawn = exportFirstFrame(QStringLiteral("drawn.mp4"));
    ASSERT_EQ(drawn.size(), first.size());
    int differing = 0;
    // Over the picture area only, counts pixels whose gray level moved by more than 40; more than
    // 50 such pixels means the filter's drawing was encoded.
    for (int y = 0; y < 241; ++y)
        for (int x = 0; x < 321; ++x)
            differing += std::abs(qGray(drawn.pixel(x, y)) - qGray(first.pixel(x, y))) > 40;
    EXPECT_GT(differing, 50);
}

TEST_F(VideoExportTest, BadRequestsFailWithAReasonAndCreateNoFile)
{
    struct Case {
        const char* name;
        QString path;
        qint64 first;
        qint64 last;
        QString media;
        const char* reason;
    };
    // The cases are an empty media string, a last frame of 400 past the 250 indexed, a first frame
    // after the last, a target in a missing folder, the source clip as target, and a folder as
    // target. Each reason must contain the listed text.
    const Case cases[] = {
        {"no media", target(), 0, 10, QStringLiteral(""), "no media"},
        {"outside the index", target(), 100, 400, QString(), "400"},
        {"inverted", target(), 20, 10, QString(), "comes before"},
        {"missing folder", out.filePath(QStringLiteral("missing/out.mp4")), 0, 10, QString(), "does not exist"},
        {"the media itself", clip, 0, 10, QString(), "never written"},
        {"a folder", out.path(), 0, 10, QString(), "is a folder"},
    };
    // The source's digest before and after shows that even the case naming it as target left it
    // unchanged.
    const QByteArray digest = exporttest::sha256(clip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.path, c.first, c.last, VideoExporter::Medium, c.media), AsyncModel::FAILED);
        EXPECT_TRUE(exporter.failedReason().contains(QLatin1String(c.reason))) << exporter.failedReason().toStdString();
        // Checked after every case, so no failing case may leave a partial or temporary file.
        EXPECT_TRUE(exporttest::filesIn(out.path()).isEmpty());
    }
    EXPECT_EQ(exporttest::sha256(clip), digest);
}

TEST_F(VideoExportTest, ARangeWithoutDecodedFramesEndsDoneWithoutAFile)
{
    // The index is the long clip's; the shorter file ends before the range.
    const QString shorter = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(shorter.isEmpty());
    // The range is valid for the index but the shorter file decodes none of it; this ends DONE,
    // not FAILED, and writes no file.
    ASSERT_EQ(run(target(), 200, 240, VideoExporter::Medium, shorter), AsyncModel::DONE)
        << exporter.failedReason().toStdString();
    EXPECT_TRUE(exporttest::filesIn(out.path()).isEmpty());
}

TEST(VideoExportSizeChange, PicturesOfAnotherSizeAreScaledToTheFirst)
{
    // Two MPEG-TS parts of different sizes, joined byte for byte: the decoder changes size
    // in the middle of the track.
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("a.ts"));
    const QString small = dir.filePath(QStringLiteral("b.ts"));
    const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p"};
    ASSERT_TRUE(exporttest::runFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1"}
                                      + h264 + QStringList{big}));
    // The smaller part is shifted by 1 s so timestamps keep rising across the join.
    ASSERT_TRUE(exporttest::runFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1",
                                                  "-output_ts_offset", "1"}
                                      + h264 + QStringList{small}));
    const QString joined = dir.filePath(QStringLiteral("joined.ts"));
    {
        QFile out(joined);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const QString& part : {big, small}) {
            QFile in(part);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            out.write(in.readAll());
        }
    }
    MainCtx ctx;
    ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), joined));
    const qint64 frames = qint64(ctx.packetIndex()->framesCount());
    // 25 frames from each 1 s part.
    ASSERT_EQ(frames, 50);
    VideoExporter exporter(&ctx);
    const QString target = dir.filePath(QStringLiteral("out.mp4"));
    exporter.exportVideo(target, joined, 0, 0, frames - 1, VideoExporter::H264, VideoExporter::Medium);
    ASSERT_TRUE(exporttest::waitForEnd(exporter));
    ASSERT_EQ(exporter.state(), AsyncModel::DONE) << exporter.failedReason().toStdString();
    const Probe p = probe(target);
    // The whole output keeps the first part's 320x240, with all 50 frames.
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.readFrames, 50);
}

TEST_F(VideoExportTest, AFilterFailureEndsFailedWithItsTextAndKeepsAnEarlierFile)
{
    {
        QFile earlier(target());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // The helper installs a failing factory and returns the previous one, which is put back right
    // after the run, before any check can stop the test.
    FilterFactory* previous = exporttest::addFailingFilter(ctx.filterStack());
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(run(target(), 10, 20), AsyncModel::FAILED);
    FilterFactory::setInstance(previous);
    EXPECT_TRUE(exporter.failedReason().contains(QStringLiteral("Unsupported AVPixelFormat")))
        << exporter.failedReason().toStdString();
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"out.mp4"});
    // The earlier file keeps its content, so a failed export does not replace it.
    EXPECT_EQ(exporttest::sha256(target()), QCryptographicHash::hash("earlier", QCryptographicHash::Sha256).toHex());
}

TEST(VideoExportTiming, AVariableRateTrackWithALongPauseKeepsItsTiming)
{
    // 50 frames at 25 fps in MPEG-TS (1/90000), the second second 30 s after the first: a
    // recording that paused.
    const QString clip = fixtures::generate(
        QStringLiteral("export-pause.ts"),
        {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-vf", "setpts='if(gte(N,25),PTS+30/TB,PTS)'",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-fps_mode",
         "passthrough", "-f", "mpegts"});
    ASSERT_FALSE(clip.isEmpty());
    MainCtx ctx;
    ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), clip));
    ASSERT_EQ(ctx.packetIndex()->framesCount(), 50u);
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("pause.mp4"));
    VideoExporter exporter(&ctx);
    exporter.exportVideo(target, clip, 0, 20, 29, VideoExporter::H264, VideoExporter::Low);
    ASSERT_TRUE(exporttest::waitForEnd(exporter));
    ASSERT_EQ(exporter.state(), AsyncModel::DONE) << exporter.failedReason().toStdString();
    const Probe p = probe(target);
    EXPECT_EQ(p.readFrames, 10);
    // Frames 20 to 29 are five frames before the pause and five after it, lasting 30 s plus 10 /
    // 25 s.
    EXPECT_NEAR(p.duration, 30 + 10 / 25.0, 1e-3);
    // Every frame keeps its presentation time, the pause included (readers drop composition
    // offsets they find too large, and the frames then come out of order).
    ASSERT_EQ(p.pts.size(), 10);
    for (int i = 1; i < p.pts.size(); ++i)
        EXPECT_GT(p.pts[i], p.pts[i - 1]) << i;
    // The gap from frame 24 to 25 over one ordinary frame interval: (30 + 1/25) x 25 = 751.
    EXPECT_NEAR(double(p.pts[5] - p.pts[4]) / double(p.pts[1] - p.pts[0]), (30 + 1 / 25.0) * 25, 1e-6);
}

TEST(VideoExportSeek, ARangeBetweenKeyframesOfATransportStreamHoldsAllItsFrames)
{
    // A transport stream has no index: seeking to a keyframe's time by the decode times can
    // land past that keyframe's packet, and the decoder then waits for the next one.
    const QString ts = fixtures::generate(QStringLiteral("export-indexed-250.ts"),
                                          fixtures::indexedVideoSource(250)
                                              + QStringList{"-c:v", "libx264", "-preset", "veryfast", "-g", "12",
                                                            "-keyint_min", "12", "-sc_threshold", "0", "-bf", "2",
                                                            "-pix_fmt", "yuv420p", "-f", "mpegts"});
    ASSERT_FALSE(ts.isEmpty());
    MainCtx ctx;
    ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), ts));
    ASSERT_EQ(ctx.packetIndex()->framesCount(), 250u);
    struct Range {
        qint64 first;
        qint64 last;
    };
    // With keyframes every 12 frames, 17, 100, 61 and 3 start between keyframes; 61–62 is a
    // two-frame range and 240–249 ends on the last frame.
    for (const Range r : {Range{17, 30}, Range{100, 130}, Range{61, 62}, Range{3, 8}, Range{240, 249}}) {
        SCOPED_TRACE(r.first);
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("o.mp4"));
        VideoExporter exporter(&ctx);
        exporter.exportVideo(target, ts, 0, r.first, r.last, VideoExporter::H264, VideoExporter::Low);
        ASSERT_TRUE(exporttest::waitForEnd(exporter));
        ASSERT_EQ(exporter.state(), AsyncModel::DONE) << exporter.failedReason().toStdString();
        const Probe p = probe(target);
        ASSERT_EQ(p.readFrames, r.last - r.first + 1);
        ASSERT_FALSE(p.pts.isEmpty());
        EXPECT_EQ(p.pts.first(), 0);
        QTemporaryDir frames;
        const QList<int> shown = exporttest::shownFrames(target, frames.path());
        ASSERT_EQ(shown.size(), r.last - r.first + 1);
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], r.first + i) << i;
    }
}

using VideoExportCancel = exporttest::LongClipTest;

TEST_F(VideoExportCancel, KeepsThePlayableFramesButEndsFailedCanceled)
{
    const QString target = out.filePath(QStringLiteral("cut.mp4"));
    VideoExporter exporter(&ctx);
    exporter.exportVideo(target, clip, 0, 0, frames - 1, VideoExporter::H264, VideoExporter::Low);
    // Waits until more than a tenth of the progress has passed, so some frames are written before
    // the cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exporter.progress() > exporter.progressMax() / 10; }, 60000));
    exporter.cancel(); // blocks until the task has ended
    // Delivers queued signals so the state read next is the final one.
    QCoreApplication::processEvents();
    EXPECT_EQ(exporter.state(), AsyncModel::FAILED);
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"cut.mp4"});
    const Probe p = probe(target);
    EXPECT_GT(p.readFrames, 0);
    EXPECT_LT(p.readFrames, frames);
    // Every kept frame has a pts, so the kept file is readable to its end.
    EXPECT_EQ(p.pts.size(), p.readFrames);
    // The kept file is shorter than asked for, and the user is told which frames it holds.
    EXPECT_EQ(exporter.failedReason(), QStringLiteral("canceled; %1 holds frames 0\u2013%2 only")
                                           .arg(QDir::toNativeSeparators(target))
                                           .arg(p.readFrames - 1));
}

TEST_F(VideoExportCancel, AnotherFileIndexedMeanwhileFailsTheExportRatherThanMisnumberingItsFrames)
{
    // At twice the rate, the other file's index gives each timestamp twice the frame number.
    const QString other = fixtures::generate(
        QStringLiteral("export-50fps.mp4"),
        {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=50:duration=12", "-c:v", "libx264", "-preset", "ultrafast",
         "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(other.isEmpty());
    const QString target = out.filePath(QStringLiteral("whole.mp4"));
    VideoExporter exporter(&ctx);
    exporter.exportVideo(target, clip, 0, 0, frames - 1, VideoExporter::H264, VideoExporter::Low);
    // Waits until the export has started before rebuilding the shared index.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exporter.progress() > 0; }, 60000));
    // The user opens the other file: the shared index is rebuilt for it.
    ctx.packetIndex()->parse(other, 0);
    ASSERT_TRUE(exporttest::waitForEnd(exporter));
    if (exporter.state() == AsyncModel::DONE) {
        // Only when it ended before the other index was built: then it holds every frame.
        EXPECT_EQ(probe(target).readFrames, frames);
    } else {
        EXPECT_FALSE(exporter.failedReason().isEmpty());
        // A failed export leaves no file, partial or temporary.
        EXPECT_TRUE(exporttest::filesIn(out.path()).isEmpty());
    }
}

// Runs in a child process only (the parent test starts it): the file size limit applies to the
// whole process.
TEST(VideoExportWriteFailure, Child)
{
    // Set only by the parent test; a plain run of the suite skips this test.
    const QByteArray target = qgetenv("HOLVIK_VIDEO_EXPORT_FSIZE_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "started by VideoExportWriteFailure.AFailedWriteEndsFailedAndKeepsTheEarlierFile";
    const QString path = QString::fromLocal8Bit(target);
    const QString clip = exporttest::longClip();
    ASSERT_FALSE(clip.isEmpty());
    MainCtx ctx;
    ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), clip));
    // Ignoring SIGXFSZ makes writes past the limit fail with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // A 200000-byte soft and hard limit, which 121 frames at High are expected to exceed.
    const rlimit limit{200000, 200000};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    VideoExporter exporter(&ctx);
    exporter.exportVideo(path, clip, 0, 0, 120, VideoExporter::H264, VideoExporter::High);
    ASSERT_TRUE(exporttest::waitForEnd(exporter));
    EXPECT_EQ(exporter.state(), AsyncModel::FAILED);
    // Printed so the parent can check the reason in the child's output.
    std::printf("reason: %s\n", qPrintable(exporter.failedReason()));
}

TEST(VideoExportWriteFailure, AFailedWriteEndsFailedAndKeepsTheEarlierFile)
{
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("out.mp4"));
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOLVIK_VIDEO_EXPORT_FSIZE_TARGET"), target);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test binary filtered to the child test, so the size limit stays out of this
    // process.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=VideoExportWriteFailure.Child"});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The child must have run and passed, not been skipped, and reported a write failure as its
    // reason.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_TRUE(output.contains("reason: writing the video failed")) << output.toStdString();
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"out.mp4"});
    EXPECT_EQ(exporttest::sha256(target), QCryptographicHash::hash("earlier", QCryptographicHash::Sha256).toHex());
}

TEST(VideoExportDamaged, ADamagedFileEndsInTime)
{
    const QString clip = clip250();
    ASSERT_FALSE(clip.isEmpty());
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        exporttest::DamagedClip damaged(clip, seed);
        ASSERT_FALSE(damaged.path.isEmpty());
        VideoExporter exporter(&damaged.ctx);
        // A damaged file may index no frames; the last frame is then clamped to 0.
        const qint64 last = std::max<qint64>(0, qint64(damaged.ctx.packetIndex()->framesCount()) - 1);
        const QString target = damaged.dir.filePath(QStringLiteral("out.mp4"));
        exporter.exportVideo(target, damaged.path, 0, 0, last, VideoExporter::H264, VideoExporter::Low);
        // Up to 60 s: each damaged copy must end one way or the other within it.
        ASSERT_TRUE(exporttest::waitForEnd(exporter, 60000));
        if (exporter.state() == AsyncModel::DONE)
            EXPECT_GT(probe(target).readFrames, 0);
        else
            EXPECT_FALSE(QFileInfo::exists(target));
        // Either way only the damaged copy remains, plus the output when the export succeeded.
        EXPECT_EQ(exporttest::filesIn(damaged.dir.path()), exporter.state() == AsyncModel::DONE
                                                           ? QStringList({"damaged.mp4", "out.mp4"})
                                                           : QStringList{"damaged.mp4"});
    }
}

} // namespace
