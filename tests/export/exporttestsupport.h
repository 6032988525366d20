#pragma once

#include "base/asyncmodel.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class PacketIndex;

namespace exporttest {

// The indexed clip (luma bars carry the frame number) with 130 frames, GOP 12 with B-frames.
QString indexedClip();
// The indexed clip with 250 frames.
QString indexedClip250();
// A 1280x720 clip of 300 frames: long enough to cancel an export in the middle.
QString longClip();

// Builds the index of the track and waits for it; true when it is DONE.
bool buildIndex(PacketIndex* index, const QString& media, int track = 0);
// Waits until the job is DONE or FAILED; false when it did not end in time.
bool waitForEnd(const AsyncModel& job, int timeoutMs = 120000);

// The frame number an exported image of the indexed clip shows (-1 when it carries none).
int frameIndexOf(const QImage& image);
// The frame numbers the decoded pictures of a video show, in order (decoded into folder).
QList<int> shownFrames(const QString& video, const QString& folder);
// PSNR in dB of two images of one size over their RGB channels (infinity when identical).
double psnr(const QImage& a, const QImage& b);
// The file names in a folder, sorted.
QStringList filesIn(const QString& directory);
QByteArray sha256(const QString& file);
// Runs ffmpeg; false when it fails.
bool runFfmpeg(const QStringList& arguments);

} // namespace exporttest
