// The frame and video exports against the faults a write meets: each ends FAILED with the
// system's reason, leaves nothing complete-looking under the chosen name (the frames written
// before the fault are kept, and the reason names them), and never touches the media file.
#include "exporttestsupport.h"

#include "context/mainctx.h"
#include "export/frameexporter.h"
#include "export/videoexporter.h"
#include "fixtures.h"
#include "player/packetindex.h"
#include "writefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The three outputs under test: a folder of numbered frames, one image file, and a video file.
enum class Writer { Frames, Single, Video };

// Names a writer in failure messages. Video breaks out of the switch to the return below it.
const char* nameOf(Writer writer)
{
    switch (writer) {
    case Writer::Frames:
        return "frames";
    case Writer::Single:
        return "one frame";
    case Writer::Video:
        break;
    }
    return "video";
}

// The state and failure reason an export ended with, copied out before its exporter is destroyed.
struct ExportEnd {
    AsyncModel::State state = AsyncModel::UNINITIALIZED;
    QString reason;
};

// Exports frames 0..20 of the media to target (a folder for Frames) and waits for the end.
ExportEnd exportTo(MainCtx& ctx, Writer writer, const QString& media, const QString& target)
{
    // Each call builds its exporter on the stack, so it must wait for the end before returning.
    // All three writers take track 0 and frames 0 to 20; the video uses H264 at High.
    if (writer == Writer::Video) {
        VideoExporter exporter(&ctx);
        exporter.exportVideo(target, media, 0, 0, 20, VideoExporter::H264, VideoExporter::High);
        EXPECT_TRUE(exporttest::waitForEnd(exporter));
        return {exporter.state(), exporter.failedReason()};
    }
    FrameExporter exporter(&ctx);
    const auto mode = writer == Writer::Frames ? FrameExporter::Range : FrameExporter::Single;
    exporter.exportFrames(mode, target, QStringLiteral("f"), media, 0, 0, 20, FrameExporter::PNG, 85);
    EXPECT_TRUE(exporttest::waitForEnd(exporter));
    return {exporter.state(), exporter.failedReason()};
}

using writefaults::mediaBeside;

// The target of a writer in a folder.
QString targetIn(Writer writer, const QString& folder)
{
    // Frames takes the folder itself as its target; the other two writers take a file named inside
    // it.
    switch (writer) {
    case Writer::Frames:
        return folder;
    case Writer::Single:
        return QDir(folder).filePath(QStringLiteral("one.png"));
    case Writer::Video:
        break;
    }
    return QDir(folder).filePath(QStringLiteral("out.mp4"));
}

// In a child: every writer into the faulty folder.
void exportUnderFault(writefaults::Fault fault)
{
    // An empty folder path means the fault could not be prepared. The listing is taken before any
    // export, so each writer can be checked against it.
    const QString folder = writefaults::preparedChildFolder(fault);
    ASSERT_FALSE(folder.isEmpty());
    const QStringList before = writefaults::namesIn(folder);
    const QString media = mediaBeside(folder);
    MainCtx ctx;
    // One index, built from the media at the place mediaBeside gives, serves all three writers in
    // turn.
    ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), media));
    for (Writer writer : {Writer::Frames, Writer::Single, Writer::Video}) {
        const ExportEnd end = exportTo(ctx, writer, media, targetIn(writer, folder));
        EXPECT_EQ(end.state, AsyncModel::FAILED) << nameOf(writer);
        // The reason must contain the system's text for the fault, as reasonOf gives it.
        EXPECT_TRUE(end.reason.contains(writefaults::reasonOf(fault))) << nameOf(writer) << ": " << end.reason.toStdString();
        // Nothing partial: no temporary file, no truncated image or video under its name.
        EXPECT_EQ(writefaults::namesIn(folder), before) << nameOf(writer) << ": " << end.reason.toStdString();
    }
}

class ExportWriteFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Busy pictures: every image and the video are larger than the file-size limit.
        const QString clip = fixtures::path(fixtures::Media::AnalysisClosedGop);
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(root.isValid());
        // The media is placed where mediaBeside puts it for the folder. Its stamp is kept so
        // TearDown can compare it after the test.
        folder = root.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        media = mediaBeside(folder);
        ASSERT_TRUE(QFile::copy(clip, media));
        before = writefaults::stampOf(media);
    }
    // Every test in the fixture must leave the media's stamp as it was right after the copy.
    void TearDown() override { EXPECT_EQ(writefaults::stampOf(media), before); }

    QTemporaryDir root;
    QString folder;
    QString media;
    writefaults::Stamp before;
};

} // namespace

// A target inside a missing folder, or a file target that is an existing folder, must fail with a
// reason naming the case. No writer may create the missing folder or write into the taken one.
TEST_F(ExportWriteFaults, AMissingFolderOrAFolderInPlaceIsNamed)
{
    MainCtx ctx;
    ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), media));
    const QString missing = root.filePath(QStringLiteral("missing"));
    const QString taken = QDir(folder).filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(taken));
    struct Case {
        Writer writer;
        QString target;
        QString reason;
    };
    // Frames is not given taken, since a folder is its usual target.
    const Case cases[] = {
        {Writer::Frames, missing, QStringLiteral("does not exist")},
        {Writer::Single, targetIn(Writer::Single, missing), QStringLiteral("does not exist")},
        {Writer::Video, targetIn(Writer::Video, missing), QStringLiteral("does not exist")},
        {Writer::Single, taken, QStringLiteral("is a folder")},
        {Writer::Video, taken, QStringLiteral("is a folder")},
    };
    for (const Case& c : cases) {
        const ExportEnd end = exportTo(ctx, c.writer, media, c.target);
        EXPECT_EQ(end.state, AsyncModel::FAILED) << nameOf(c.writer) << " " << c.target.toStdString();
        EXPECT_TRUE(end.reason.contains(c.reason)) << nameOf(c.writer) << ": " << end.reason.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Only the folder made above remains: the failed exports left nothing beside it.
    EXPECT_EQ(writefaults::namesIn(folder), QStringList{QStringLiteral("taken")});
    EXPECT_TRUE(writefaults::namesIn(taken).isEmpty());
}

TEST_F(ExportWriteFaults, AFileSizeLimitEndsFailedFileTooLarge)
{
    // The parent starts the disabled child test by name, with the fault applied to folder.
    // Afterwards it also expects the folder to be empty.
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("ExportWriteFaultsChild.DISABLED_FileSizeLimit"),
                                 writefaults::Fault::FileSizeLimit, folder);
    EXPECT_TRUE(writefaults::namesIn(folder).isEmpty());
}

TEST_F(ExportWriteFaults, AFullDiskEndsFailedNoSpaceLeft)
{
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("ExportWriteFaultsChild.DISABLED_FullDisk"),
                                 writefaults::Fault::FullDisk, folder);
}

// The DISABLED_ prefix keeps gtest from running these in a normal run; only the parent tests above
// start them.
TEST(ExportWriteFaultsChild, DISABLED_FileSizeLimit)
{
    exportUnderFault(writefaults::Fault::FileSizeLimit);
}

TEST(ExportWriteFaultsChild, DISABLED_FullDisk)
{
    exportUnderFault(writefaults::Fault::FullDisk);
}
