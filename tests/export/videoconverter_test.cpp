#include "context/mainctx.h"
#include "export/videoconverter.h"
#include "filters/filterparameterenum.h"
#include "fixtures.h"
#include "logcapture.h"
#include "player/packetindex.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using VC = VideoConverter;

namespace {

QString argv(const VC::Settings& s) { return VC::arguments(s).join(QLatin1Char(' ')); }

bool settled(VideoConverter& c, int ms = 60000)
{
    return QTest::qWaitFor([&] { return c.state() == AsyncModel::DONE || c.state() == AsyncModel::FAILED; }, ms);
}

QString probe(const QString& file, const QString& stream, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                        stream, QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=") + entry, QStringLiteral("-of"),
                                        QStringLiteral("default=nw=1:nk=1"), file});
    p.waitForFinished(60000);
    // A stream of a program is listed once more under its program: the first line is the stream.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), 0, 0);
}

QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// A clip of 50 frames at 320x240 with sound, in the given codecs and container.
QString clip(const QString& name, const QStringList& codecs)
{
    QStringList args = fixtures::indexedVideoSource(50);
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2") << QStringLiteral("-t")
         << QStringLiteral("2") << codecs;
    return fixtures::generate(name, args);
}

// A stand-in "ffmpeg" first on the program search path, for the failures a real one rarely shows.
class FakeFfmpeg
{
public:
    explicit FakeFfmpeg(const QByteArray& script)
        : m_path(qgetenv("PATH"))
    {
        QFile f(m_dir.filePath(QStringLiteral("ffmpeg")));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_dir.path().toUtf8() + ':' + m_path);
    }
    ~FakeFfmpeg() { qputenv("PATH", m_path); }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace

TEST(VideoConverter, ArgumentLists)
{
    struct Case { const char* what; VC::Settings s; QString argv; };
    const QString head = QStringLiteral("-y -v 0 -progress - -nostats -i ");
    const Case cases[] = {
        {"rewrap to mp4", {QStringLiteral("a.mkv"), QStringLiteral("out.mp4"), 0, VC::VCONTAINER::MP4},
         head + QStringLiteral("a.mkv -c copy -f mp4 out.mp4")},
        {"h264 mid aac 25 mkv",
         {QStringLiteral("a.mkv"), QStringLiteral("out.mkv"), 1, VC::VCONTAINER::MKV, VC::VCODEC::H264, VC::ACODEC::AAC,
          VC::VAQUALITY::MID, VC::VFRAMERATE::TWENTYFIVE},
         head + QStringLiteral("a.mkv -c:v libx264 -c:a aac -preset medium -r 25 -f matroska out.mkv")},
        {"vp9 max opus webm",
         {QStringLiteral("a.mkv"), QStringLiteral("out.webm"), 1, VC::VCONTAINER::WEBM, VC::VCODEC::VP9,
          VC::ACODEC::OPUS, VC::VAQUALITY::MAX},
         head + QStringLiteral("a.mkv -c:v libvpx-vp9 -c:a libopus -speed 0 -f webm out.webm")},
        {"h264 low", {QStringLiteral("a.ts"), QStringLiteral("o.ts"), 1, VC::VCONTAINER::COPY, VC::VCODEC::H264},
         head + QStringLiteral("a.ts -c:v libx264 -c:a copy -preset veryfast -f mpegts o.ts")},
        {"video copy 12.5",
         {QStringLiteral("a.avi"), QStringLiteral("o.avi"), 1, VC::VCONTAINER::COPY, VC::VCODEC::COPY, VC::ACODEC::MP3,
          VC::VAQUALITY::MAX, VC::VFRAMERATE::TWELVEDOTFIVE},
         head + QStringLiteral("a.avi -c:v copy -c:a libmp3lame -r 12.5 -f avi o.avi")},
        {"m4v", {QStringLiteral("a.mp4"), QStringLiteral("o.m4v"), 0, VC::VCONTAINER::M4V},
         head + QStringLiteral("a.mp4 -c copy -f mp4 o.m4v")},
        {"wmv", {QStringLiteral("a.mp4"), QStringLiteral("o.wmv"), 0, VC::VCONTAINER::WMV},
         head + QStringLiteral("a.mp4 -c copy -f asf o.wmv")},
        {"ogv", {QStringLiteral("a.mp4"), QStringLiteral("o.ogv"), 0, VC::VCONTAINER::OGV},
         head + QStringLiteral("a.mp4 -c copy -f ogg o.ogv")},
        {"copy of clip.MP4", {QStringLiteral("clip.MP4"), QStringLiteral("o.mp4"), 0, VC::VCONTAINER::COPY},
         head + QStringLiteral("clip.MP4 -c copy -f mp4 o.mp4")},
        {"copy of clip.flv", {QStringLiteral("clip.flv"), QStringLiteral("o.flv"), 0, VC::VCONTAINER::COPY},
         head + QStringLiteral("clip.flv -c copy o.flv")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(argv(c.s), c.argv) << c.what;
}

TEST(VideoConverter, ProgressLines)
{
    struct Case { QString line; std::optional<int> frame; bool wellFormed; };
    const Case cases[] = {
        {QStringLiteral("frame=250\n"), 250, true},
        {QStringLiteral("  frame=  12 \n"), 12, true},
        {QStringLiteral("frame=N/A\n"), 0, true},
        {QStringLiteral("frame=1=2\n"), std::nullopt, false},
        {QStringLiteral("progress=end\n"), std::nullopt, true},
        {QStringLiteral("out_time_ms=N/A\n"), std::nullopt, true},
        {QString(), std::nullopt, true},
    };
    for (const Case& c : cases) {
        bool wellFormed = true;
        EXPECT_EQ(VC::progressFrame(c.line, &wellFormed), c.frame) << c.line.toStdString();
        EXPECT_EQ(wellFormed, c.wellFormed) << c.line.toStdString();
    }
}

TEST(VideoConverter, FailuresSayWhy)
{
    QTemporaryDir dir;
    MainCtx ctx;
    const QString input = clip(QStringLiteral("convert-h264-aac.ts"), {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                                        QStringLiteral("-c:a"), QStringLiteral("aac")});
    ASSERT_FALSE(input.isEmpty());
    VideoConverter converter(&ctx);
    converter.convert();
    EXPECT_EQ(converter.failedReason(), QStringLiteral("no input file"));
    converter.setUrl(input);
    converter.convert();
    EXPECT_EQ(converter.failedReason(), QStringLiteral("no output file"));
    converter.setFileOut(dir.filePath(QStringLiteral("out.mp4")));

    struct Case { const char* what; QByteArray script; QString reason; };
    const Case cases[] = {
        {"crash", "kill -SEGV $$\n", QStringLiteral("FFmpeg crashed")},
        {"non-zero exit", "exit 3\n", QStringLiteral("FFmpeg failed")},
    };
    for (const Case& c : cases) {
        FakeFfmpeg fake(c.script);
        converter.convert();
        ASSERT_TRUE(settled(converter)) << c.what;
        EXPECT_EQ(converter.state(), AsyncModel::FAILED) << c.what;
        EXPECT_EQ(converter.failedReason(), c.reason) << c.what;
    }
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QDir(dir.path()).filePath(QStringLiteral("nothing-here")).toUtf8());
        converter.convert();
        qputenv("PATH", path);
        ASSERT_TRUE(settled(converter));
        EXPECT_EQ(converter.failedReason(), QStringLiteral("FFmpeg failed to start"));
    }
    {
        // A malformed progress line is reported and changes nothing.
        FakeFfmpeg fake("echo frame=7\necho frame=1=2\necho frame=N/A\necho progress=end\nexit 0\n");
        LogCapture log;
        converter.convert();
        ASSERT_TRUE(settled(converter));
        EXPECT_EQ(converter.state(), AsyncModel::DONE);
        EXPECT_EQ(converter.progress(), 0);
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("illformed ffmpeg output")));
    }
    {
        // A second conversion kills the first before it starts; a cancel ends it "canceled".
        FakeFfmpeg fake("sleep 30\n");
        converter.convert();
        EXPECT_EQ(converter.state(), AsyncModel::PROCESSING);
        QElapsedTimer timer;
        timer.start();
        converter.convert();
        EXPECT_EQ(converter.state(), AsyncModel::PROCESSING);
        converter.cancel();
        EXPECT_EQ(converter.state(), AsyncModel::FAILED);
        EXPECT_EQ(converter.failedReason(), QStringLiteral("canceled"));
        EXPECT_LT(timer.elapsed(), 10000);
    }
}

TEST(VideoConverter, NeverWritesOverTheInput)
{
    QTemporaryDir dir;
    MainCtx ctx;
    const QString source = clip(QStringLiteral("convert-h264-aac.ts"), {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                                         QStringLiteral("-c:a"), QStringLiteral("aac")});
    ASSERT_FALSE(source.isEmpty());
    const QString input = dir.filePath(QStringLiteral("evidence.mkv"));
    ASSERT_TRUE(QFile::copy(source, input));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    ASSERT_TRUE(QFile::link(input, dir.filePath(QStringLiteral("link.mkv"))));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard.mkv"))).constData()), 0);
    const QByteArray digest = sha256(input);
    const QDateTime mtime = QFileInfo(input).lastModified();

    VideoConverter converter(&ctx);
    converter.setUrl(input);
    for (const QString& out : {input, dir.path() + QStringLiteral("/./evidence.mkv"),
                               dir.path() + QStringLiteral("/sub/../evidence.mkv"), dir.filePath(QStringLiteral("link.mkv")),
                               dir.filePath(QStringLiteral("hard.mkv"))}) {
        converter.setFileOut(out);
        converter.convert();
        EXPECT_EQ(converter.state(), AsyncModel::FAILED) << out.toStdString();
        EXPECT_FALSE(converter.failedReason().isEmpty());
    }
    QTest::qWait(200);
    EXPECT_EQ(sha256(input), digest);
    EXPECT_EQ(QFileInfo(input).lastModified(), mtime);
}

TEST(VideoConverter, RewrapsAndTranscodesWithTheRealTool)
{
    const QStringList h264aac{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac")};
    const QString h264 = clip(QStringLiteral("convert-h264-aac.ts"), h264aac);
    const QString vp9 = clip(QStringLiteral("convert-vp9-opus.webm"),
                             {QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"), QStringLiteral("-deadline"),
                              QStringLiteral("realtime"), QStringLiteral("-c:a"), QStringLiteral("libopus")});
    const QString theora = clip(QStringLiteral("convert-theora-vorbis.ogv"),
                                {QStringLiteral("-c:v"), QStringLiteral("libtheora"), QStringLiteral("-c:a"),
                                 QStringLiteral("libvorbis")});
    ASSERT_FALSE(h264.isEmpty());
    ASSERT_FALSE(vp9.isEmpty());
    ASSERT_FALSE(theora.isEmpty());
    QTemporaryDir dir;
    MainCtx ctx;

    struct Case {
        const char* what;
        QString input;
        VC::Settings s;
        QString videoCodec; // empty: the job must fail
        QString audioCodec;
    };
    using C = VC::VCONTAINER;
    const Case cases[] = {
        {"mkv", h264, {{}, QStringLiteral("r.mkv"), 0, C::MKV}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"avi", h264, {{}, QStringLiteral("r.avi"), 0, C::AVI}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"ts", h264, {{}, QStringLiteral("r.ts"), 0, C::TS}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"mp4", h264, {{}, QStringLiteral("r.mp4"), 0, C::MP4}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"m4v", h264, {{}, QStringLiteral("r.m4v"), 0, C::M4V}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"mov", h264, {{}, QStringLiteral("r.mov"), 0, C::MOV}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"wmv", h264, {{}, QStringLiteral("r.wmv"), 0, C::WMV}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"webm", vp9, {{}, QStringLiteral("r.webm"), 0, C::WEBM}, QStringLiteral("vp9"), QStringLiteral("opus")},
        {"ogv", theora, {{}, QStringLiteral("r.ogv"), 0, C::OGV}, QStringLiteral("theora"), QStringLiteral("vorbis")},
        {"h264", vp9, {{}, QStringLiteral("t1.mkv"), 1, C::MKV, VC::VCODEC::H264}, QStringLiteral("h264"), QStringLiteral("opus")},
        {"vp9", h264, {{}, QStringLiteral("t2.mkv"), 1, C::MKV, VC::VCODEC::VP9}, QStringLiteral("vp9"), QStringLiteral("aac")},
        {"vp9 webm", h264, {{}, QStringLiteral("t3.webm"), 1, C::WEBM, VC::VCODEC::VP9, VC::ACODEC::OPUS}, QStringLiteral("vp9"), QStringLiteral("opus")},
        {"aac", vp9, {{}, QStringLiteral("a1.mkv"), 1, C::MKV, VC::VCODEC::COPY, VC::ACODEC::AAC}, QStringLiteral("vp9"), QStringLiteral("aac")},
        {"mp3", h264, {{}, QStringLiteral("a2.mkv"), 1, C::MKV, VC::VCODEC::COPY, VC::ACODEC::MP3}, QStringLiteral("h264"), QStringLiteral("mp3")},
        {"opus", h264, {{}, QStringLiteral("a3.mkv"), 1, C::MKV, VC::VCODEC::COPY, VC::ACODEC::OPUS}, QStringLiteral("h264"), QStringLiteral("opus")},
        {"ac3", h264, {{}, QStringLiteral("a4.mkv"), 1, C::MKV, VC::VCODEC::COPY, VC::ACODEC::AC3}, QStringLiteral("h264"), QStringLiteral("ac3")},
        {"vorbis", h264, {{}, QStringLiteral("a5.mkv"), 1, C::MKV, VC::VCODEC::COPY, VC::ACODEC::VORBIS}, QStringLiteral("h264"), QStringLiteral("vorbis")},
        {"flac", h264, {{}, QStringLiteral("a6.mkv"), 1, C::MKV, VC::VCODEC::COPY, VC::ACODEC::FLAC}, QStringLiteral("h264"), QStringLiteral("flac")},
        {"h264 into ogv", h264, {{}, QStringLiteral("bad.ogv"), 1, C::OGV, VC::VCODEC::H264, VC::ACODEC::VORBIS}, {}, {}},
    };
    for (const Case& c : cases) {
        VideoConverter converter(&ctx);
        converter.setUrl(c.input);
        converter.setFileOut(dir.filePath(c.s.fileOut));
        converter.method()->setValue(c.s.method);
        converter.setVideo_container(c.s.container);
        converter.setVideo(c.s.video);
        converter.setAudio(c.s.audio);
        converter.convert();
        ASSERT_TRUE(settled(converter, 120000)) << c.what;
        if (c.videoCodec.isEmpty()) {
            EXPECT_EQ(converter.state(), AsyncModel::FAILED) << c.what;
            EXPECT_EQ(converter.failedReason(), QStringLiteral("FFmpeg failed")) << c.what;
            continue;
        }
        ASSERT_EQ(converter.state(), AsyncModel::DONE) << c.what << " " << converter.failedReason().toStdString();
        const QString out = dir.filePath(c.s.fileOut);
        EXPECT_EQ(probe(out, QStringLiteral("v:0"), QStringLiteral("codec_name")), c.videoCodec) << c.what;
        EXPECT_EQ(probe(out, QStringLiteral("a:0"), QStringLiteral("codec_name")), c.audioCodec) << c.what;
        if (c.s.method == 0)
            EXPECT_EQ(probe(out, QStringLiteral("v:0"), QStringLiteral("nb_read_frames")), QStringLiteral("50")) << c.what;
    }
}

TEST(VideoConverter, ProgressCountsTheOpenTracksFrames)
{
    const QString input = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(input.isEmpty());
    QTemporaryDir dir;
    MainCtx ctx;
    ctx.openVideo(input);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.packetIndex()->framesCount() == 100; }, 20000));
    VideoConverter converter(&ctx);
    converter.setUrl(input);
    converter.setFileOut(dir.filePath(QStringLiteral("out.mkv")));
    converter.setVideo_container(VC::VCONTAINER::MKV);
    converter.method()->setValue(1);
    converter.setVideo(VC::VCODEC::H264);
    converter.convert();
    EXPECT_EQ(converter.progressMax(), 100);
    ASSERT_TRUE(settled(converter));
    EXPECT_EQ(converter.state(), AsyncModel::DONE);
    EXPECT_EQ(converter.progress(), 100);
    ctx.close();
}
