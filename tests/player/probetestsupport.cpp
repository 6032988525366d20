/*
 * Builds the indexed test clips, reads ffprobe's per-frame JSON for comparison, and supplies two
 * FFProber subclasses: RecordingProber, which logs each callback and the frames it receives so
 * tests can check call order and counts, and SeekingProber, which looks for one frame after a
 * container seek. Each clip comes from fixtures::generate with encoder arguments appended to the
 * indexed video source. The fixture tables are built once in function-local statics and hold
 * function pointers, so a clip is generated only when a test calls its entry.
 */
#include "probetestsupport.h"

#include "fixtures.h"
#include "utils/avframeptr.h"
#include "player/packetindex.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <set>

namespace probetest {

QString indexedClip(const QString& fileName, int frames, const QStringList& extraArguments, int fps)
{
    // The arguments run in this order: source input, then x264 with yuv420p, then the caller's
    // extras. Options such as -f or -movflags therefore come after the codec settings.
    return fixtures::generate(fileName, fixtures::indexedVideoSource(frames, fps) +
                                            QStringList{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"} +
                                            extraArguments);
}

QString openGopClip()
{
    // -keyint_min 12 and -sc_threshold 0 keep keyframes exactly every 12 frames. open-gop=1 lets
    // the B-frames shown before a keyframe refer to the group before it.
    return indexedClip("indexed-open-gop.mp4", 60,
                       {"-g", "12", "-keyint_min", "12", "-sc_threshold", "0", "-bf", "2", "-x264-params", "open-gop=1"});
}

QString transportStream()
{
    return indexedClip("indexed-h264.ts", 60, {"-g", "12", "-keyint_min", "12", "-sc_threshold", "0", "-bf", "2"});
}

QString aviClip()
{
    return indexedClip("indexed-h264.avi", 40, {"-g", "12", "-bf", "2"});
}

QString equalPtsClip()
{
    // At 2000 fps a frame lasts half a millisecond. -fps_mode passthrough keeps each frame's own
    // timestamp instead of dropping or duplicating frames, so frames that round to one millisecond
    // in the container stay separate frames.
    return indexedClip("indexed-equal-pts.mkv", 40, {"-g", "12", "-bf", "2", "-fps_mode", "passthrough"}, 2000);
}

QString rawH264()
{
    // -bf 0 keeps decode order and display order equal. -f h264 writes a bare stream with no
    // container.
    return indexedClip("indexed.h264", 30, {"-g", "12", "-bf", "0", "-f", "h264"});
}

QString fastStartClip()
{
    return indexedClip("indexed-faststart.mp4", 100, {"-g", "12", "-bf", "2", "-movflags", "+faststart"});
}

const std::vector<IndexedFixture>& indexedFixtures()
{
    // The frames field repeats the frame count each generator is asked for.
    static const std::vector<IndexedFixture> all = {
        {"mp4, GOP 12, B-frames", [] { return fixtures::path(fixtures::Media::IndexedH264); }, 100, true},
        {"mp4 with an audio track", [] { return fixtures::path(fixtures::Media::IndexedH264WithAac); }, 100, true},
        {"mp4, open GOP", &openGopClip, 60, true},
        {"MPEG-TS", &transportStream, 60, false},
        {"AVI, decode timestamps only", &aviClip, 40, true},
        {"MKV, pairs of equal timestamps", &equalPtsClip, 40, true},
    };
    return all;
}

namespace {

QString interlacedMpeg2()
{
    // +ilme+ildct selects interlaced motion estimation and DCT, and -top 1 marks the top field
    // first. This is the only seek fixture flagged interlaced.
    return fixtures::generate("indexed-interlaced-mpeg2.ts",
                              fixtures::indexedVideoSource(60) +
                                  QStringList{"-c:v", "mpeg2video", "-q:v", "2", "-g", "12", "-bf", "2", "-flags",
                                              "+ilme+ildct", "-top", "1", "-f", "mpegts"});
}

QString openGopTransportStream()
{
    return indexedClip("indexed-open-gop.ts", 60,
                       {"-g", "12", "-keyint_min", "12", "-sc_threshold", "0", "-bf", "2", "-x264-params", "open-gop=1"});
}

QString openGopMatroska()
{
    return indexedClip("indexed-open-gop.mkv", 60,
                       {"-g", "12", "-keyint_min", "12", "-sc_threshold", "0", "-bf", "3", "-x264-params", "open-gop=1"});
}

} // namespace

const std::vector<SeekFixture>& seekFixtures()
{
    static const std::vector<SeekFixture> all = {
        {"progressive H.264 with B-frames (MP4)", [] { return fixtures::path(fixtures::Media::IndexedH264); }, false},
        {"open-GOP H.264 (MP4)", &openGopClip, false},
        {"open-GOP H.264 (MKV)", &openGopMatroska, false},
        {"H.264 in MPEG-TS", &transportStream, false},
        {"open-GOP H.264 in MPEG-TS", &openGopTransportStream, false},
        {"interlaced MPEG-2 in MPEG-TS", &interlacedMpeg2, true},
        {"frames sharing a timestamp (MKV)", &equalPtsClip, false},
        {"H.264 with B-frames in AVI (decode timestamps only)", &aviClip, false},
    };
    return all;
}

// Follows frame number to timestamp, to the keyframe timestamp the index records for it, and back
// to a frame number. Any failed lookup drops that frame. The set removes duplicates and sorts, so
// only keyframes that some frame's record points to appear.
std::vector<int64_t> keyframeNumbers(const PacketIndex& index)
{
    std::set<int64_t> keyframes;
    for (int64_t n = 0; n < static_cast<int64_t>(index.framesCount()); ++n)
        if (const std::optional<int64_t> pts = index.ptsForFrame(n))
            if (const std::optional<int64_t> key = index.keyframePtsForPts(*pts))
                if (const std::optional<int64_t> frame = index.frameForPts(*key))
                    keyframes.insert(*frame);
    return {keyframes.begin(), keyframes.end()};
}

std::vector<ProbedFrame> ffprobeFrames(const QString& file, const QString& selector)
{
    QProcess ffprobe;
    // pkt_dts is requested as a fallback for frames that have no best-effort timestamp.
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", selector, "-show_frames", "-show_entries",
                              "frame=key_frame,pict_type,pkt_pos,pkt_size,best_effort_timestamp,pkt_dts", "-of", "json", file});
    // A 60 s timeout or a non-zero exit records a test failure but returns an empty list, so the
    // caller keeps running.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed on " << file.toStdString();
        return {};
    }
    std::vector<ProbedFrame> frames;
    const QJsonArray list = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object().value("frames").toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        ProbedFrame f;
        // Absent fields become AV_NOPTS_VALUE, and values written as strings are parsed, so
        // callers always get one integer type.
        const auto number = [&o](const char* key) {
            const QJsonValue v = o.value(QLatin1String(key));
            return v.isUndefined() ? AV_NOPTS_VALUE : v.isString() ? v.toString().toLongLong() : v.toInteger();
        };
        f.pts = number("best_effort_timestamp");
        if (f.pts == AV_NOPTS_VALUE)
            f.pts = number("pkt_dts");
        f.keyframe = o.value("key_frame").toInt() != 0;
        const QByteArray type = o.value("pict_type").toString().toLatin1();
        // Only the first letter of pict_type is kept. A missing type gives '?', the same as the
        // default.
        f.pictType = type.isEmpty() ? '?' : type[0];
        f.pktPos = number("pkt_pos");
        f.pktSize = number("pkt_size");
        // pixelIndex stays -1, because ffprobe cannot read the number drawn in the pixels.
        frames.push_back(f);
    }
    return frames;
}

QString copyFixture(const QString& source, const QString& fileName)
{
    const QString target = fixtures::directory() + '/' + fileName;
    // QFile::copy does not overwrite an existing file, so the old target is removed first. The
    // owner read/write permissions then let tests change or delete the copy.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

RecordingProber::~RecordingProber()
{
    // av_frame_free does nothing when keptFrame is still null.
    av_frame_free(&keptFrame);
}

int RecordingProber::onStreamOpened(AVStream*)
{
    calls << "opened";
    return streamAnswer;
}

int RecordingProber::onPacket(AVPacket* packet, AVCodecParameters*)
{
    calls << "packet";
    ++packets;
    // Every packet handed over must belong to the stream the prober was opened on.
    EXPECT_EQ(packet->stream_index, int(streamIndex));
    return 0;
}

int RecordingProber::onFrame(AVStream*, AVCodecParameters*, AVFrame** frame, AVFormatContext*)
{
    calls << "frame";
    const AVFrame* f = *frame;
    frames.push_back(ProbedFrame{frameTimestamp(f), f->key_frame != 0, av_get_picture_type_char(f->pict_type), f->pkt_pos,
                                 f->pkt_size, fixtures::readFrameIndex(f)});
    if (keepLastFrame) {
        // The previous clone is freed first, so only the latest frame is held. av_frame_clone
        // takes new references to the frame's buffers, which must stay valid after the callback
        // returns.
        av_frame_free(&keptFrame);
        keptFrame = av_frame_clone(f);
    }
    // With stopAfterFrames 3, the answer is 0 for the first two frames and 1 from the third on.
    // With the default -1 it is always 0.
    return stopAfterFrames >= 0 && int(frames.size()) >= stopAfterFrames ? 1 : 0;
}

void RecordingProber::onFinished()
{
    calls << "finished";
    ++finishedCalls;
    // Keeps the state at that moment so tests can check what the prober reports while finishing.
    stateAtFinish = state();
}

bool RecordingProber::isCanceled()
{
    ++checks;
    // Every call is counted. With cancelAtCheck 4, checks one to three answer false and the fourth
    // and later answer true.
    return cancelAtCheck >= 0 && checks >= cancelAtCheck;
}

namespace {

class SeekingProber : public FFProber
{
public:
    int64_t target = 0;
    int nth = 0;
    int picture = -1;

protected:
    int onStreamOpened(AVStream*) override { return 0; }
    int onPacket(AVPacket*, AVCodecParameters*) override { return 0; }
    int onFrame(AVStream*, AVCodecParameters*, AVFrame** frame, AVFormatContext*) override
    {
        // Frames flagged corrupt or discard never count as the target, so a picture decoded
        // without its references cannot pass as a match.
        if ((*frame)->flags & (AV_FRAME_FLAG_CORRUPT | AV_FRAME_FLAG_DISCARD) || frameTimestamp(*frame) != target)
            return 0;
        // nth counts the matches to pass over. With nth 1, the first frame at the target timestamp
        // is skipped and the second is taken: the second of two frames sharing a timestamp.
        if (nth-- > 0)
            return 0;
        picture = fixtures::readFrameIndex(*frame);
        return 1;
    }
    void onFinished() override {}
    bool isCanceled() override { return false; }
};

} // namespace

int pictureAfterSeek(const QString& file, int track, int64_t keyframePts, int64_t targetPts, int nth)
{
    SeekingProber prober;
    // A failed open or container seek gives the same -1 as finding no matching frame.
    if (!prober.open(file, unsigned(track), false))
        return -1;
    if (prober.seek(keyframePts) < 0)
        return -1;
    prober.target = targetPts;
    prober.nth = nth;
    prober.run(1);
    // Still -1 when run ends without a matching frame.
    return prober.picture;
}

} // namespace probetest
