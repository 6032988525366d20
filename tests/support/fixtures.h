#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct AVFrame;

// Small media generated at test time with Debian's ffmpeg into the build tree (nothing binary
// is committed). Each file is made once and reused; generation is safe across parallel tests.
namespace fixtures {

enum class Media {
    IndexedH264,         // 320x240, 25 fps, 100 frames, H.264 GOP 12 with B-frames, index in the pixels
    IndexedH264WithAac,  // the same with a 440 Hz AAC track
    AudioOnly,           // 2 s of AAC, no video
    TwoVideoTracks,      // two H.264 tracks (320x240 and 160x120) and one AAC track
    Benchmark1080p,      // 1920x1080, 25 fps, 10 s, for benchmarks
    IndexedH264Short,    // as IndexedH264 with 50 frames
    IndexedInterlaced,   // the indexed source as interlaced MPEG-2, top field first, 50 frames
    // Per-frame analysis: 320x240, 25 fps, 4 s of testsrc2 through x264, GOP 12, 2 B-frames.
    AnalysisClosedGop,   // closed groups (fixed GOP, no scene cuts, no adaptive B-frames)
    AnalysisOpenGop,     // x264's own choices
    AnalysisAudioVideo,  // the closed clip with a 1 kHz stereo AAC track
    AnalysisClosedTs,    // the closed clip copied into MPEG-TS
    AnalysisRotated,     // the closed clip with a display-orientation SEI of 90 degrees
    // 50 frames of the indexed H.264 source, two AAC tracks (440 and 880 Hz) and a mov_text
    // subtitle track of two cues, in MP4.
    VideoTwoAudioSubtitle,
    // AVI with MP3 sound: the indexed source (100 frames) through x264, GOP 12. Without
    // B-frames the container counts one frame more than it holds packets (an empty chunk).
    IndexedAviMp3,
    IndexedAviMp3BFrames, // the same with 2 B-frames
};

// Path of the fixture, generating it first when missing. Fails the calling test (and returns
// an empty string) when ffmpeg fails.
QString path(Media media);

// Generates a custom fixture named `fileName` from ffmpeg arguments (without the output name).
QString generate(const QString& fileName, const QStringList& ffmpegArguments);

// A copy of `source` named `fileName` in the fixture folder with a share of its bytes flipped
// at seeded places in [from, end) (from as a share of the size): the same damage on every run.
// Made once, atomically (tests run in parallel). Fails the calling test when it cannot.
QString flippedCopy(const QString& source, const QString& fileName, double share, quint32 seed, double from = 0.0);

// The folder fixtures are written to.
QString directory();

// Where a test leaves what it makes for a person to look at (screenshots): `fileName` in the
// artefact folder beside the fixture folder in the build tree, which is made when missing. Never
// the working folder, which is wherever the test was started from.
QString artefactPath(const QString& fileName);

// ffmpeg input arguments of the indexed picture source (luma bars encode the frame number).
QStringList indexedVideoSource(int frames, int fps = 25);

// Reads the frame number that an indexed clip carries in its luma plane (-1 when the frame
// is not in a planar YUV or gray format, or is too small).
int readFrameIndex(const AVFrame* frame);
// The same on a luma plane given directly.
int readFrameIndex(const unsigned char* luma, int lineSize, int width, int height);

} // namespace fixtures
