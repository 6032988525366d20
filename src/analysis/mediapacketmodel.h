#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>

class MediaPacketModelPrivate;
class MediaPacketModelSnapshot;

// The per-frame table of one track of one file: one row per decoded frame (or, in packet
// mode, per packet), one column per field, columns in the order the fields first appeared.
// The analysis runs as one task on a thread pool of the model's own and reaches the table in
// blocks of about a second.
//
// Threading: lives on the GUI thread; every function and signal is on it. The task touches
// the model only through its future (results, progress, finished).
class MediaPacketModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(int track READ track WRITE setTrack NOTIFY trackChanged)
    Q_PROPERTY(ParseMode parseMode READ parseMode WRITE setParseMode NOTIFY parseModeChanged)
    Q_PROPERTY(bool extractMotionVectors READ extractMotionVectors WRITE setExtractMotionVectors NOTIFY extractMotionVectorsChanged)
    Q_PROPERTY(ParseStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(int progressMax READ progressMax NOTIFY progressMaxChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    // Why the last parse ended before the end of its track ("" after a complete run or a
    // reset): such a table holds only the rows read before the failure.
    Q_PROPERTY(QString failedReason READ failedReason NOTIFY failedReasonChanged)

public:
    enum ParseMode { Packet = 0, Frame = 1 };
    Q_ENUM(ParseMode)
    enum ParseStatus { Uninitialized = 0, Parsing = 1, Parsed = 2, Paused = 3 };
    Q_ENUM(ParseStatus)

    // Column keys. The numbers are fixed: other components find columns by them.
    enum Key : int {
        FrameNumber = 0,
        ColorRange = 1,
        ColorSpace = 2,
        ColorPrimaries = 3,
        ColorTransfer = 4,
        ChromaLocation = 5,
        MediaType = 6,
        StreamIndex = 7,
        KeyFrame = 8,
        Pts = 9,
        PtsTime = 10,
        PtsSeconds = 11,
        PtsAdjusted = 12,
        PtsDelta = 13,
        PktDts = 14,
        PktDtsTime = 15,
        BestEffortTimestamp = 16,
        BestEffortTimestampTime = 17,
        PktDuration = 18,
        PktDurationTime = 19,
        PktPos = 20,
        PktSize = 21,
        Width = 22,
        Height = 23,
        PixFmt = 24,
        SampleAspectRatio = 25,
        PictType = 26,
        InterlacedFrame = 27,
        TopFieldFirst = 28,
        RepeatPict = 29,
        CodedPictureNumber = 30,
        DisplayPictureNumber = 31,
        SampleFmt = 32,
        NbSamples = 33,
        Channels = 34,
        SideDataType = 35,
        DisplayMatrix = 36,
        Rotation = 37,
        Timecode = 38,
        Timecodes = 39,
        RedX = 40,
        RedY = 41,
        GreenX = 42,
        GreenY = 43,
        BlueX = 44,
        BlueY = 45,
        WhitePointX = 46,
        WhitePointY = 47,
        MinLuminance = 48,
        MaxLuminance = 49,
        MaxContent = 50,
        MaxAverage = 51,
        IccSize = 52,
        Dts = 53,
        Duration = 54,
        Size = 55,
        Flags = 56,
        StereoType = 57,
        StereoInverted = 58,
        Projection = 59,
        Padding = 60,
        BoundLeft = 61,
        BoundTop = 62,
        BoundRight = 63,
        BoundBottom = 64,
        Yaw = 65,
        Pitch = 66,
        Roll = 67,
        SkipSamples = 68,
        DiscardPadding = 69,
        SkipReason = 70,
        DiscardReason = 71,
        DvVersionMajor = 72,
        DvVersionMinor = 73,
        DvProfile = 74,
        DvLevel = 75,
        RpuPresentFlag = 76,
        ElPresentFlag = 77,
        BlPresentFlag = 78,
        DvBlSignalCompatibilityId = 79,
        ServiceType = 80,
        StreamId = 81,
        MaxBitrate = 82,
        MinBitrate = 83,
        AvgBitrate = 84,
        BufferSize = 85,
        VbvDelay = 86,
    };
    static constexpr int KeyCount = 87;

    explicit MediaPacketModel(QObject* parent = nullptr);
    ~MediaPacketModel() override;

    // Starts the analysis of `track` of `url` from the first frame with an empty table
    // (cancelling a running one); a negative track starts nothing. Always true.
    bool parse();
    // Holds an unfinished parse at its next block; resume() lets it go on.
    void suspend();
    void resume();
    // Stops the parse (waiting for its task) and empties the table.
    void cancel();

    QString url() const;
    int track() const;
    ParseMode parseMode() const;
    bool extractMotionVectors() const;
    ParseStatus status() const;
    int progressMax() const;
    int progress() const;
    QString failedReason() const;

    void setUrl(const QString& url);
    void setTrack(int track);
    void setParseMode(ParseMode mode);
    void setExtractMotionVectors(bool extract);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows and columns as they are now, for a reader on another thread: later blocks and
    // resets leave it unchanged.
    std::shared_ptr<const MediaPacketModelSnapshot> snapshot() const;

    // The column title of a key (one of the KeyCount values).
    static QString keyName(Key key);

signals:
    void urlChanged(const QString& url);
    void trackChanged(int track);
    void parseModeChanged(MediaPacketModel::ParseMode mode);
    void extractMotionVectorsChanged(bool extract);
    void statusChanged(MediaPacketModel::ParseStatus status);
    void progressMaxChanged(int progressMax);
    void progressChanged(int progress);
    void failedReasonChanged(const QString& reason);

private:
    friend class MediaPacketModelPrivate;
    std::unique_ptr<MediaPacketModelPrivate> d;
};

Q_DECLARE_METATYPE(MediaPacketModel::Key)
