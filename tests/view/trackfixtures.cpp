/*
 * Builds the track-layout media by assembling ffmpeg arguments and passing them, with a file name,
 * to fixtures::generate, whose result each function returns. Inputs come from lavfi graphs and are
 * numbered in the order the lists are joined. The `-map` options then fix the output stream order
 * that the header lists. thumbnailFrameIndex reads back the frame number that indexedSource draws
 * into every frame.
 */
#include "trackfixtures.h"

#include "fixtures.h"

#include <QStringList>

namespace trackfixtures {
namespace {

// Shared H.264 output options; the fixed yuv420p pixel format is appended to every clip that uses
// them.
const QStringList kH264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};

// One lavfi input. Each call adds the next input number, which the `-map 0:a`, `1:v` and similar
// options refer to.
QStringList lavfi(const QString& graph)
{
    return {"-f", "lavfi", "-i", graph};
}

// The indexed picture source at any frame rate (also fractional ones like "1/40").
QStringList indexedSource(const QString& rate, int frames)
{
    // Column floor(X/20) of frame N is white when that bit of N is set; 320 pixels give 16 columns
    // of 20. For example, frame 5 lights columns 0 and 2. The commas inside geq are escaped so the
    // graph parser does not split the expression there.
    return lavfi(QStringLiteral("nullsrc=size=320x240:rate=%1,trim=end_frame=%2,format=gray,"
                                "geq=lum='255*mod(floor(N/pow(2\\,floor(X/20)))\\,2)',format=yuv420p")
                     .arg(rate)
                     .arg(frames));
}

} // namespace

QString titledTracks()
{
    return fixtures::generate(
        "titled-tracks.mkv",
        lavfi("sine=frequency=440:duration=1") + indexedSource("25", 25) + lavfi("sine=frequency=880:duration=1") +
            lavfi("testsrc2=size=160x120:rate=25:duration=1") +
            QStringList{"-map", "0:a", "-map", "1:v", "-map", "2:a", "-map", "3:v", "-metadata:s:v:0", "title=Front camera",
                        "-c:a", "aac"} +
            kH264);
}

QString coverArt()
{
    return fixtures::generate("cover-art.mp4", lavfi("sine=duration=1") + lavfi("testsrc2=size=160x120:rate=25:duration=1") +
                                                   lavfi("color=red:size=64x64:duration=0.04") +
                                                   QStringList{"-map", "0:a", "-map", "1:v", "-map", "2:v", "-c:a", "aac",
                                                               "-c:v:0", "libx264", "-c:v:1", "png", "-disposition:v:1",
                                                               "attached_pic"});
}

QString coverArtOnly()
{
    return fixtures::generate("cover-art-only.m4a",
                              lavfi("sine=duration=1") + lavfi("color=red:size=64x64:duration=0.04") +
                                  QStringList{"-map", "0:a", "-map", "1:v", "-c:a", "aac", "-c:v", "png", "-disposition:v:0",
                                              "attached_pic"});
}

QString twoPrograms()
{
    return fixtures::generate(
        "two-programs.ts",
        lavfi("testsrc2=size=160x120:rate=25:duration=1") + lavfi("sine=frequency=440:duration=1") +
            lavfi("testsrc=size=160x120:rate=25:duration=1") + lavfi("sine=frequency=880:duration=1") +
            QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:v", "-map", "3:a", "-c:a", "mp2", "-program",
                        "title=One:program_num=1:st=0:st=1", "-program", "title=Two:program_num=2:st=2:st=3", "-f", "mpegts"} +
            kH264);
}

QString lowRateClip(int seconds)
{
    // A GOP of 1000 with no B-frames keeps a single keyframe for any clip shorter than 1000
    // frames, which at 1 fps means 1000 seconds.
    return fixtures::generate(QStringLiteral("low-rate-%1s.mkv").arg(seconds),
                              indexedSource("1", seconds) + QStringList{"-g", "1000", "-bf", "0"} + kH264);
}

QString stillClip40s()
{
    // A rate of 1/40 with one frame makes that frame last 40 seconds.
    return fixtures::generate("still-40s.mkv", indexedSource("1/40", 1) + kH264);
}

QString undecodableTrack()
{
    // The MJPEG packets pass through the noise bitstream filter, so their content is damaged
    // before it is written.
    return fixtures::generate("undecodable.mkv", lavfi("testsrc2=size=160x120:rate=25:duration=1") +
                                                     QStringList{"-c:v", "mjpeg", "-bsf:v", "noise=amount=1"});
}

int thumbnailFrameIndex(const QImage& thumbnail)
{
    // Images narrower than 320 cannot hold all 16 columns, so they also give -1.
    if (thumbnail.isNull() || thumbnail.width() < 320)
        return -1;
    const int y = thumbnail.height() / 2;
    int value = 0;
    // Samples the middle of each 20-wide column at mid-height: bit b is read at x = 20b + 10, so
    // bit 3 is read at x 70. Red at 128 or above counts as set, which splits the white and black
    // columns despite compression.
    for (int bit = 0; bit < 16; ++bit)
        if (qRed(thumbnail.pixel(bit * 20 + 10, y)) >= 128)
            value |= 1 << bit;
    return value;
}

} // namespace trackfixtures
