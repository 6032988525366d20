/*
 * Builds test media on demand by running ffmpeg into a shared fixture folder and reuses any file
 * already there, with a lock file per fixture so concurrent test processes generate each file only
 * once. path maps each Media to a file name and ffmpeg arguments and hands both to generate. The
 * synthetic pictures draw their own frame number as sixteen bars, which readFrameIndex reads back
 * from a decoded frame. flippedCopy derives damaged variants by seeded bit flips.
 */
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace fixtures {
namespace {

// 16 columns of 20 px fill exactly the 320 px width that indexedVideoSource draws; readFrameIndex
// refuses anything narrower.
constexpr int kBitWidth = 20; // pixels per bit column
// Only bits 0 to 15 are drawn, so a frame number reads back modulo 65536.
constexpr int kBits = 16;

// Input and encoding options for each Media, without the output path, which generate appends.
QStringList argumentsFor(Media media)
{
    // A key frame every 12 pictures with no scene-cut key frames in between, so the GOP layout is
    // the same on every run.
    const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-keyint_min", "12",
                              "-sc_threshold", "0", "-bf", "2", "-pix_fmt", "yuv420p"};
    // The analysis sources have no duration of their own, so "-t 4" bounds the output.
    const QStringList analysisH264 = {"-t", "4", "-c:v", "libx264", "-g", "12", "-bf", "2", "-sc_threshold", "0",
                                      "-b_strategy", "0", "-pix_fmt", "yuv420p"};
    switch (media) {
    case Media::IndexedH264:
        return indexedVideoSource(100) + h264;
    case Media::IndexedH264WithAac:
        return indexedVideoSource(100) + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4"} +
               h264 + QStringList{"-c:a", "aac", "-b:a", "96k", "-shortest"};
    case Media::AudioOnly:
        return {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac"};
    case Media::TwoVideoTracks:
        return indexedVideoSource(50) +
               QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=2", "-map", "0:v", "-map", "1:v", "-map", "2:a"} +
               h264 + QStringList{"-c:a", "aac", "-shortest"};
    case Media::Benchmark1080p:
        return QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=10"} + h264;
    case Media::IndexedH264Short:
        return indexedVideoSource(50) + h264;
    case Media::IndexedInterlaced:
        return indexedVideoSource(50) + QStringList{"-c:v", "mpeg2video", "-q:v", "2", "-g", "12", "-bf", "2",
                                                     "-flags", "+ilme+ildct", "-top", "1", "-pix_fmt", "yuv420p"};
    case Media::AnalysisClosedGop:
        return QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25"} + analysisH264;
    case Media::AnalysisOpenGop:
        return {"-f", "lavfi", "-i", "testsrc2", "-t", "4", "-c:v", "libx264", "-g", "12", "-bf", "2"};
    case Media::AnalysisAudioVideo:
        return QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                           "sine=frequency=1000:sample_rate=48000"} +
               analysisH264 + QStringList{"-c:a", "aac", "-ac", "2", "-b:a", "128k"};
    case Media::AnalysisClosedTs:
        // argumentsFor is evaluated before generate takes its lock, so this inner fixture is
        // finished and unlocked before the outer one is made.
        return {"-i", path(Media::AnalysisClosedGop), "-c", "copy", "-f", "mpegts"};
    case Media::AnalysisRotated:
        return {"-i", path(Media::AnalysisClosedGop), "-c", "copy", "-bsf:v", "h264_metadata=display_orientation=insert:rotate=90"};
    case Media::VideoTwoAudioSubtitle: {
        // The cue file is rewritten on each call, even when the finished clip already exists.
        const QString cues = directory() + QStringLiteral("/two-cues.srt");
        QDir().mkpath(directory());
        QSaveFile srt(cues); // whole or not at all, whichever test writes it
        if (!srt.open(QIODevice::WriteOnly) ||
            srt.write("1\n00:00:00,000 --> 00:00:00,800\nfirst cue\n\n2\n00:00:01,000 --> 00:00:01,800\nsecond cue\n") < 0 ||
            !srt.commit())
            ADD_FAILURE() << "cannot write " << cues.toStdString();
        return indexedVideoSource(50) +
               QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-f", "lavfi", "-i",
                           "sine=frequency=880:sample_rate=48000:duration=2", "-i", cues, "-map", "0:v", "-map", "1:a",
                           "-map", "2:a", "-map", "3:s"} +
               h264 + QStringList{"-c:a", "aac", "-c:s", "mov_text"};
    }
    // The two AVI fixtures differ only in "-bf": 0 gives no B-frames, 2 allows them.
    case Media::IndexedAviMp3:
    case Media::IndexedAviMp3BFrames:
        return indexedVideoSource(100) + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4"} +
               QStringList{"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf",
                           media == Media::IndexedAviMp3 ? "0" : "2", "-pix_fmt", "yuv420p", "-c:a", "libmp3lame", "-shortest"};
    }
    // Any Media value not listed above yields no arguments.
    return {};
}

// The suffix matters: generate keeps it on the temporary name, and ffmpeg picks the container from
// it.
QString fileNameFor(Media media)
{
    switch (media) {
    case Media::IndexedH264:
        return QStringLiteral("indexed-h264.mp4");
    case Media::IndexedH264WithAac:
        return QStringLiteral("indexed-h264-aac.mp4");
    case Media::AudioOnly:
        return QStringLiteral("audio-only.m4a");
    case Media::TwoVideoTracks:
        return QStringLiteral("two-video-tracks.mkv");
    case Media::Benchmark1080p:
        return QStringLiteral("bench-1080p.mp4");
    case Media::IndexedH264Short:
        return QStringLiteral("indexed-h264-50.mp4");
    case Media::IndexedInterlaced:
        return QStringLiteral("indexed-interlaced-50.mp4");
    case Media::AnalysisClosedGop:
        return QStringLiteral("analysis-closed.mp4");
    case Media::AnalysisOpenGop:
        return QStringLiteral("analysis-gop.mp4");
    case Media::AnalysisAudioVideo:
        return QStringLiteral("analysis-av.mp4");
    case Media::AnalysisClosedTs:
        return QStringLiteral("analysis-closed.ts");
    case Media::AnalysisRotated:
        return QStringLiteral("analysis-dm.mp4");
    case Media::VideoTwoAudioSubtitle:
        return QStringLiteral("video-two-audio-subtitle.mp4");
    case Media::IndexedAviMp3:
        return QStringLiteral("indexed-h264-mp3.avi");
    case Media::IndexedAviMp3BFrames:
        return QStringLiteral("indexed-h264-bframes-mp3.avi");
    }
    return {};
}

} // namespace

// Fixed when the tests are built.
QString directory()
{
    return QStringLiteral(HOLVIK_FIXTURE_DIR);
}

// The failure is recorded without stopping the test, and the path is returned anyway.
QString artefactPath(const QString& fileName)
{
    const QString folder = QStringLiteral(HOLVIK_ARTEFACT_DIR);
    if (!QDir().mkpath(folder))
        ADD_FAILURE() << "cannot make the artefact folder " << folder.toStdString();
    return folder + QLatin1Char('/') + fileName;
}

// Example: for frame N = 5 (binary 101), columns 0 and 2 (x 0–19 and 40–59) are white and every
// other column is black. trim caps the count at `frames`, and the escaped commas keep geq's
// arguments apart inside the filter graph.
QStringList indexedVideoSource(int frames, int fps)
{
    // Gray bars: bit k of the frame number N is white in column k (20 px wide), LSB first.
    const QString graph = QStringLiteral("nullsrc=size=320x240:rate=%1,trim=end_frame=%2,format=gray,"
                                         "geq=lum='255*mod(floor(N/pow(2\\,floor(X/%3)))\\,2)',format=yuv420p")
                              .arg(fps)
                              .arg(frames)
                              .arg(kBitWidth);
    return {"-f", "lavfi", "-i", graph};
}

QString generate(const QString& fileName, const QStringList& ffmpegArguments)
{
    QDir().mkpath(directory());
    const QString target = directory() + QLatin1Char('/') + fileName;
    // lock() blocks until the lock is held, and the lock is released when `lock` goes out of
    // scope, so the existence check below and the whole ffmpeg run are done under it.
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
        ADD_FAILURE() << "cannot lock fixture " << target.toStdString();
        return {};
    }
    // A process that waited on the lock finds the file the first one has just finished and reuses
    // it.
    if (QFileInfo::exists(target))
        return target;
    // Written under a temporary name and renamed, so a half-written file is never reused.
    const QString partial = target + QStringLiteral(".part.") + QFileInfo(fileName).suffix();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // "-y" overwrites a partial file left by an earlier failed run; "-nostdin" keeps ffmpeg from
    // reading the terminal; "-loglevel error" keeps the merged output short for the failure
    // message.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + ffmpegArguments + QStringList{partial});
    // Waits up to five minutes; on any failure the partial file is removed so the next attempt
    // starts over.
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed for " << fileName.toStdString() << ": " << ffmpeg.readAll().toStdString();
        QFile::remove(partial);
        return {};
    }
    if (!QFile::rename(partial, target)) {
        ADD_FAILURE() << "cannot rename fixture " << partial.toStdString();
        return {};
    }
    return target;
}

// Any file already at fileName is reused whatever share, seed and from are given, so each
// combination needs its own name. Example: a 100000-byte file with from 0.8 and share 0.005 gives
// start 80000 and max(1, 20000 × 0.005) = 100 flips, each of one random bit at a random offset in
// [80000, 100000). The same seed always yields the same bytes, and a repeated offset can flip a
// bit back.
QString flippedCopy(const QString& source, const QString& fileName, double share, quint32 seed, double from)
{
    const QString target = directory() + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(target))
        return target;
    QFile in(source);
    QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    if (bytes.isEmpty()) {
        ADD_FAILURE() << "empty fixture " << source.toStdString();
        return {};
    }
    QRandomGenerator generator(seed);
    const qsizetype start = qsizetype(double(bytes.size()) * from);
    const qsizetype flips = std::max<qsizetype>(1, qsizetype(double(bytes.size() - start) * share));
    for (qsizetype i = 0; i < flips; ++i) {
        const qsizetype at = start + qsizetype(generator.bounded(quint32(bytes.size() - start)));
        bytes[at] = char(bytes[at] ^ (1 << generator.bounded(8)));
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        ADD_FAILURE() << "cannot write " << target.toStdString();
        return {};
    }
    return target;
}

// Generates the fixture on first use and returns an empty string when that fails.
QString path(Media media)
{
    return generate(fileNameFor(media), argumentsFor(media));
}

// Samples the middle row at each column's centre (x = 10, 30, …), away from the edges that
// compression blurs, and treats 128 or more as a set bit. Example: bright pixels at x = 10 and x =
// 50 only give 1 | 4 = 5.
int readFrameIndex(const unsigned char* luma, int lineSize, int width, int height)
{
    if (!luma || width < kBits * kBitWidth || height < 2)
        return -1;
    const unsigned char* row = luma + ptrdiff_t(height / 2) * lineSize;
    int value = 0;
    for (int bit = 0; bit < kBits; ++bit)
        if (row[bit * kBitWidth + kBitWidth / 2] >= 128)
            value |= 1 << bit;
    return value;
}

// Only non-RGB formats whose first component is one byte per pixel in plane 0, a luma plane such
// as yuv420p's, are read; any other format gives -1.
int readFrameIndex(const AVFrame* frame)
{
    if (!frame)
        return -1;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_RGB) || desc->nb_components < 1 || desc->comp[0].plane != 0 ||
        desc->comp[0].step != 1)
        return -1;
    return readFrameIndex(frame->data[0], frame->linesize[0], frame->width, frame->height);
}

} // namespace fixtures
