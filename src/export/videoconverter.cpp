/*
 * Converts the examined media file into a new file by running ffmpeg as a child process. Transcode
 * re-encodes with the chosen codecs, quality and frame rate. Rewrap first runs ffprobe to list the
 * streams, then copies them all into the new container, converting only text subtitles the
 * container cannot hold as they are. convert checks the settings, derives the ffmpeg format,
 * reserves a hidden temporary file beside the output and starts the child; the child's signals
 * then drive onProbeFinished, onReadyRead and onFinished, and only a clean exit renames the
 * temporary file onto the output. VideoConverterPrivate holds the one running child and the
 * temporary name, and stopRun hands both to ChildProcessReaper.
 */
#include "export/videoconverter.h"

#include "base/childprocessreaper.h"
#include "base/samefile.h"
#include "filters/filterparameterenum.h"
#include "player/packetindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gsl/pointers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
// Info is the default level, so the qCDebug traces of runs appear only when debug output of this
// category is enabled.
Q_LOGGING_CATEGORY(lcConvert, "holvik.export.convert", QtInfoMsg)

// ffmpeg's standard error is kept up to this many bytes (its end), for the failure reason.
constexpr qsizetype kErrorTail = 16 * 1024;

// Text of an errno value from strerror, decoded with the local 8-bit encoding.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates a new empty file beside the target under a name no other file has, in the mode a
// file saved in place gets (the user's mask applies). Checks the folder on the way, so the
// refusal says why nothing can be written there.
Expected<QString> reserveTemporary(const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    struct stat st{};
    // The folder is checked with stat first, so ENOENT and ENOTDIR get their own messages; any
    // other error passes its system text.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno == ENOENT)
            return failure(VideoConverter::tr("The folder %1 does not exist").arg(shownFolder));
        if (errno == ENOTDIR)
            return failure(VideoConverter::tr("%1 is not a folder").arg(shownFolder));
        return failure(VideoConverter::tr("Cannot use the folder %1: %2").arg(shownFolder, systemReason(errno)));
    }
    // stat follows links, so a link to a folder is accepted; any other kind of file in the
    // folder's place is refused.
    if (!S_ISDIR(st.st_mode))
        return failure(VideoConverter::tr("%1 is not a folder").arg(shownFolder));
    // The output name must not be an existing folder: the final rename of a file onto it would
    // fail.
    if (info.isDir())
        return failure(VideoConverter::tr("%1 is a folder").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    // Up to 100 random names. For example, clip.mp4 gives ".clip.mp4.<8 hex digits>.part": a
    // hidden file in the same folder, so the final rename never crosses file systems.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString path = QDir(folder).filePath(name);
        // O_EXCL fails when the name exists, so two runs never share a temporary. The umask
        // reduces mode 0666 as for any new file. The descriptor is closed at once because ffmpeg
        // opens the path itself.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than a name collision ends the attempts at once.
        if (errno != EEXIST)
            return failure(VideoConverter::tr("Cannot write in the folder %1: %2").arg(shownFolder, systemReason(errno)));
    }
    // All 100 attempts collided: reported with the text of EEXIST.
    return failure(VideoConverter::tr("Cannot write in the folder %1: %2").arg(shownFolder, systemReason(EEXIST)));
}

// Null for an empty name; otherwise libavformat's output format with that short name, or null when
// it knows none.
const AVOutputFormat* muxer(const QString& format)
{
    return format.isEmpty() ? nullptr : av_guess_format(format.toUtf8().constData(), nullptr, nullptr);
}

// True only for subtitle codecs whose descriptor carries the text-subtitle flag; an unknown id
// gives false.
bool isTextSubtitle(AVCodecID id)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    return descriptor && descriptor->type == AVMEDIA_TYPE_SUBTITLE && (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
}

// The text subtitle encoder whose output `format` holds: the container's own default first.
QString textSubtitleEncoder(const AVOutputFormat* format)
{
    // The candidates are tried in order. An id is used only when it is set, is a text subtitle and
    // the muxer answers 1 (supported); 0 (refused) and negative (unknown) both skip it.
    for (AVCodecID id : {format->subtitle_codec, AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_SUBRIP, AV_CODEC_ID_WEBVTT}) {
        if (id == AV_CODEC_ID_NONE || !isTextSubtitle(id) || avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) != 1)
            continue;
        // The codec's own name where an encoder has it ("ass", not the older alias "ssa").
        if (avcodec_find_encoder_by_name(avcodec_get_name(id)))
            return QString::fromLatin1(avcodec_get_name(id));
        // Otherwise the name of the first encoder registered for that id.
        if (const AVCodec* encoder = avcodec_find_encoder(id))
            return QString::fromLatin1(encoder->name);
    }
    // Empty when no candidate fits; rewrapConversions then refuses the stream.
    return {};
}

// ffmpeg reports a failed write of the file's end (disk full, file-size limit) and still exits
// with 0: its own messages are the only sign that the file is cut short.
bool endedWithWriteError(const QByteArray& standardError)
{
    // Lines are trimmed before matching, so a line such as "Error writing trailer of out.mp4: No
    // space left on device" returns true.
    for (const QByteArray& line : standardError.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.startsWith("Error writing trailer") || text.startsWith("Error closing file"))
            return true;
    }
    return false;
}

// The container as the user knows it: the chosen entry, else the output's extension.
QString containerName(const VideoConverter::Settings& s, const QString& format)
{
    // For example, container MKV gives its enum key "MKV"; COPY with clip.mov gives "MOV"; COPY
    // with no extension gives the ffmpeg format name itself.
    if (s.container != VideoConverter::VCONTAINER::COPY)
        return QString::fromLatin1(QMetaEnum::fromType<VideoConverter::VCONTAINER>().valueToKey(int(s.container)));
    const QString suffix = QFileInfo(s.fileOut).suffix();
    return suffix.isEmpty() ? format : suffix.toUpper();
}
} // namespace

// The converter's state: the choices set through its properties, and the one run in progress.
class VideoConverterPrivate
{
public:
    // method offers Rewrap and Transcode, with Rewrap as its starting value.
    VideoConverterPrivate(gsl::not_null<VideoConverter*> owner, gsl::not_null<const PacketIndex*> index)
        : q(owner)
        , packetIndex(index)
        , method(VideoConverter::tr("Method"), int(VideoConverter::Method::Rewrap),
                 {{int(VideoConverter::Method::Rewrap), VideoConverter::tr("Rewrap")},
                  {int(VideoConverter::Method::Transcode), VideoConverter::tr("Transcode")}})
    {
    }

    gsl::not_null<VideoConverter*> q;
    gsl::not_null<const PacketIndex*> packetIndex;
    // The child of the current run (ffprobe, then ffmpeg); null when none runs.
    std::unique_ptr<QProcess> process;
    bool probing = false; // the child is ffprobe
    // What the current run writes: the ffmpeg format, the temporary file beside fileOut (empty
    // when none is held) and the settings it was started with.
    QString format;
    QString temporary;
    // A snapshot taken by convert: property changes made during a run do not reach it.
    VideoConverter::Settings run;
    QByteArray errors; // the end of the child's standard error
    // ffprobe's JSON, gathered as it arrives and parsed only after ffprobe has ended.
    QByteArray probeOutput;
    // The user's choices; they are read when convert starts a run.
    QString url;
    QString fileOut;
    VideoConverter::VCONTAINER container = VideoConverter::VCONTAINER::COPY;
    VideoConverter::VCODEC video = VideoConverter::VCODEC::COPY;
    VideoConverter::ACODEC audio = VideoConverter::ACODEC::COPY;
    VideoConverter::VAQUALITY quality = VideoConverter::VAQUALITY::LOW;
    VideoConverter::VFRAMERATE framerate = VideoConverter::VFRAMERATE::COPY;
    FilterParameterEnum method;
};

VideoConverter::VideoConverter(const PacketIndex* packetIndex, QObject* parent)
    : AsyncModel(parent)
    , d(std::make_unique<VideoConverterPrivate>(this, gsl::not_null<const PacketIndex*>(packetIndex)))
{
    // The converter reports frame progress from its creation.
    setHasProgress(true);
}

VideoConverter::~VideoConverter()
{
    // A running ffmpeg is asked to stop; the reaper ends it and removes its file.
    stopRun();
}

QString VideoConverter::url() const { return d->url; }
QString VideoConverter::fileOut() const { return d->fileOut; }
VideoConverter::VCODEC VideoConverter::video() const { return d->video; }
VideoConverter::ACODEC VideoConverter::audio() const { return d->audio; }
VideoConverter::VCONTAINER VideoConverter::video_container() const { return d->container; }
VideoConverter::VAQUALITY VideoConverter::quality() const { return d->quality; }
VideoConverter::VFRAMERATE VideoConverter::framerate() const { return d->framerate; }
// Returns the member itself, so the caller reads and changes the choice in place; it lives as long
// as the converter.
FilterParameterEnum* VideoConverter::method() const { return &d->method; }

// Each setter stores the value and emits its signal only when the value really changes.
void VideoConverter::setUrl(const QString& url)
{
    if (url == d->url)
        return;
    d->url = url;
    emit urlChanged(url);
}

void VideoConverter::setFileOut(const QString& fileOut)
{
    if (fileOut == d->fileOut)
        return;
    d->fileOut = fileOut;
    emit fileOutChanged(fileOut);
}

void VideoConverter::setVideo(VCODEC video)
{
    if (video == d->video)
        return;
    d->video = video;
    emit videoChanged(video);
}

void VideoConverter::setAudio(ACODEC audio)
{
    if (audio == d->audio)
        return;
    d->audio = audio;
    emit audioChanged(audio);
}

void VideoConverter::setVideo_container(VCONTAINER container)
{
    if (container == d->container)
        return;
    d->container = container;
    emit video_containerChanged(container);
}

void VideoConverter::setQuality(VAQUALITY quality)
{
    if (quality == d->quality)
        return;
    d->quality = quality;
    emit qualityChanged(quality);
}

void VideoConverter::setFramerate(VFRAMERATE framerate)
{
    if (framerate == d->framerate)
        return;
    d->framerate = framerate;
    emit framerateChanged(framerate);
}

// ffmpeg encoder names for "-c:v". "copy" keeps the input stream; a value outside the switch also
// gives "copy".
QString VideoConverter::videoCodecName(VCODEC codec)
{
    switch (codec) {
    case VCODEC::COPY:
        return QStringLiteral("copy");
    case VCODEC::H264:
        return QStringLiteral("libx264"); // the H.264 encoder Debian's ffmpeg has
    case VCODEC::VP9:
        return QStringLiteral("libvpx-vp9");
    }
    return QStringLiteral("copy");
}

// ffmpeg encoder names for "-c:a", with the same "copy" fallback as the video names.
QString VideoConverter::audioCodecName(ACODEC codec)
{
    switch (codec) {
    case ACODEC::COPY:
        return QStringLiteral("copy");
    case ACODEC::AAC:
        return QStringLiteral("aac");
    case ACODEC::MP3:
        return QStringLiteral("libmp3lame");
    case ACODEC::OPUS:
        return QStringLiteral("libopus");
    case ACODEC::AC3:
        return QStringLiteral("ac3");
    case ACODEC::VORBIS:
        return QStringLiteral("libvorbis");
    case ACODEC::FLAC:
        return QStringLiteral("flac");
    }
    return QStringLiteral("copy");
}

// ffmpeg muxer names for "-f". MP4 and M4V share "mp4"; COPY gives an empty name, leaving the
// choice to outputFormat.
QString VideoConverter::containerFormat(VCONTAINER container)
{
    switch (container) {
    case VCONTAINER::COPY:
        return {};
    case VCONTAINER::MKV:
        return QStringLiteral("matroska");
    case VCONTAINER::AVI:
        return QStringLiteral("avi");
    case VCONTAINER::TS:
        return QStringLiteral("mpegts");
    case VCONTAINER::MP4:
    case VCONTAINER::M4V:
        return QStringLiteral("mp4");
    case VCONTAINER::OGV:
        return QStringLiteral("ogg");
    case VCONTAINER::WEBM:
        return QStringLiteral("webm");
    case VCONTAINER::WMV:
        return QStringLiteral("asf");
    case VCONTAINER::MOV:
        return QStringLiteral("mov");
    }
    return {};
}

// Extension lookup that ignores case: "Clip.MKV" gives "matroska". An unknown or missing extension
// gives an empty string.
QString VideoConverter::containerFormatForFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QHash<QString, QString> formats = {
        {QStringLiteral("mkv"), QStringLiteral("matroska")}, {QStringLiteral("avi"), QStringLiteral("avi")},
        {QStringLiteral("ts"), QStringLiteral("mpegts")},    {QStringLiteral("mp4"), QStringLiteral("mp4")},
        {QStringLiteral("m4v"), QStringLiteral("mp4")},      {QStringLiteral("ogv"), QStringLiteral("ogg")},
        {QStringLiteral("ogg"), QStringLiteral("ogg")},      {QStringLiteral("webm"), QStringLiteral("webm")},
        {QStringLiteral("wmv"), QStringLiteral("asf")},      {QStringLiteral("mov"), QStringLiteral("mov")},
    };
    return formats.value(suffix);
}

// The quality value is clamped to 0..3 and indexes both tables. H.264 gets an x264 preset, every
// other encoder gets "-speed": value 2 gives "-preset slow" for H.264 and "-speed 2" for VP9.
std::pair<QString, QString> VideoConverter::qualityArgs(VAQUALITY quality, VCODEC codec)
{
    static const char* presets[] = {"veryfast", "medium", "slow", "veryslow"};
    static const char* speeds[] = {"6", "4", "2", "0"};
    const int i = std::clamp(int(quality), 0, 3);
    if (codec == VCODEC::H264)
        return {QStringLiteral("-preset"), QString::fromLatin1(presets[i])};
    return {QStringLiteral("-speed"), QString::fromLatin1(speeds[i])};
}

// Linear lookup; a value not in the table gives "copy", and arguments then passes no "-r".
QString VideoConverter::frameRateArg(VFRAMERATE framerate)
{
    // The rate each choice passes to "-r"; "copy" keeps the input's.
    static constexpr std::pair<VFRAMERATE, const char*> rates[] = {
        {VFRAMERATE::COPY, "copy"},
        {VFRAMERATE::TEN, "10"},
        {VFRAMERATE::TWELVE, "12"},
        {VFRAMERATE::TWELVEDOTFIVE, "12.5"},
        {VFRAMERATE::FIFTEEN, "15"},
        {VFRAMERATE::TWENTYTHREEDOTNINETYEIGHT, "23.98"},
        {VFRAMERATE::TWENTYFOUR, "24"},
        {VFRAMERATE::TWENTYFIVE, "25"},
        {VFRAMERATE::TWENTYNINEDOTNINETYSEVEN, "29.97"},
        {VFRAMERATE::THIRTY, "30"},
        {VFRAMERATE::FIFTY, "50"},
        {VFRAMERATE::FIFTYNINEDOTNINETYFOUR, "59.94"},
        {VFRAMERATE::SIXTY, "60"},
    };
    for (const auto& [rate, text] : rates) {
        if (rate == framerate)
            return QString::fromLatin1(text);
    }
    return QStringLiteral("copy");
}

// The output's extension names a format, through the table here and then libavformat's guess from
// the file name. A chosen container must agree with that format; with COPY the named format is
// used. An unknown extension is refused, and a name without an extension falls back to the input's
// container, found the same way.
Expected<QString> VideoConverter::outputFormat(const Settings& s)
{
    const QFileInfo out(s.fileOut);
    const QString suffix = out.suffix().toLower();
    QString named = containerFormatForFile(s.fileOut);
    // libavformat is asked only when the table has no entry and an extension exists.
    if (named.isEmpty() && !suffix.isEmpty()) {
        if (const AVOutputFormat* guessed = av_guess_format(nullptr, QFile::encodeName(out.fileName()).constData(), nullptr))
            named = QString::fromLatin1(guessed->name);
    }
    if (s.container != VCONTAINER::COPY) {
        const QString chosen = containerFormat(s.container);
        // For example, container MKV with the name clip.mp4: "mp4" differs from "matroska", so the
        // run is refused before anything is written.
        if (!named.isEmpty() && named != chosen)
            return failure(tr("The name %1 is for another container than %2: choose a name ending in .%3, or the "
                              "container of .%4")
                               .arg(out.fileName(), containerName(s, chosen), containerName(s, chosen).toLower(), suffix));
        return chosen;
    }
    if (!named.isEmpty())
        return named;
    if (!suffix.isEmpty())
        return failure(tr("No container is known for the extension .%1: choose one").arg(suffix));
    // "Copy" and a name without extension: the input's own container.
    QString input = containerFormatForFile(s.url);
    if (input.isEmpty()) {
        if (const AVOutputFormat* guessed =
                av_guess_format(nullptr, QFile::encodeName(QFileInfo(s.url).fileName()).constData(), nullptr))
            input = QString::fromLatin1(guessed->name);
    }
    if (input.isEmpty())
        return failure(tr("The container of %1 is not known: give the output the extension of a container")
                           .arg(QFileInfo(s.url).fileName()));
    return input;
}

// Builds extra "-c:<index> <encoder>" pairs for the copy run. The whole rewrap is refused when any
// stream can be neither copied nor converted.
Expected<QStringList> VideoConverter::rewrapConversions(const QString& format, const QList<Stream>& streams,
                                                       const QString& containerName)
{
    const AVOutputFormat* out = muxer(format);
    if (!out)
        return failure(tr("ffmpeg knows no container %1").arg(format));
    QStringList conversions;
    QStringList refused;
    for (const Stream& stream : streams) {
        const AVCodecDescriptor* descriptor =
            stream.codec.isEmpty() ? nullptr : avcodec_descriptor_get_by_name(stream.codec.toUtf8().constData());
        // Unknown to this build, or a container without a list: ffmpeg tries and says why it cannot.
        if (!descriptor)
            continue;
        // Only a definite 0 from the muxer stops a plain copy; 1 (supported) and negative
        // (unknown) leave the stream to ffmpeg.
        if (avformat_query_codec(out, descriptor->id, FF_COMPLIANCE_NORMAL) != 0)
            continue;
        // A text subtitle the container refuses is re-encoded. For stream 2 with mov_text as the
        // pick, the pair is "-c:2 mov_text".
        if (isTextSubtitle(descriptor->id)) {
            const QString encoder = textSubtitleEncoder(out);
            if (!encoder.isEmpty()) {
                conversions << QStringLiteral("-c:%1").arg(stream.index) << encoder;
                continue;
            }
        }
        // Every refused stream is collected, so one message names all of them.
        refused << tr("stream %1 (%2, %3)").arg(stream.index).arg(stream.type, stream.codec);
    }
    if (!refused.isEmpty())
        return failure(tr("%1 cannot hold %2. Nothing was written: choose another container, or Transcode.")
                           .arg(containerName, refused.join(QStringLiteral(", "))));
    return conversions;
}

// Refuses before any child starts when the container would reject a chosen encoder. COPY, and
// encoders missing from this build, pass unchecked and are left for ffmpeg to report.
Expected<void> VideoConverter::checkTranscode(const Settings& s, const QString& format, const QString& containerName)
{
    const AVOutputFormat* out = muxer(format);
    if (!out)
        return failure(tr("ffmpeg knows no container %1").arg(format));
    // True only for an encoder that exists and that the muxer answers 0 for.
    const auto refuses = [out](const QString& encoderName) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.toUtf8().constData());
        return encoder && avformat_query_codec(out, encoder->id, FF_COMPLIANCE_NORMAL) == 0;
    };
    if (s.video != VCODEC::COPY && refuses(videoCodecName(s.video)))
        return failure(tr("%1 cannot hold %2 video: choose another container").arg(containerName, videoCodecName(s.video)));
    if (s.audio != ACODEC::COPY && refuses(audioCodecName(s.audio)))
        return failure(tr("%1 cannot hold %2 audio: choose another container").arg(containerName, audioCodecName(s.audio)));
    return {};
}

// Reads ffprobe's JSON "streams" array. Malformed JSON gives an empty list, and missing fields
// read as 0 or as an empty string.
QList<VideoConverter::Stream> VideoConverter::parseStreams(const QByteArray& json)
{
    QList<Stream> streams;
    const QJsonArray list = QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        streams.append({o.value(QStringLiteral("index")).toInt(), o.value(QStringLiteral("codec_type")).toString(),
                        o.value(QStringLiteral("codec_name")).toString()});
    }
    return streams;
}

// "-y" lets ffmpeg overwrite the output without asking, which it must do because the reserved
// temporary file already exists.
QStringList VideoConverter::arguments(const Settings& s, const QString& format, const QStringList& conversions,
                                      const QString& output)
{
    // "-v error": ffmpeg's own reason of a failure is kept; the progress goes to the standard output.
    QStringList args{QStringLiteral("-y"),       QStringLiteral("-v"),      QStringLiteral("error"),
                     QStringLiteral("-progress"), QStringLiteral("-"),       QStringLiteral("-nostats"),
                     QStringLiteral("-i"),        s.url};
    // Transcode always names both codecs; the quality option is added only when the video is
    // re-encoded.
    if (s.method == Method::Transcode) {
        args << QStringLiteral("-c:v") << videoCodecName(s.video);
        args << QStringLiteral("-c:a") << audioCodecName(s.audio);
        if (s.video != VCODEC::COPY) {
            const auto [option, value] = qualityArgs(s.quality, s.video);
            args << option << value;
        }
        const QString rate = frameRateArg(s.framerate);
        if (rate != QLatin1String("copy"))
            args << QStringLiteral("-r") << rate;
    } else {
        // Every stream, not ffmpeg's pick of one per kind.
        args << QStringLiteral("-map") << QStringLiteral("0") << QStringLiteral("-c") << QStringLiteral("copy")
             << conversions;
    }
    // "-f" is needed because the temporary name ends in .part, from which ffmpeg could not tell
    // the container.
    if (!format.isEmpty())
        args << QStringLiteral("-f") << format;
    args << output;
    return args;
}

// Cleans ffmpeg's standard error for a message. It turns "[mp4 @ 0x…] text" into "mp4: text",
// shows the final name in place of the temporary one, drops blank and consecutively repeated
// lines, and keeps the last three.
QString VideoConverter::errorLines(const QByteArray& standardError, const QString& temporary, const QString& target)
{
    static const QRegularExpression address(QStringLiteral("\\[([^\\]@]+) @ 0x[0-9a-fA-F]+\\] "));
    QStringList lines;
    for (const QString& raw : QString::fromUtf8(standardError).split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        line.replace(address, QStringLiteral("\\1: "));
        if (!temporary.isEmpty())
            line.replace(temporary, target);
        if (lines.isEmpty() || lines.last() != line)
            lines << line;
    }
    // The last lines carry the reason; the earlier ones repeat it per packet.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QLatin1Char('\n'));
}

// Parses one "-progress" line. Lines not starting with "frame" give nullopt; a line without
// exactly one "=" also sets wellFormed to false. "frame=120" gives 120 and "frame=N/A" gives 0.
std::optional<int> VideoConverter::progressFrame(const QString& line, bool* wellFormed)
{
    if (wellFormed)
        *wellFormed = true;
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1String("frame")))
        return std::nullopt;
    const QStringList parts = trimmed.split(QLatin1Char('='), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        if (wellFormed)
            *wellFormed = false;
        return std::nullopt;
    }
    bool ok = false;
    const int frame = parts.at(1).trimmed().toInt(&ok, 10);
    return ok ? frame : 0; // "N/A" and the like count as 0
}

void VideoConverter::convert()
{
    // Any earlier run is stopped first, so calling convert again restarts. Each check that fails
    // calls fail before any file exists.
    stopRun();
    reset();
    setHasProgress(true);
    if (d->url.isEmpty()) {
        fail(tr("no input file"));
        return;
    }
    if (d->fileOut.isEmpty()) {
        fail(tr("no output file"));
        return;
    }
    // The output replaces the chosen file: the evidence is never an output.
    if (isSameFile(d->fileOut, d->url)) {
        fail(tr("The output is the media file under examination"));
        return;
    }
    d->run = {d->url, d->fileOut, Method(d->method.value()), d->container, d->video, d->audio, d->quality, d->framerate};
    const Expected<QString> format = outputFormat(d->run);
    if (!format) {
        fail(format.error());
        return;
    }
    d->format = *format;
    if (d->run.method == Method::Transcode) {
        if (const Expected<void> holds = checkTranscode(d->run, d->format, containerName(d->run, d->format)); !holds) {
            fail(holds.error());
            return;
        }
    }
    // Reserved only after every setting has passed, so a refused setting never leaves a temporary
    // file. From here on, failures go through failRun so that stopRun removes it.
    const Expected<QString> temporary = reserveTemporary(d->fileOut);
    if (!temporary) {
        fail(temporary.error());
        return;
    }
    d->temporary = *temporary;
    // The progress maximum is the indexed frame count, capped at INT_MAX because progress values
    // are int.
    setProgressMax(int(std::min<size_t>(d->packetIndex->framesCount(), INT_MAX)));
    // Transcode starts ffmpeg at once; Rewrap needs the stream list first.
    if (d->run.method == Method::Transcode)
        runProcess(arguments(d->run, d->format, {}, d->temporary));
    else
        startProbe();
}

void VideoConverter::startProbe()
{
    qCDebug(lcConvert) << "listing the streams of" << d->run.url;
    d->probing = true;
    d->errors.clear();
    d->probeOutput.clear();
    d->process = std::make_unique<QProcess>();
    QProcess* process = d->process.get();
    process->setStandardInputFile(QProcess::nullDevice());
    // ffprobe's output is appended as it comes; its standard error shares the tail buffer used for
    // ffmpeg's.
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { d->probeOutput += d->process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, this, &VideoConverter::onReadyReadError);
    connect(process, &QProcess::finished, this, &VideoConverter::onProbeFinished);
    connect(process, &QProcess::errorOccurred, this, &VideoConverter::onError);
    setState(PROCESSING);
    process->start(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("stream=index,codec_type,codec_name"), QStringLiteral("-of"), QStringLiteral("json"),
                    QStringLiteral("-i"), d->run.url},
                   QIODevice::ReadOnly);
}

void VideoConverter::onProbeFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // A signal from a child that was already released or handed to the reaper finds d->process
    // null and is ignored.
    if (!d->process)
        return;
    // Whatever arrived after the last read is collected before the process object is given up.
    d->probeOutput += d->process->readAllStandardOutput();
    d->errors += d->process->readAllStandardError();
    // Released before ffmpeg starts, because d->process holds only one child.
    releaseProcess();
    d->probing = false;
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        const QString lines = errorLines(d->errors);
        failRun(lines.isEmpty() ? tr("The streams of %1 could not be read").arg(QFileInfo(d->run.url).fileName())
                                : tr("The streams of %1 could not be read: %2").arg(QFileInfo(d->run.url).fileName(), lines));
        return;
    }
    // Rewrap needs both the format fixed by convert and the probed stream list.
    const Expected<QStringList> conversions =
        rewrapConversions(d->format, parseStreams(d->probeOutput), containerName(d->run, d->format));
    if (!conversions) {
        failRun(conversions.error());
        return;
    }
    runProcess(arguments(d->run, d->format, *conversions, d->temporary));
}

void VideoConverter::runProcess(const QStringList& args)
{
    qCDebug(lcConvert) << "start conversion" << args;
    d->probing = false;
    d->errors.clear();
    d->process = std::make_unique<QProcess>();
    QProcess* process = d->process.get();
    // Progress lines come on standard output and are read line by line; standard error keeps only
    // its tail.
    process->setReadChannel(QProcess::StandardOutput);
    process->setStandardInputFile(QProcess::nullDevice()); // ffmpeg never waits for the keyboard
    connect(process, &QProcess::readyReadStandardOutput, this, &VideoConverter::onReadyRead);
    connect(process, &QProcess::readyReadStandardError, this, &VideoConverter::onReadyReadError);
    connect(process, &QProcess::finished, this, &VideoConverter::onFinished);
    connect(process, &QProcess::errorOccurred, this, &VideoConverter::onError);
    setState(PROCESSING);
    process->start(QStringLiteral("ffmpeg"), args, QIODevice::ReadOnly);
}

void VideoConverter::onReadyRead()
{
    QProcess* process = d->process.get();
    if (!process)
        return;
    // Only whole lines are read; a partial line stays buffered until its newline arrives.
    while (process->canReadLine()) {
        const QString line = QString::fromUtf8(process->readLine());
        bool wellFormed = true;
        const std::optional<int> frame = progressFrame(line, &wellFormed);
        if (!wellFormed)
            qCWarning(lcConvert) << "illformed ffmpeg output" << line.trimmed();
        if (frame) {
            qCDebug(lcConvert) << "processed frame" << *frame;
            setProgress(*frame);
        }
    }
}

void VideoConverter::onReadyReadError()
{
    if (!d->process)
        return;
    d->errors += d->process->readAllStandardError();
    // Keeps the last kErrorTail bytes: 20000 bytes gathered lose their first 3616.
    if (d->errors.size() > kErrorTail)
        d->errors.remove(0, d->errors.size() - kErrorTail);
}

void VideoConverter::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!d->process)
        return;
    // Both channels are drained first, so the final progress and error lines are counted.
    onReadyRead();
    onReadyReadError();
    releaseProcess();
    // A run already marked FAILED is not judged again.
    if (state() == FAILED)
        return;
    if (exitStatus == QProcess::NormalExit && exitCode == 0 && !endedWithWriteError(d->errors)) {
        // Only a whole run takes the chosen name; rename replaces an earlier file at once.
        const QByteArray from = QFile::encodeName(d->temporary);
        const QByteArray to = QFile::encodeName(d->run.fileOut);
        // The rename stays in one folder, since the temporary file lies beside the output. On
        // failure, failRun removes the temporary file.
        if (std::rename(from.constData(), to.constData()) != 0) {
            failRun(tr("The converted file could not be moved to %1: %2")
                        .arg(QDir::toNativeSeparators(d->run.fileOut), systemReason(errno)));
            return;
        }
        // Cleared so that no later stopRun tries to remove the renamed file by its old name.
        d->temporary.clear();
        setState(DONE);
        return;
    }
    // The error text shows the output's name, not the hidden temporary one.
    const QString lines = errorLines(d->errors, d->temporary, d->run.fileOut);
    QString reason;
    if (exitStatus == QProcess::CrashExit && exitCode == SIGXFSZ) // killed at the file-size limit
        reason = tr("FFmpeg failed: %1").arg(systemReason(EFBIG));
    else if (exitStatus == QProcess::CrashExit)
        reason = lines.isEmpty() ? tr("FFmpeg crashed") : tr("FFmpeg crashed: %1").arg(lines);
    else
        reason = lines.isEmpty() ? tr("FFmpeg failed") : tr("FFmpeg failed: %1").arg(lines);
    qCWarning(lcConvert).noquote() << "conversion failed:" << reason << "exit code" << exitCode;
    failRun(reason);
}

void VideoConverter::onError(QProcess::ProcessError error)
{
    // A program that never started sends no finished signal.
    if (error != QProcess::FailedToStart || !d->process)
        return;
    // probing tells which program failed, for the log.
    qCWarning(lcConvert) << (d->probing ? "ffprobe" : "ffmpeg") << "could not be started";
    releaseProcess();
    failRun(tr("FFmpeg failed to start"));
}

void VideoConverter::releaseProcess()
{
    if (!d->process)
        return;
    // Disconnected first, so none of this converter's slots run again for the released child.
    d->process->disconnect(this);
    // It may be inside its own signal: deleted once control has left it.
    d->process.release()->deleteLater();
}

void VideoConverter::failRun(const QString& reason)
{
    // Stopped before fail, so the child and the temporary file are dealt with before the failure
    // is reported.
    stopRun();
    fail(reason);
}

void VideoConverter::stopRun()
{
    d->probing = false;
    // The name is taken out of d first, so it is removed only once: by the reaper after it has
    // ended a child that may still be writing it, or at once when no child runs.
    QString temporary = std::exchange(d->temporary, QString());
    const auto removeTemporary = [temporary] {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
    };
    if (d->process)
        ChildProcessReaper::instance().stop(std::move(d->process), removeTemporary);
    else
        removeTemporary();
}

void VideoConverter::cancel()
{
    // Nothing to do when no child runs and no temporary file is held. A cancel that ends a run in
    // PROCESSING reports it as failed with "canceled".
    if (!d->process && d->temporary.isEmpty())
        return;
    qCDebug(lcConvert) << "cancel";
    stopRun();
    if (state() == PROCESSING)
        fail(QStringLiteral("canceled"));
}
