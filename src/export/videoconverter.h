#pragma once

#include "base/asyncmodel.h"
#include "base/expected.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class FilterParameterEnum;
class PacketIndex;
class VideoConverterPrivate;

// Converts the open media into another file with the outside "ffmpeg": rewrapped with every
// stream copied, or transcoded. Builds the argument list from its properties, reads ffmpeg's
// progress lines into the job's progress and maps the process's end to DONE or FAILED, with
// ffmpeg's own last error lines as the reason. ffmpeg writes a temporary file beside the chosen
// one, renamed over it only when the run succeeds, so a failed or cancelled run leaves nothing
// under the chosen name. The container written is the one the file name's extension names.
// The media under examination is never an output. GUI thread only; ffmpeg and ffprobe are
// separate processes, ended through ChildProcessReaper.
class VideoConverter : public AsyncModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString fileOut READ fileOut WRITE setFileOut NOTIFY fileOutChanged)
    Q_PROPERTY(VCODEC video READ video WRITE setVideo NOTIFY videoChanged)
    Q_PROPERTY(ACODEC audio READ audio WRITE setAudio NOTIFY audioChanged)
    Q_PROPERTY(VCONTAINER video_container READ video_container WRITE setVideo_container NOTIFY video_containerChanged)
    Q_PROPERTY(VAQUALITY quality READ quality WRITE setQuality NOTIFY qualityChanged)
    Q_PROPERTY(VFRAMERATE framerate READ framerate WRITE setFramerate NOTIFY framerateChanged)
public:
    enum class VCONTAINER { COPY = 0, MKV = 1, AVI = 2, TS = 3, MP4 = 4, M4V = 5, OGV = 6, WEBM = 7, WMV = 8, MOV = 9 };
    Q_ENUM(VCONTAINER)
    enum class VCODEC { COPY = 0, H264 = 1, VP9 = 2 };
    Q_ENUM(VCODEC)
    enum class ACODEC { COPY = 0, AAC = 1, MP3 = 2, OPUS = 3, AC3 = 4, VORBIS = 5, FLAC = 6 };
    Q_ENUM(ACODEC)
    enum class VAQUALITY { LOW = 0, MID = 1, HIGH = 2, MAX = 3 };
    Q_ENUM(VAQUALITY)
    enum class VFRAMERATE {
        COPY = 0,
        TEN = 1,
        TWELVE = 2,
        TWELVEDOTFIVE = 3,
        FIFTEEN = 4,
        TWENTYTHREEDOTNINETYEIGHT = 5,
        TWENTYFOUR = 6,
        TWENTYFIVE = 7,
        TWENTYNINEDOTNINETYSEVEN = 8,
        THIRTY = 9,
        FIFTY = 10,
        FIFTYNINEDOTNINETYFOUR = 11,
        SIXTY = 12,
    };
    Q_ENUM(VFRAMERATE)

    // The values of the method parameter.
    enum class Method { Rewrap = 0, Transcode = 1 };

    // What one conversion is asked to do; the argument list follows from it alone.
    struct Settings
    {
        QString url;
        QString fileOut;
        Method method = Method::Rewrap;
        VCONTAINER container = VCONTAINER::COPY;
        VCODEC video = VCODEC::COPY;
        ACODEC audio = ACODEC::COPY;
        VAQUALITY quality = VAQUALITY::LOW;
        VFRAMERATE framerate = VFRAMERATE::COPY;
    };

    // One stream of the input, as ffprobe lists it.
    struct Stream
    {
        int index = 0;
        QString type;  // "video", "audio", "subtitle", "data", "attachment"
        QString codec; // empty when ffprobe knows none
        bool operator==(const Stream&) const = default;
    };

    // The packet index gives the frame count of the open track, the progress maximum.
    explicit VideoConverter(const PacketIndex* packetIndex, QObject* parent = nullptr);
    ~VideoConverter() override;

    QString url() const;
    QString fileOut() const;
    VCODEC video() const;
    ACODEC audio() const;
    VCONTAINER video_container() const;
    VAQUALITY quality() const;
    VFRAMERATE framerate() const;
    void setUrl(const QString& url);
    void setFileOut(const QString& fileOut);
    void setVideo(VCODEC video);
    void setAudio(ACODEC audio);
    void setVideo_container(VCONTAINER container);
    void setQuality(VAQUALITY quality);
    void setFramerate(VFRAMERATE framerate);
    FilterParameterEnum* method() const;

    void convert();
    // Asks a running ffmpeg to stop, without waiting for it; the job ends FAILED "canceled" at
    // once and the temporary file is removed once ffmpeg has gone.
    void cancel() override;

    // The ffmpeg format ("matroska", "mp4", ...) of the output: the container the file name's
    // extension names, which must agree with the chosen one; the chosen one for a name that
    // names none; for "Copy" and a name without extension, the input's. The text of the refusal
    // otherwise.
    static Expected<QString> outputFormat(const Settings& settings);
    // The codec options a rewrap adds after "-c copy" so that every stream of the input goes
    // into `format`: a text subtitle the container cannot hold as it is becomes the container's
    // own text subtitle. The refusal names the streams that cannot go in at all.
    static Expected<QStringList> rewrapConversions(const QString& format, const QList<Stream>& streams,
                                                   const QString& containerName);
    // Whether `format` can hold what the chosen encoders write; the refusal says which cannot go in.
    static Expected<void> checkTranscode(const Settings& settings, const QString& format, const QString& containerName);
    // The streams of ffprobe's JSON listing.
    static QList<Stream> parseStreams(const QByteArray& json);
    // The ffmpeg argument list of one run writing `output` in `format`.
    static QStringList arguments(const Settings& settings, const QString& format, const QStringList& conversions,
                                 const QString& output);
    // ffmpeg's last error lines, readable: addresses dropped, `temporary` shown as `target`.
    static QString errorLines(const QByteArray& standardError, const QString& temporary = {},
                              const QString& target = {});
    static QString videoCodecName(VCODEC codec);
    static QString audioCodecName(ACODEC codec);
    static QString containerFormat(VCONTAINER container);
    static QString containerFormatForFile(const QString& path);
    static std::pair<QString, QString> qualityArgs(VAQUALITY quality, VCODEC codec);
    static QString frameRateArg(VFRAMERATE framerate);
    // The frame number of one progress line, or nothing when the line is not a "frame" line.
    // Sets `wellFormed` false for a "frame" line that does not split in two at "=".
    static std::optional<int> progressFrame(const QString& line, bool* wellFormed = nullptr);

signals:
    void urlChanged(const QString& url);
    void fileOutChanged(const QString& fileOut);
    void videoChanged(VideoConverter::VCODEC video);
    void audioChanged(VideoConverter::ACODEC audio);
    void video_containerChanged(VideoConverter::VCONTAINER container);
    void qualityChanged(VideoConverter::VAQUALITY quality);
    void framerateChanged(VideoConverter::VFRAMERATE framerate);

private:
    void startProbe();
    void onProbeFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void runProcess(const QStringList& args);
    void onReadyRead();
    void onReadyReadError();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);
    void releaseProcess();
    // Ends the current run: its process through the reaper, its temporary file once it has gone.
    void stopRun();
    void failRun(const QString& reason);

    std::unique_ptr<VideoConverterPrivate> d;
};
