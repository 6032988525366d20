#pragma once

#include "base/asyncmodel.h"
#include "context/mainctx.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

class AsyncModelFileSaver;
class FilterFactory;
class FilterStack;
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

// A context with the long clip's track indexed, and a folder for the output: an export of the
// whole clip runs long enough to be cancelled in the middle.
class LongClipTest : public ::testing::Test
{
protected:
    void SetUp() override;

    MainCtx ctx;
    QString clip;
    int frames = 0;
    QTemporaryDir out;
};

// A copy of a clip as "damaged.mp4" in a folder of its own, with bytes overwritten at places
// the seed chooses inside its coded pictures (the mdat box), so the file still opens and the
// decoder meets the damage; and a context with the copy's index built as far as it goes (it
// may fail: an export then fails too). path is empty (with a test failure) when the copy
// cannot be made.
struct DamagedClip {
    DamagedClip(const QString& clip, unsigned seed);

    QTemporaryDir dir;
    QString path;
    MainCtx ctx;
};

// Makes the filter factory build a filter that fails on every picture ("Unsupported
// AVPixelFormat") in place of the tone filter, as the exporters copy the chain through it, and
// adds an applied one to the stack. Returns the factory before, to be put back once the export
// has ended; nullptr (with that factory back) when the filter could not be added.
FilterFactory* addFailingFilter(FilterStack* stack);

// A private copy of a fixture as the media under examination ("evidence.mp4"), with its
// digest and time of change as copied.
struct Evidence {
    explicit Evidence(const QString& fixture);
    bool copied() const { return !digest.isEmpty(); }

    QTemporaryDir folder;
    QString path;
    QByteArray digest;
    QDateTime modified;
};

// Opens the media in the context and waits until the player shows it and its index is built.
bool openAndWait(MainCtx& ctx, const QString& media);
// Answers the saver's file dialogs with path.
void answerDialog(AsyncModelFileSaver* saver, const QString& path);
// The arguments of the user errors the action raised; the message boxes it left open are closed.
QList<QList<QVariant>> userErrorsOf(MainCtx& ctx, const std::function<void()>& action);

// The first child of parent of type W showing text (nullptr when none).
template <typename W>
W* childWithText(QWidget* parent, const QString& text)
{
    for (W* child : parent->findChildren<W*>())
        if (child->text() == text)
            return child;
    return nullptr;
}

} // namespace exporttest
