#pragma once

#include "player/ffprober.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class PacketIndex;

// Helpers shared by the prober and packet-index tests: indexed fixtures in several containers,
// ffprobe's view of a file, and a prober that records what it is told.
namespace probetest {

struct ProbedFrame {
    int64_t pts = 0; // frame timestamp
    bool keyframe = false;
    char pictType = '?';
    int64_t pktPos = -1;
    int64_t pktSize = -1;
    int pixelIndex = -1; // the frame number the picture carries
};

// An indexed clip (the frame number in the pixels) encoded with x264 into `fileName`.
QString indexedClip(const QString& fileName, int frames, const QStringList& extraArguments, int fps = 25);
// Indexed clip variants used by several tests.
QString openGopClip();      // MP4, GOP 12, 2 B-frames, open groups
QString transportStream();  // MPEG-TS, GOP 12, 2 B-frames
QString aviClip();          // AVI: decode timestamps only
QString equalPtsClip();     // MKV at 2000 fps: pairs of frames share a millisecond timestamp
QString rawH264();          // elementary stream: no timestamps at all
QString fastStartClip();    // MP4 with its index at the front

// The indexed clips (track 0) that the prober and packet-index tests compare with ffprobe,
// frame for frame.
struct IndexedFixture {
    const char* name;
    QString (*file)();
    size_t frames;
    bool seekable; // the container seeks to keyframes (a transport stream has no index)
};
const std::vector<IndexedFixture>& indexedFixtures();

// The clips frame-exact seeking is checked on (track 0, the frame number in the pixels):
// B-frames, open groups of pictures, transport streams, interlaced MPEG-2, frames sharing a
// timestamp, a container with decode timestamps only.
struct SeekFixture {
    const char* name;
    QString (*file)();
    bool interlaced;
};
const std::vector<SeekFixture>& seekFixtures();
// The frame numbers of the keyframes that the index names as decoding starts, ascending.
std::vector<int64_t> keyframeNumbers(const PacketIndex& index);

// ffprobe -show_frames of the stream the selector picks (the first video stream by default).
std::vector<ProbedFrame> ffprobeFrames(const QString& file, const QString& selector = QStringLiteral("v:0"));
// Copies a fixture to a new file in the fixture folder and returns its path.
QString copyFixture(const QString& source, const QString& fileName);

class RecordingProber : public FFProber
{
public:
    QStringList calls;             // "opened", "packet", "frame", "finished"
    std::vector<ProbedFrame> frames;
    int packets = 0;
    int finishedCalls = 0;
    State stateAtFinish = Idle;
    int streamAnswer = 0;          // onStreamOpened's answer
    int stopAfterFrames = -1;      // onFrame answers 1 at this many frames
    int cancelAtCheck = -1;        // isCanceled answers true from this check on
    int checks = 0;
    bool keepLastFrame = false;    // take a reference of each frame (must stay valid)
    AVFrame* keptFrame = nullptr;

    ~RecordingProber() override;

protected:
    int onStreamOpened(AVStream* stream) override;
    int onPacket(AVPacket* packet, AVCodecParameters* parameters) override;
    int onFrame(AVStream* stream, AVCodecParameters* parameters, AVFrame** frame, AVFormatContext* format) override;
    void onFinished() override;
    bool isCanceled() override;
};

// Decodes the track from the keyframe at or before keyframePts, as precise seeking does, and
// returns the picture index of the (nth+1)-th frame whose timestamp is targetPts (-1 if none).
int pictureAfterSeek(const QString& file, int track, int64_t keyframePts, int64_t targetPts, int nth);

} // namespace probetest
