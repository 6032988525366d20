#include "export/videoconverter.h"

#include "base/samefile.h"
#include "context/mainctx.h"
#include "filters/filterparameterenum.h"
#include "player/packetindex.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <gsl/pointers>

#include <algorithm>
#include <climits>

namespace {
Q_LOGGING_CATEGORY(lcConvert, "holvik.export.convert", QtInfoMsg)
}

class VideoConverterPrivate
{
public:
    VideoConverterPrivate(gsl::not_null<VideoConverter*> owner, gsl::not_null<MainCtx*> ctx)
        : q(owner)
        , mainCtx(ctx)
        , method(VideoConverter::tr("Method"), 0,
                 {{0, VideoConverter::tr("Rewrap")}, {1, VideoConverter::tr("Transcode")}})
    {
    }

    gsl::not_null<VideoConverter*> q;
    gsl::not_null<MainCtx*> mainCtx;
    std::unique_ptr<QProcess> process;
    QString url;
    QString fileOut;
    VideoConverter::VCONTAINER container = VideoConverter::VCONTAINER::COPY;
    VideoConverter::VCODEC video = VideoConverter::VCODEC::COPY;
    VideoConverter::ACODEC audio = VideoConverter::ACODEC::COPY;
    VideoConverter::VAQUALITY quality = VideoConverter::VAQUALITY::LOW;
    VideoConverter::VFRAMERATE framerate = VideoConverter::VFRAMERATE::COPY;
    FilterParameterEnum method;
};

VideoConverter::VideoConverter(MainCtx* mainCtx, QObject* parent)
    : AsyncModel(parent)
    , d(std::make_unique<VideoConverterPrivate>(this, gsl::not_null<MainCtx*>(mainCtx)))
{
    setHasProgress(true);
}

VideoConverter::~VideoConverter()
{
    // A running ffmpeg goes with the converter: killed and waited for.
    if (d->process) {
        d->process->disconnect(this);
        d->process->kill();
        d->process->waitForFinished(5000);
    }
}

QString VideoConverter::url() const { return d->url; }
QString VideoConverter::fileOut() const { return d->fileOut; }
VideoConverter::VCODEC VideoConverter::video() const { return d->video; }
VideoConverter::ACODEC VideoConverter::audio() const { return d->audio; }
VideoConverter::VCONTAINER VideoConverter::video_container() const { return d->container; }
VideoConverter::VAQUALITY VideoConverter::quality() const { return d->quality; }
VideoConverter::VFRAMERATE VideoConverter::framerate() const { return d->framerate; }
FilterParameterEnum* VideoConverter::method() const { return &d->method; }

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

std::pair<QString, QString> VideoConverter::qualityArgs(VAQUALITY quality, VCODEC codec)
{
    static const char* presets[] = {"veryfast", "medium", "slow", "veryslow"};
    static const char* speeds[] = {"6", "4", "2", "0"};
    const int i = std::clamp(int(quality), 0, 3);
    if (codec == VCODEC::H264)
        return {QStringLiteral("-preset"), QString::fromLatin1(presets[i])};
    return {QStringLiteral("-speed"), QString::fromLatin1(speeds[i])};
}

QString VideoConverter::frameRateArg(VFRAMERATE framerate)
{
    static const char* rates[] = {"copy", "10", "12", "12.5", "15", "23.98", "24",
                                  "25",   "29.97", "30", "50", "59.94", "60"};
    const int i = int(framerate);
    return i >= 0 && i < 13 ? QString::fromLatin1(rates[i]) : QStringLiteral("copy");
}

QStringList VideoConverter::arguments(const Settings& s)
{
    QStringList args{QStringLiteral("-y"),       QStringLiteral("-v"),      QStringLiteral("0"),
                     QStringLiteral("-progress"), QStringLiteral("-"),       QStringLiteral("-nostats"),
                     QStringLiteral("-i"),        s.url};
    if (s.method == 1) {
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
        args << QStringLiteral("-c") << QStringLiteral("copy");
    }
    const QString format = s.container != VCONTAINER::COPY ? containerFormat(s.container) : containerFormatForFile(s.url);
    if (!format.isEmpty())
        args << QStringLiteral("-f") << format;
    args << s.fileOut;
    return args;
}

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
    // With "-y" ffmpeg would overwrite its own input: the evidence is never an output.
    if (isSameFile(d->fileOut, d->url)) {
        fail(tr("The output is the media file under examination"));
        return;
    }
    setProgressMax(int(std::min<size_t>(d->mainCtx->packetIndex()->framesCount(), INT_MAX)));
    runProcess(arguments({d->url, d->fileOut, d->method.value(), d->container, d->video, d->audio, d->quality,
                          d->framerate}));
}

void VideoConverter::runProcess(const QStringList& args)
{
    cancel();
    qCDebug(lcConvert) << "start conversion" << args;
    d->process = std::make_unique<QProcess>();
    QProcess* process = d->process.get();
    process->setReadChannel(QProcess::StandardOutput);
    process->setStandardInputFile(QProcess::nullDevice()); // ffmpeg never waits for the keyboard
    connect(process, &QProcess::readyReadStandardOutput, this, &VideoConverter::onReadyRead);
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

void VideoConverter::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (state() == FAILED) {
        releaseProcess();
        return;
    }
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        onReadyRead();
        releaseProcess();
        setState(DONE);
        return;
    }
    const QString reason = exitStatus == QProcess::CrashExit ? tr("FFmpeg crashed") : tr("FFmpeg failed");
    qCWarning(lcConvert) << "conversion failed:" << reason << "exit code" << exitCode;
    releaseProcess();
    fail(reason);
}

void VideoConverter::onError(QProcess::ProcessError error)
{
    // A program that never started sends no finished signal.
    if (error != QProcess::FailedToStart)
        return;
    qCWarning(lcConvert) << "ffmpeg could not be started";
    releaseProcess();
    fail(tr("FFmpeg failed to start"));
}

void VideoConverter::releaseProcess()
{
    if (!d->process)
        return;
    d->process->disconnect(this);
    // It may be inside its own signal: deleted once control has left it.
    d->process.release()->deleteLater();
}

void VideoConverter::cancel()
{
    if (!d->process)
        return;
    qCDebug(lcConvert) << "cancel";
    d->process->disconnect(this);
    d->process->kill();
    d->process->waitForFinished(5000);
    releaseProcess();
    if (state() == PROCESSING)
        fail(QStringLiteral("canceled"));
}
