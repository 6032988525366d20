#pragma once

#include <QImage>
#include <QString>

// Media with several kinds of track layout, generated at test time.
namespace trackfixtures {

QString titledTracks();      // audio 0, video 1 titled "Front camera", audio 2, video 3 untitled
QString coverArt();          // audio 0, video 1, cover art 2
QString coverArtOnly();      // audio 0, cover art 1
QString twoPrograms();       // MPEG-TS: program 1 = video 0 + audio 1, program 2 = video 2 + audio 3
QString lowRateClip(int seconds); // 1 fps indexed clip, one keyframe, no B-frames
QString stillClip40s();      // a single indexed frame shown for 40 s
QString undecodableTrack();  // one MJPEG track whose packets are noise

// The frame number an indexed clip carries, read from its 320-wide RGB thumbnail (the bit
// columns survive the horizontal scale unchanged); -1 for a null image.
int thumbnailFrameIndex(const QImage& thumbnail);

} // namespace trackfixtures
