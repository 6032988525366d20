/*
 * Tests VideoConverter at two levels: its static helpers are checked against tables, and whole
 * conversions run with the real ffmpeg and ffprobe or with a shell script named ffmpeg placed
 * first on PATH. The static helpers build argument lists, choose the output format, plan rewrap
 * conversions and parse streams, progress and error lines. The end-to-end tests configure a
 * converter through its setters, call convert(), wait in settled() for DONE or FAILED, then check
 * failedReason, the output's codecs and packet hashes, and the folder's contents. Evidence records
 * the input's digest and modification time so a test can show the input never changed. The
 * file-size tests run this test binary again as a child under RLIMIT_FSIZE.
 */
#include "base/childprocessreaper.h"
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
#include <QMetaEnum>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

using VC = VideoConverter;

namespace {

// Builds the command line as one space-joined string for easy comparison. A refused format is
// replaced by an empty string through value_or, so the value is never read from a refused
// Expected.
QString argv(const VC::Settings& s, const QStringList& conversions = {})
{
    const Expected<QString> format = VC::outputFormat(s);
    return VC::arguments(s, format.value_or(QString()), conversions, s.fileOut).join(QLatin1Char(' '));
}

// Runs the event loop until the converter reaches one of its two final states. It returns false if
// that takes longer than ms, which is 60 s by default.
bool settled(VideoConverter& c, int ms = 60000)
{
    return QTest::qWaitFor([&] { return c.state() == AsyncModel::DONE || c.state() == AsyncModel::FAILED; }, ms);
}

// Asks ffprobe for one entry of the selected stream, such as "v:0" with "codec_name". The output
// has no section wrappers and no keys, so only the bare value is printed. -count_frames makes
// nb_read_frames an actual decoded count.
QString probe(const QString& file, const QString& stream, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                        stream, QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=") + entry, QStringLiteral("-of"),
                                        QStringLiteral("default=nw=1:nk=1"), file});
    // The result is not checked: on a timeout, whatever output has been read so far is returned.
    p.waitForFinished(60000);
    // A stream of a program is listed once more under its program: the first line is the stream.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), 0, 0);
}

// Returns the hex SHA-256 of a file's bytes. An unreadable file gives an empty array, which
// Evidence::unchanged never accepts.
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
    // The second input is a 2 s, 440 Hz sine wave at 48 kHz. -t 2 caps the output at 2 s, and the
    // codec options come last so they pick the encoders for the output.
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
    // Writes "#!/bin/sh" plus the script body into a temporary folder, makes it executable by its
    // owner, and puts that folder first on PATH. A program started by the name "ffmpeg" then runs
    // the script. The destructor puts the saved PATH back; the destructor body runs before m_dir
    // is destroyed, so PATH never points at a deleted folder.
    explicit FakeFfmpeg(const QByteArray& script)
        : m_path(qgetenv("PATH"))
    {
        QFile f(m_dir.filePath(QStringLiteral("ffmpeg")));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The folder is prepended rather than set alone, so the tools the scripts call (kill,
        // sleep, printf, echo) can still be found.
        qputenv("PATH", m_dir.path().toUtf8() + ':' + m_path);
    }
    ~FakeFfmpeg() { qputenv("PATH", m_path); }

private:
    QTemporaryDir m_dir;
    // The PATH in effect at construction, restored on destruction.
    QByteArray m_path;
};

} // namespace

TEST(VideoConverter, ArgumentLists)
{
    // Each case pairs a Settings value with the exact command line expected. Settings fields left
    // out take their defaults; for example, "h264 low" gets an audio codec of copy and the preset
    // veryfast.
    struct Case { const char* what; VC::Settings s; QString argv; };
    // Every list starts the same way: overwrite the output, log only errors, write progress lines
    // to stdout with "-progress -", suppress the stats line, then name the input.
    const QString head = QStringLiteral("-y -v error -progress - -nostats -i ");
    // Rewrap copies every stream (-map 0 -c copy). Transcode names the video and audio codecs
    // instead. Quality becomes -preset for libx264 (MID gives medium) or -speed for VP9 (MAX gives
    // 0), and a frame rate other than COPY becomes -r. The container gives the -f name: M4V writes
    // mp4, WMV writes asf, OGV writes ogg. COPY takes the format from the output name's extension,
    // so "clip.MP4" into "o.mp4" gives mp4.
    const Case cases[] = {
        {"rewrap to mp4", {QStringLiteral("a.mkv"), QStringLiteral("out.mp4"), VC::Method::Rewrap, VC::VCONTAINER::MP4},
         head + QStringLiteral("a.mkv -map 0 -c copy -f mp4 out.mp4")},
        {"h264 mid aac 25 mkv",
         {QStringLiteral("a.mkv"), QStringLiteral("out.mkv"), VC::Method::Transcode, VC::VCONTAINER::MKV, VC::VCODEC::H264, VC::ACODEC::AAC,
          VC::VAQUALITY::MID, VC::VFRAMERATE::TWENTYFIVE},
         head + QStringLiteral("a.mkv -c:v libx264 -c:a aac -preset medium -r 25 -f matroska out.mkv")},
        {"vp9 max opus webm",
         {QStringLiteral("a.mkv"), QStringLiteral("out.webm"), VC::Method::Transcode, VC::VCONTAINER::WEBM, VC::VCODEC::VP9,
          VC::ACODEC::OPUS, VC::VAQUALITY::MAX},
         head + QStringLiteral("a.mkv -c:v libvpx-vp9 -c:a libopus -speed 0 -f webm out.webm")},
        {"h264 low", {QStringLiteral("a.ts"), QStringLiteral("o.ts"), VC::Method::Transcode, VC::VCONTAINER::COPY, VC::VCODEC::H264},
         head + QStringLiteral("a.ts -c:v libx264 -c:a copy -preset veryfast -f mpegts o.ts")},
        {"video copy 12.5",
         {QStringLiteral("a.avi"), QStringLiteral("o.avi"), VC::Method::Transcode, VC::VCONTAINER::COPY, VC::VCODEC::COPY, VC::ACODEC::MP3,
          VC::VAQUALITY::MAX, VC::VFRAMERATE::TWELVEDOTFIVE},
         head + QStringLiteral("a.avi -c:v copy -c:a libmp3lame -r 12.5 -f avi o.avi")},
        {"m4v", {QStringLiteral("a.mp4"), QStringLiteral("o.m4v"), VC::Method::Rewrap, VC::VCONTAINER::M4V},
         head + QStringLiteral("a.mp4 -map 0 -c copy -f mp4 o.m4v")},
        {"wmv", {QStringLiteral("a.mp4"), QStringLiteral("o.wmv"), VC::Method::Rewrap, VC::VCONTAINER::WMV},
         head + QStringLiteral("a.mp4 -map 0 -c copy -f asf o.wmv")},
        {"ogv", {QStringLiteral("a.mp4"), QStringLiteral("o.ogv"), VC::Method::Rewrap, VC::VCONTAINER::OGV},
         head + QStringLiteral("a.mp4 -map 0 -c copy -f ogg o.ogv")},
        {"copy of clip.MP4", {QStringLiteral("clip.MP4"), QStringLiteral("o.mp4"), VC::Method::Rewrap, VC::VCONTAINER::COPY},
         head + QStringLiteral("clip.MP4 -map 0 -c copy -f mp4 o.mp4")},
        // A container outside the list, named by the output: written in it.
        {"copy of clip.flv", {QStringLiteral("clip.flv"), QStringLiteral("o.flv"), VC::Method::Rewrap, VC::VCONTAINER::COPY},
         head + QStringLiteral("clip.flv -map 0 -c copy -f flv o.flv")},
        // "Copy" into a name that names MKV writes MKV, whatever the input's container.
        {"copy named mkv", {QStringLiteral("a.mp4"), QStringLiteral("o.mkv"), VC::Method::Rewrap, VC::VCONTAINER::COPY},
         head + QStringLiteral("a.mp4 -map 0 -c copy -f matroska o.mkv")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(argv(c.s), c.argv) << c.what;
    // A subtitle conversion follows the copy, so it wins for its stream.
    EXPECT_EQ(argv({QStringLiteral("a.mp4"), QStringLiteral("o.mkv"), VC::Method::Rewrap, VC::VCONTAINER::MKV},
                   {QStringLiteral("-c:3"), QStringLiteral("ass")}),
              head + QStringLiteral("a.mp4 -map 0 -c copy -c:3 ass -f matroska o.mkv"));
}

TEST(VideoConverter, FrameRateChoicesGiveTheirRate)
{
    using R = VC::VFRAMERATE;
    // One row for each frame-rate choice with the text expected after -r; COPY maps to the word
    // "copy".
    const std::vector<std::pair<R, const char*>> cases = {
        {R::COPY, "copy"},       {R::TEN, "10"},          {R::TWELVE, "12"},
        {R::TWELVEDOTFIVE, "12.5"}, {R::FIFTEEN, "15"},    {R::TWENTYTHREEDOTNINETYEIGHT, "23.98"},
        {R::TWENTYFOUR, "24"},   {R::TWENTYFIVE, "25"},   {R::TWENTYNINEDOTNINETYSEVEN, "29.97"},
        {R::THIRTY, "30"},       {R::FIFTY, "50"},        {R::FIFTYNINEDOTNINETYFOUR, "59.94"},
        {R::SIXTY, "60"},
    };
    // The table must cover every key of the enum, so a choice added without a row fails here.
    ASSERT_EQ(cases.size(), size_t(QMetaEnum::fromType<R>().keyCount()));
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(VideoConverter::frameRateArg(rate), QString::fromLatin1(text)) << int(rate);
    // A value outside the choices keeps the input's rate.
    EXPECT_EQ(VideoConverter::frameRateArg(R(13)), QStringLiteral("copy"));
}

TEST(VideoConverter, TheContainerFollowsTheName)
{
    // When format is empty, outputFormat must refuse the case with a non-empty error text.
    struct Case { const char* what; VC::VCONTAINER container; QString input; QString output; QString format; };
    using C = VC::VCONTAINER;
    // The container choice and the output extension, compared without case, must agree. Aliases
    // count as agreeing: mp4 and m4v both give mp4, and ogv and ogg both give ogg. With COPY and
    // no output extension, the input's extension decides. If neither name has an extension, or the
    // extension is not one the converter knows, the case is refused.
    const Case cases[] = {
        {"copy, name mkv", C::COPY, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.mkv"), QStringLiteral("matroska")},
        {"copy, name MKV", C::COPY, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.MKV"), QStringLiteral("matroska")},
        {"copy, no extension", C::COPY, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x"), QStringLiteral("mp4")},
        {"copy, no extension, flv input", C::COPY, QStringLiteral("/m/a.flv"), QStringLiteral("/o/x"), QStringLiteral("flv")},
        {"copy, name flv", C::COPY, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.flv"), QStringLiteral("flv")},
        {"copy, name ogg", C::COPY, QStringLiteral("/m/a.ogv"), QStringLiteral("/o/x.ogg"), QStringLiteral("ogg")},
        {"mkv, no extension", C::MKV, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x"), QStringLiteral("matroska")},
        {"mkv, name mkv", C::MKV, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.mkv"), QStringLiteral("matroska")},
        {"m4v, name mp4", C::M4V, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.mp4"), QStringLiteral("mp4")},
        {"mp4, name m4v", C::MP4, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.m4v"), QStringLiteral("mp4")},
        {"ogv, name ogg", C::OGV, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.ogg"), QStringLiteral("ogg")},
        // Refused: the name and the choice disagree, or nothing tells the container.
        {"mkv, name mp4", C::MKV, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.mp4"), {}},
        {"mp4, name mov", C::MP4, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.mov"), {}},
        {"webm, name flv", C::WEBM, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.flv"), {}},
        {"copy, unknown extension", C::COPY, QStringLiteral("/m/a.mp4"), QStringLiteral("/o/x.qqq"), {}},
        {"copy, neither has one", C::COPY, QStringLiteral("/m/a"), QStringLiteral("/o/x"), {}},
    };
    for (const Case& c : cases) {
        // Only the paths and the container matter to outputFormat here, so every case passes
        // Rewrap as the method.
        const Expected<QString> format = VC::outputFormat({c.input, c.output, VC::Method::Rewrap, c.container});
        if (c.format.isEmpty()) {
            // gtest builds the streamed message only when the assertion fails, that is only when a
            // value exists, so value() is read only when it is there.
            ASSERT_FALSE(format.has_value()) << c.what << " gave " << format.value().toStdString();
            EXPECT_FALSE(format.error().isEmpty()) << c.what;
        } else {
            // In the same way, error() is read only when the assertion fails and an error exists.
            ASSERT_TRUE(format.has_value()) << c.what << ": " << format.error().toStdString();
            EXPECT_EQ(*format, c.format) << c.what;
        }
    }
}

TEST(VideoConverter, RewrapCarriesEveryStreamOrSaysWhichCannotGo)
{
    using S = VC::Stream;
    // The same layout that RewrapKeepsEveryStream asserts for its fixture: video, two audio
    // streams, then a mov_text subtitle at index 3.
    const QList<S> fourStreams{{0, QStringLiteral("video"), QStringLiteral("h264")},
                               {1, QStringLiteral("audio"), QStringLiteral("aac")},
                               {2, QStringLiteral("audio"), QStringLiteral("aac")},
                               {3, QStringLiteral("subtitle"), QStringLiteral("mov_text")}};
    // rewrapConversions returns the extra per-stream "-c:N codec" arguments that a subtitle needs
    // to become the target container's text format. When a stream cannot go into the container at
    // all, it returns an error naming each such stream.
    struct Case {
        const char* what;
        QString format;
        QList<S> streams;
        QStringList conversions;
        QStringList refused; // the streams the refusal must name; empty: not refused
    };
    // In the webm case, the refused h264 stream wins over the subtitle conversion, so only the
    // error is checked. In the bitmap case, both the PGS subtitle and the font attachment must be
    // named in the one error text. A container with no list (mpegts) or an empty codec name is
    // never refused; ffmpeg itself decides.
    const Case cases[] = {
        {"mkv: mov_text becomes the container's text", QStringLiteral("matroska"), fourStreams,
         {QStringLiteral("-c:3"), QStringLiteral("ass")}, {}},
        {"mp4: all copied", QStringLiteral("mp4"), fourStreams, {}, {}},
        {"mp4: subrip becomes mov_text", QStringLiteral("mp4"), {{0, QStringLiteral("video"), QStringLiteral("h264")},
                                                               {1, QStringLiteral("subtitle"), QStringLiteral("subrip")}},
         {QStringLiteral("-c:1"), QStringLiteral("mov_text")}, {}},
        {"webm: subrip becomes webvtt, h264 cannot go", QStringLiteral("webm"),
         {{0, QStringLiteral("video"), QStringLiteral("h264")}, {1, QStringLiteral("subtitle"), QStringLiteral("subrip")}},
         {}, {QStringLiteral("stream 0 (video, h264)")}},
        {"avi: no text subtitle", QStringLiteral("avi"), fourStreams, {}, {QStringLiteral("stream 3 (subtitle, mov_text)")}},
        {"mp4: no bitmap subtitle, no font", QStringLiteral("mp4"),
         {{0, QStringLiteral("video"), QStringLiteral("h264")}, {1, QStringLiteral("subtitle"), QStringLiteral("hdmv_pgs_subtitle")},
          {2, QStringLiteral("attachment"), QStringLiteral("ttf")}},
         {}, {QStringLiteral("stream 1 (subtitle, hdmv_pgs_subtitle)"), QStringLiteral("stream 2 (attachment, ttf)")}},
        {"mkv: a data stream cannot go", QStringLiteral("matroska"),
         {{0, QStringLiteral("video"), QStringLiteral("h264")}, {1, QStringLiteral("data"), QStringLiteral("bin_data")}},
         {}, {QStringLiteral("stream 1 (data, bin_data)")}},
        // No list for the container, or a codec unknown here: ffmpeg tries, and says why it cannot.
        {"ts: copied", QStringLiteral("mpegts"), fourStreams, {}, {}},
        {"unknown codec", QStringLiteral("matroska"), {{0, QStringLiteral("data"), QString()}}, {}, {}},
    };
    for (const Case& c : cases) {
        const Expected<QStringList> conversions = VC::rewrapConversions(c.format, c.streams, QStringLiteral("X"));
        if (c.refused.isEmpty()) {
            ASSERT_TRUE(conversions.has_value()) << c.what << ": " << conversions.error().toStdString();
            // When the call succeeds, the arguments must match exactly, including their order.
            EXPECT_EQ(*conversions, c.conversions) << c.what;
            continue;
        }
        ASSERT_FALSE(conversions.has_value()) << c.what;
        // Each refused stream must appear in the error as "stream N (type, codec)".
        for (const QString& stream : c.refused)
            EXPECT_TRUE(conversions.error().contains(stream)) << c.what << ": " << conversions.error().toStdString();
    }
}

TEST(VideoConverter, StreamListAndErrorLines)
{
    // A stream with no codec_name must parse with an empty codec. Text that is not JSON must give
    // an empty list.
    const QByteArray json = R"({"programs": [], "streams": [
        {"index": 0, "codec_name": "h264", "codec_type": "video"},
        {"index": 1, "codec_type": "data"}]})";
    EXPECT_EQ(VC::parseStreams(json),
              (QList<VC::Stream>{{0, QStringLiteral("video"), QStringLiteral("h264")}, {1, QStringLiteral("data"), QString()}}));
    EXPECT_TRUE(VC::parseStreams("not json").isEmpty());

    // Four kinds of stderr line are covered. The repeated line appears once in the result. The
    // "[mp4 @ …]" prefix becomes "mp4: ". The hidden .part path becomes the chosen output name.
    // Trailing blank lines are dropped.
    const QByteArray errors = "[mp4 @ 0x55d0c1a2b3c0] Could not find tag for codec vorbis in stream #1\n"
                              "[mp4 @ 0x55d0c1a2b3c0] Could not find tag for codec vorbis in stream #1\n"
                              "Could not write header for output file #0: Invalid argument\n"
                              "Error opening /o/.x.mp4.0123abcd.part\n\n";
    EXPECT_EQ(VC::errorLines(errors, QStringLiteral("/o/.x.mp4.0123abcd.part"), QStringLiteral("/o/x.mp4")),
              QStringLiteral("mp4: Could not find tag for codec vorbis in stream #1\n"
                             "Could not write header for output file #0: Invalid argument\n"
                             "Error opening /o/x.mp4"));
    // Empty stderr gives an empty string when the default paths are used.
    EXPECT_EQ(VC::errorLines(QByteArray()), QString());
}

TEST(VideoConverter, ProgressLines)
{
    struct Case { QString line; std::optional<int> frame; bool wellFormed; };
    // "frame=N" gives N, with spaces around the number trimmed. "N/A" counts as 0. Other keys and
    // empty lines are well-formed but give no frame. A second '=' makes the line malformed: it
    // gives no frame and clears wellFormed.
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
        // wellFormed is reset to true for each case, so a case that expects true cannot pass on a
        // stale false from an earlier one.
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
    VideoConverter converter(ctx.packetIndex());
    // The missing input and output are found inside convert() itself: failedReason is checked at
    // once, without waiting.
    converter.convert();
    EXPECT_EQ(converter.failedReason(), QStringLiteral("no input file"));
    converter.setUrl(input);
    converter.convert();
    EXPECT_EQ(converter.failedReason(), QStringLiteral("no output file"));
    converter.setFileOut(dir.filePath(QStringLiteral("out.mp4")));

    struct Case { const char* what; QByteArray script; QString reason; };
    // The scripts act out four ends: death by SIGSEGV, a silent non-zero exit, a non-zero exit
    // with stderr text, and exit status 0 with an error line. In the third case the stderr text
    // follows "FFmpeg failed: " after the same cleanup errorLines applies (the "@ address" part is
    // dropped). In the last case the run counts as failed even though the exit status is 0.
    const Case cases[] = {
        {"crash", "kill -SEGV $$\n", QStringLiteral("FFmpeg crashed")},
        {"non-zero exit", "exit 3\n", QStringLiteral("FFmpeg failed")},
        {"its own reason", "echo '[matroska @ 0x5600aa] Write error' >&2\necho 'Conversion failed!' >&2\nexit 1\n",
         QStringLiteral("FFmpeg failed: matroska: Write error\nConversion failed!")},
        // ffmpeg reports a failed end of file and still exits with 0: the file is cut short.
        {"write error at the end", "echo 'Error writing trailer of x.mp4: No space left on device' >&2\nexit 0\n",
         QStringLiteral("FFmpeg failed: Error writing trailer of x.mp4: No space left on device")},
    };
    // The same converter is reused across runs, so convert() must start over after an earlier
    // FAILED.
    for (const Case& c : cases) {
        FakeFfmpeg fake(c.script);
        converter.convert();
        ASSERT_TRUE(settled(converter)) << c.what;
        EXPECT_EQ(converter.state(), AsyncModel::FAILED) << c.what;
        EXPECT_EQ(converter.failedReason(), c.reason) << c.what;
    }
    {
        const QByteArray path = qgetenv("PATH");
        // PATH points at a folder that does not exist, so no ffmpeg can be found. PATH is restored
        // as soon as convert() returns; the failure seen after waiting must therefore come from
        // the start attempted inside convert().
        qputenv("PATH", QDir(dir.path()).filePath(QStringLiteral("nothing-here")).toUtf8());
        converter.convert();
        qputenv("PATH", path);
        ASSERT_TRUE(settled(converter));
        EXPECT_EQ(converter.failedReason(), QStringLiteral("FFmpeg failed to start"));
    }
    {
        // A malformed progress line is reported and changes nothing.
        FakeFfmpeg fake("echo frame=7\necho frame=1=2\necho frame=N/A\necho progress=end\nexit 0\n");
        // Collects the log so the warning for the malformed line can be found.
        LogCapture log;
        converter.convert();
        ASSERT_TRUE(settled(converter));
        EXPECT_EQ(converter.state(), AsyncModel::DONE);
        // frame=7 sets progress to 7, frame=1=2 is ignored, and frame=N/A sets it to 0, so the
        // final value is 0.
        EXPECT_EQ(converter.progress(), 0);
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("illformed ffmpeg output")));
    }
    {
        // A second conversion kills the first before it starts; a cancel ends it "canceled".
        FakeFfmpeg fake("sleep 30\n");
        // The script sleeps 30 s. The second convert() must replace the running one and stay
        // PROCESSING. cancel() must make the state FAILED at once.
        converter.convert();
        EXPECT_EQ(converter.state(), AsyncModel::PROCESSING);
        QElapsedTimer timer;
        timer.start();
        converter.convert();
        EXPECT_EQ(converter.state(), AsyncModel::PROCESSING);
        converter.cancel();
        EXPECT_EQ(converter.state(), AsyncModel::FAILED);
        EXPECT_EQ(converter.failedReason(), QStringLiteral("canceled"));
        // Under 10 s shows that neither the restart nor the cancel waited for the 30-second
        // script.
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
    // The converter works on a copy, so the fixture itself is never at risk.
    const QString input = dir.filePath(QStringLiteral("evidence.mkv"));
    ASSERT_TRUE(QFile::copy(source, input));
    // "sub" must exist for "sub/../evidence.mkv" to resolve on the file system.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    ASSERT_TRUE(QFile::link(input, dir.filePath(QStringLiteral("link.mkv"))));
    // A hard link has its own path and is not a symbolic link, so only the file's identity, not
    // its path, shows it is the input.
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard.mkv"))).constData()), 0);
    const QByteArray digest = sha256(input);
    const QDateTime mtime = QFileInfo(input).lastModified();

    VideoConverter converter(ctx.packetIndex());
    converter.setUrl(input);
    // Five spellings of the same file: the path itself, "/./", "sub/..", a symbolic link and a
    // hard link. Each must be refused inside convert(), since the state is checked without
    // waiting.
    for (const QString& out : {input, dir.path() + QStringLiteral("/./evidence.mkv"),
                               dir.path() + QStringLiteral("/sub/../evidence.mkv"), dir.filePath(QStringLiteral("link.mkv")),
                               dir.filePath(QStringLiteral("hard.mkv"))}) {
        converter.setFileOut(out);
        converter.convert();
        EXPECT_EQ(converter.state(), AsyncModel::FAILED) << out.toStdString();
        EXPECT_FALSE(converter.failedReason().isEmpty());
    }
    // The pause gives any process started by mistake time to touch the file before its digest and
    // time are compared.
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
    // The input field of Settings is left empty because setUrl gives the input. fileOut is a bare
    // name joined to the temporary folder. The rewrap cases check that each container keeps the
    // input's codecs. The transcode cases check the chosen codec, with copy keeping the other
    // stream. H264 into ogv must be refused by ffmpeg.
    const Case cases[] = {
        {"mkv", h264, {{}, QStringLiteral("r.mkv"), VC::Method::Rewrap, C::MKV}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"avi", h264, {{}, QStringLiteral("r.avi"), VC::Method::Rewrap, C::AVI}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"ts", h264, {{}, QStringLiteral("r.ts"), VC::Method::Rewrap, C::TS}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"mp4", h264, {{}, QStringLiteral("r.mp4"), VC::Method::Rewrap, C::MP4}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"m4v", h264, {{}, QStringLiteral("r.m4v"), VC::Method::Rewrap, C::M4V}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"mov", h264, {{}, QStringLiteral("r.mov"), VC::Method::Rewrap, C::MOV}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"wmv", h264, {{}, QStringLiteral("r.wmv"), VC::Method::Rewrap, C::WMV}, QStringLiteral("h264"), QStringLiteral("aac")},
        {"webm", vp9, {{}, QStringLiteral("r.webm"), VC::Method::Rewrap, C::WEBM}, QStringLiteral("vp9"), QStringLiteral("opus")},
        {"ogv", theora, {{}, QStringLiteral("r.ogv"), VC::Method::Rewrap, C::OGV}, QStringLiteral("theora"), QStringLiteral("vorbis")},
        {"h264", vp9, {{}, QStringLiteral("t1.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::H264}, QStringLiteral("h264"), QStringLiteral("opus")},
        {"vp9", h264, {{}, QStringLiteral("t2.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::VP9}, QStringLiteral("vp9"), QStringLiteral("aac")},
        {"vp9 webm", h264, {{}, QStringLiteral("t3.webm"), VC::Method::Transcode, C::WEBM, VC::VCODEC::VP9, VC::ACODEC::OPUS}, QStringLiteral("vp9"), QStringLiteral("opus")},
        {"aac", vp9, {{}, QStringLiteral("a1.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::COPY, VC::ACODEC::AAC}, QStringLiteral("vp9"), QStringLiteral("aac")},
        {"mp3", h264, {{}, QStringLiteral("a2.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::COPY, VC::ACODEC::MP3}, QStringLiteral("h264"), QStringLiteral("mp3")},
        {"opus", h264, {{}, QStringLiteral("a3.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::COPY, VC::ACODEC::OPUS}, QStringLiteral("h264"), QStringLiteral("opus")},
        {"ac3", h264, {{}, QStringLiteral("a4.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::COPY, VC::ACODEC::AC3}, QStringLiteral("h264"), QStringLiteral("ac3")},
        {"vorbis", h264, {{}, QStringLiteral("a5.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::COPY, VC::ACODEC::VORBIS}, QStringLiteral("h264"), QStringLiteral("vorbis")},
        {"flac", h264, {{}, QStringLiteral("a6.mkv"), VC::Method::Transcode, C::MKV, VC::VCODEC::COPY, VC::ACODEC::FLAC}, QStringLiteral("h264"), QStringLiteral("flac")},
        {"h264 into ogv", h264, {{}, QStringLiteral("bad.ogv"), VC::Method::Transcode, C::OGV, VC::VCODEC::H264, VC::ACODEC::VORBIS}, {}, {}},
    };
    for (const Case& c : cases) {
        // A new converter for each case, so no state from an earlier case carries over.
        VideoConverter converter(ctx.packetIndex());
        converter.setUrl(c.input);
        converter.setFileOut(dir.filePath(c.s.fileOut));
        converter.method()->setValue(int(c.s.method));
        converter.setVideo_container(c.s.container);
        converter.setVideo(c.s.video);
        converter.setAudio(c.s.audio);
        converter.convert();
        // Real encoding can be slow, so the wait here is 120 s.
        ASSERT_TRUE(settled(converter, 120000)) << c.what;
        if (c.videoCodec.isEmpty()) {
            EXPECT_EQ(converter.state(), AsyncModel::FAILED) << c.what;
            // ffmpeg's own reason follows, and nothing stands under the chosen name.
            EXPECT_TRUE(converter.failedReason().startsWith(QStringLiteral("FFmpeg failed: "))) << c.what;
            // "FFmpeg failed: " is 15 characters, so more than 20 means at least six characters of
            // ffmpeg's own text follow.
            EXPECT_GT(converter.failedReason().size(), 20) << c.what;
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(c.s.fileOut))) << c.what;
            // QDir::Hidden is needed because the temporary .part file has a name starting with a
            // dot.
            EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
            continue;
        }
        ASSERT_EQ(converter.state(), AsyncModel::DONE) << c.what << " " << converter.failedReason().toStdString();
        const QString out = dir.filePath(c.s.fileOut);
        EXPECT_EQ(probe(out, QStringLiteral("v:0"), QStringLiteral("codec_name")), c.videoCodec) << c.what;
        EXPECT_EQ(probe(out, QStringLiteral("a:0"), QStringLiteral("codec_name")), c.audioCodec) << c.what;
        if (c.s.method == VC::Method::Rewrap) {
            // A rewrap must keep all 50 frames of the clip.
            EXPECT_EQ(probe(out, QStringLiteral("v:0"), QStringLiteral("nb_read_frames")), QStringLiteral("50")) << c.what;
        }
    }
}

TEST(VideoConverter, ProgressCountsTheOpenTracksFrames)
{
    const QString input = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(input.isEmpty());
    QTemporaryDir dir;
    MainCtx ctx;
    ctx.openVideo(input);
    // Opening the file fills the shared packet index. The converter reads its frame count, so the
    // index must reach 100 frames before convert().
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.packetIndex()->framesCount() == 100; }, 20000));
    VideoConverter converter(ctx.packetIndex());
    converter.setUrl(input);
    converter.setFileOut(dir.filePath(QStringLiteral("out.mkv")));
    converter.setVideo_container(VC::VCONTAINER::MKV);
    converter.method()->setValue(int(VC::Method::Transcode));
    converter.setVideo(VC::VCODEC::H264);
    converter.convert();
    // progressMax is set from the index as soon as convert() returns, before any progress line
    // arrives.
    EXPECT_EQ(converter.progressMax(), 100);
    ASSERT_TRUE(settled(converter));
    EXPECT_EQ(converter.state(), AsyncModel::DONE);
    EXPECT_EQ(converter.progress(), 100);
    // Closes the video opened above so the context ends with no file open.
    ctx.close();
}

namespace {

// The streams of a file as "type codec" texts, in file order.
QStringList streamsOf(const QString& file)
{
    // In compact output with no section name and no keys, each stream is one
    // "codec_name|codec_type" line; it is turned into "type codec". A line that does not split
    // into exactly two fields is dropped.
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=codec_type,codec_name"), QStringLiteral("-of"),
                                        QStringLiteral("compact=p=0:nk=1"), file});
    p.waitForFinished(60000);
    QStringList streams;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(QLatin1Char('|'));
        if (fields.size() == 2)
            streams << fields.at(1) + QLatin1Char(' ') + fields.at(0);
    }
    return streams;
}

// Returns ffprobe's format_name, which lists every alias, such as "matroska,webm".
QString formatOf(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("format=format_name"), QStringLiteral("-of"),
                                        QStringLiteral("default=nw=1:nk=1"), file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Size and MD5 of every packet of the selected streams, copied as they are (no timestamps:
// each container has its own time base).
QStringList packetHashes(const QString& file, const QString& streams)
{
    // Copies the selected streams into framemd5 output, whose lines hold stream, dts, pts,
    // duration, size and hash. Only fields 0, 4 and 5 are kept. Header lines start with '#' and
    // are skipped.
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                       QStringLiteral("-i"), file, QStringLiteral("-map"), streams, QStringLiteral("-c"),
                                       QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("framemd5"),
                                       QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList hashes;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() >= 6)
            hashes << fields.at(0).trimmed() + QLatin1Char(' ') + fields.at(4).trimmed() + QLatin1Char(' ') + fields.at(5).trimmed();
    }
    return hashes;
}

// The visible and hidden files of a folder.
QStringList filesIn(const QString& folder)
{
    // Folders and hidden entries are listed as well, so a leftover folder or dot-named part file
    // shows up. Sorting by name lets the list be compared with a sorted list.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The media file as it stands: what no conversion may change.
struct Evidence
{
    // Records the digest and modification time once, when the test starts.
    explicit Evidence(const QString& path)
        : path(path)
        , digest(sha256(path))
        , mtime(QFileInfo(path).lastModified())
    {
    }
    // An empty digest means the file could not be read at the start, which never counts as
    // unchanged.
    bool unchanged() const { return !digest.isEmpty() && sha256(path) == digest && QFileInfo(path).lastModified() == mtime; }
    QString path;
    QByteArray digest;
    QDateTime mtime;
};

// Sets only the input, output, method and container; the codecs keep the converter's defaults.
void configure(VideoConverter& converter, const QString& input, const QString& output, VC::Method method, VC::VCONTAINER container)
{
    converter.setUrl(input);
    converter.setFileOut(output);
    converter.method()->setValue(int(method));
    converter.setVideo_container(container);
}

bool processGone(qint64 pid, int ms = 20000)
{
    // A zombie keeps its /proc entry: gone means ended and reaped.
    return QTest::qWaitFor([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, ms);
}

// Polls the file in which a script writes its own process id. A script that ends with "exec sleep"
// keeps that id, so it names the process the converter started. Returns 0 if no id appears within
// ms.
qint64 readPid(const QString& file, int ms = 20000)
{
    qint64 pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                pid = f.readAll().trimmed().toLongLong();
            return pid > 0;
        },
        ms);
    return pid;
}

} // namespace

TEST(VideoConverter, RewrapKeepsEveryStream)
{
    const QString input = fixtures::path(fixtures::Media::VideoTwoAudioSubtitle);
    ASSERT_FALSE(input.isEmpty());
    const Evidence evidence(input);
    // The fixture must have exactly this layout for the per-case stream lists to mean anything.
    const QStringList source = streamsOf(input);
    ASSERT_EQ(source, (QStringList{"video h264", "audio aac", "audio aac", "subtitle mov_text"}));
    // Hashes of the input's 50 video packets and of its audio packets; a rewrap must reproduce
    // each packet's size and MD5.
    const QStringList videoPackets = packetHashes(input, QStringLiteral("0:v"));
    ASSERT_EQ(videoPackets.size(), 50);
    const QStringList audioPackets = packetHashes(input, QStringLiteral("0:a"));
    ASSERT_FALSE(audioPackets.isEmpty());
    QTemporaryDir dir;
    MainCtx ctx;

    struct Case { const char* what; VC::VCONTAINER container; QString name; QString format; QStringList streams; };
    // Matroska turns mov_text into ass, as rewrapConversions plans. MP4 and MOV keep mov_text.
    // COPY with no extension falls back to the input's container.
    const Case cases[] = {
        {"mkv", VC::VCONTAINER::MKV, QStringLiteral("out.mkv"), QStringLiteral("matroska,webm"),
         {"video h264", "audio aac", "audio aac", "subtitle ass"}},
        // "Copy" writes the container the name names, not the input's.
        {"copy named mkv", VC::VCONTAINER::COPY, QStringLiteral("copy.mkv"), QStringLiteral("matroska,webm"),
         {"video h264", "audio aac", "audio aac", "subtitle ass"}},
        {"copy without extension", VC::VCONTAINER::COPY, QStringLiteral("plain"), QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"),
         {"video h264", "audio aac", "audio aac", "subtitle mov_text"}},
        {"mov", VC::VCONTAINER::MOV, QStringLiteral("out.mov"), QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"),
         {"video h264", "audio aac", "audio aac", "subtitle mov_text"}},
    };
    QStringList written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoConverter converter(ctx.packetIndex());
        configure(converter, input, dir.filePath(c.name), VC::Method::Rewrap, c.container);
        converter.convert();
        ASSERT_TRUE(settled(converter, 120000));
        ASSERT_EQ(converter.state(), AsyncModel::DONE) << converter.failedReason().toStdString();
        const QString out = dir.filePath(c.name);
        EXPECT_EQ(formatOf(out), c.format);
        EXPECT_EQ(streamsOf(out), c.streams);
        EXPECT_EQ(packetHashes(out, QStringLiteral("0:v")), videoPackets);
        EXPECT_EQ(packetHashes(out, QStringLiteral("0:a")), audioPackets);
        // Outputs accumulate in the shared folder, so the expected list grows by one name for each
        // case and is sorted to match filesIn's order.
        written << c.name;
        written.sort();
        EXPECT_EQ(filesIn(dir.path()), written); // no temporary file left beside
    }

    // A container that cannot hold the subtitle: refused before anything is written, naming it.
    VideoConverter converter(ctx.packetIndex());
    // AVI cannot hold the mov_text subtitle, so the refusal must name stream 3.
    configure(converter, input, dir.filePath(QStringLiteral("out.avi")), VC::Method::Rewrap, VC::VCONTAINER::AVI);
    converter.convert();
    ASSERT_TRUE(settled(converter));
    EXPECT_EQ(converter.state(), AsyncModel::FAILED);
    EXPECT_TRUE(converter.failedReason().contains(QStringLiteral("stream 3 (subtitle, mov_text)")))
        << converter.failedReason().toStdString();
    // The refused run must not change the folder.
    EXPECT_EQ(filesIn(dir.path()), written);
    EXPECT_TRUE(evidence.unchanged());
}

TEST(VideoConverter, AFailedOrCancelledRunLeavesNothingUnderTheChosenName)
{
    const QString input = fixtures::path(fixtures::Media::VideoTwoAudioSubtitle);
    ASSERT_FALSE(input.isEmpty());
    const Evidence evidence(input);
    QTemporaryDir dir;
    MainCtx ctx;
    {
        // An empty regular file, used below as if it were a folder.
        QFile file(dir.filePath(QStringLiteral("file.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder that has the name of the output file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.mkv")));
    // The folder's contents before any run; every failure must leave it exactly like this.
    const QStringList before = filesIn(dir.path());

    struct Case { const char* what; QString output; QString reason; };
    const Case cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("missing/out.mkv")),
         QStringLiteral("The folder %1 does not exist").arg(dir.filePath(QStringLiteral("missing")))},
        {"a file for a folder", dir.filePath(QStringLiteral("file.txt/out.mkv")),
         QStringLiteral("%1 is not a folder").arg(dir.filePath(QStringLiteral("file.txt")))},
        {"a folder for the file", dir.filePath(QStringLiteral("taken.mkv")),
         QStringLiteral("%1 is a folder").arg(dir.filePath(QStringLiteral("taken.mkv")))},
        // The system refuses any new file in /proc.
        {"unwritable folder", QStringLiteral("/proc/holvik-convert.mkv"), QStringLiteral("Cannot write in the folder /proc: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoConverter converter(ctx.packetIndex());
        configure(converter, input, c.output, VC::Method::Rewrap, VC::VCONTAINER::MKV);
        converter.convert();
        ASSERT_TRUE(settled(converter));
        EXPECT_EQ(converter.state(), AsyncModel::FAILED);
        EXPECT_TRUE(converter.failedReason().startsWith(c.reason)) << converter.failedReason().toStdString();
        EXPECT_GT(converter.failedReason().size(), c.reason.size() - 1);
        // isFile is false both when nothing exists and when the path is the folder "taken.mkv".
        EXPECT_FALSE(QFileInfo(c.output).isFile());
        EXPECT_EQ(filesIn(dir.path()), before);
    }

    // Cancelled while ffmpeg writes: FAILED at once; its partial file goes once it has ended.
    QTemporaryDir work;
    // The script walks to its last argument, which the argument lists show is the output path it
    // was given. It writes "partial" there, records its process id, and then sleeps as that same
    // process.
    FakeFfmpeg fake("for last; do :; done\n"
                    "printf 'partial' > \"$last\"\n"
                    "echo $$ > \"" + QFile::encodeName(work.filePath(QStringLiteral("pid"))) + "\"\n"
                    "exec sleep 60\n");
    VideoConverter converter(ctx.packetIndex());
    const QString output = dir.filePath(QStringLiteral("cancelled.mkv"));
    configure(converter, input, output, VC::Method::Transcode, VC::VCONTAINER::MKV);
    converter.convert();
    // Waiting for the id shows the script has started and has already written its partial file.
    const qint64 pid = readPid(work.filePath(QStringLiteral("pid")));
    ASSERT_GT(pid, 0);
    converter.cancel();
    EXPECT_EQ(converter.state(), AsyncModel::FAILED);
    EXPECT_EQ(converter.failedReason(), QStringLiteral("canceled"));
    // The process must end and be reaped; only then does the folder have to return to its earlier
    // state.
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(QTest::qWaitFor([&] { return filesIn(dir.path()) == before; }, 20000)) << filesIn(dir.path()).join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(evidence.unchanged());
}

// Runs in a child process only (the parent test starts it): the file-size limit applies to the
// whole process and to the ffmpeg it starts.
TEST(VideoConverterFileSizeLimit, Child)
{
    // Without the variable set by the parent test, this test skips, so a normal run never applies
    // the limit.
    const QByteArray output = qgetenv("HOLVIK_CONVERT_FSIZE_OUTPUT");
    if (output.isEmpty())
        GTEST_SKIP() << "started by VideoConverterFileSizeLimit.EndsFailedFileTooLarge";
    const QString input = fixtures::path(fixtures::Media::VideoTwoAudioSubtitle);
    ASSERT_FALSE(input.isEmpty());
    if (qgetenv("HOLVIK_CONVERT_FSIZE_IGNORE") == "1")
        std::signal(SIGXFSZ, SIG_IGN); // inherited by ffmpeg: its write fails with EFBIG
    // The 8192-byte limit holds for each file this process or its children write; the fixture's
    // rewrap output goes past it.
    const rlimit limit{8192, 8192};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    MainCtx ctx;
    VideoConverter converter(ctx.packetIndex());
    configure(converter, input, QString::fromLocal8Bit(output), VC::Method::Rewrap, VC::VCONTAINER::MKV);
    converter.convert();
    ASSERT_TRUE(settled(converter));
    // The parent reads the state and reason from this output.
    std::printf("state: %d\nreason: %s\n", int(converter.state()), qPrintable(converter.failedReason()));
}

TEST(VideoConverterFileSizeLimit, EndsFailedFileTooLarge)
{
    const QString input = fixtures::path(fixtures::Media::VideoTwoAudioSubtitle);
    ASSERT_FALSE(input.isEmpty());
    const Evidence evidence(input);
    // The child runs once with SIGXFSZ left at its default action and once with it ignored. Both
    // runs must end FAILED with "File too large" in the reason and an empty folder.
    for (const char* ignore : {"0", "1"}) {
        SCOPED_TRACE(ignore);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("big.mkv"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOLVIK_CONVERT_FSIZE_OUTPUT"), output);
        env.insert(QStringLiteral("HOLVIK_CONVERT_FSIZE_IGNORE"), QString::fromLatin1(ignore));
        child.setProcessEnvironment(env);
        // Merged channels put gtest's report and the printed state and reason into one log.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same test binary again, limited to the child test.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=VideoConverterFileSizeLimit.Child"});
        ASSERT_TRUE(child.waitForFinished(180000));
        const QByteArray log = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
        EXPECT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();
        EXPECT_TRUE(log.contains("state: " + QByteArray::number(int(AsyncModel::FAILED)) + "\n")) << log.toStdString();
        EXPECT_TRUE(log.contains("reason: FFmpeg failed: ")) << log.toStdString();
        EXPECT_TRUE(log.contains("File too large")) << log.toStdString();
        EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    }
    EXPECT_TRUE(evidence.unchanged());
}

TEST(VideoConverter, StoppingFfmpegNeverWaitsForIt)
{
    const QString input = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(input.isEmpty());
    QTemporaryDir dir;
    QTemporaryDir work;
    MainCtx ctx;
    // An ffmpeg that ignores the request to stop: only the reaper's kill ends it.
    const QString pidFile = work.filePath(QStringLiteral("pid"));
    // The script ignores SIGTERM, and that setting stays across exec into sleep, so a request to
    // stop has no effect.
    FakeFfmpeg fake("trap '' TERM\necho $$ > \"" + QFile::encodeName(pidFile) + "\"\nexec sleep 60\n");
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        // Removes the previous round's id so readPid cannot return an old process.
        QFile::remove(pidFile);
        auto converter = std::make_unique<VideoConverter>(ctx.packetIndex());
        configure(*converter, input, dir.filePath(QStringLiteral("out.mkv")), VC::Method::Transcode, VC::VCONTAINER::MKV);
        converter->convert();
        const qint64 pid = readPid(pidFile);
        ASSERT_GT(pid, 0);
        if (destroy) {
            // Destroying the converter must not wait for ffmpeg either.
            converter.reset();
        } else {
            converter->cancel();
            EXPECT_EQ(converter->state(), AsyncModel::FAILED);
        }
        // Returned while ffmpeg still runs: nothing waited for it.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        // The reaper must have taken over the process still running. Its pending count, and the
        // process itself, must then go away within 20 s.
        EXPECT_GE(ChildProcessReaper::instance().pending(), 1);
        EXPECT_TRUE(processGone(pid));
        EXPECT_TRUE(QTest::qWaitFor([] { return ChildProcessReaper::instance().pending() == 0; }, 20000));
        // The output written before the stop must also be removed once the process has ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return filesIn(dir.path()).isEmpty(); }, 20000));
    }
}
