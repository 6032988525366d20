// The session writer against the faults a write meets: each fails with the system's reason,
// leaves nothing under the chosen name, and never touches the media file.
#include "context/mainctx.h"
#include "context/sessionsaver.h"
#include "fixtures.h"
#include "writefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using writefaults::mediaBeside;

// Saves the session of a context with the media open; the failure's text, or empty.
QString saveTo(const QString& target, const QString& media)
{
    // A fresh context for each call, so each save starts from a context holding only this media.
    MainCtx ctx;
    ctx.openVideo(media);
    SessionSaver saver(&ctx);
    const Expected<void> saved = saver.save(target);
    // Success gives an empty string; callers look for the expected reason inside the returned
    // text.
    return saved ? QString() : saved.error();
}

// Body of the DISABLED_ child tests: the save is tried in the folder that preparedChildFolder
// returns for the fault.
void saveUnderFault(writefaults::Fault fault)
{
    const QString folder = writefaults::preparedChildFolder(fault);
    // An empty path means the fault could not be prepared, and the ASSERT returns from this
    // function before any save.
    ASSERT_FALSE(folder.isEmpty());
    // The listing taken before the save must still be there after it, so a failed write leaves no
    // partial file behind.
    const QStringList before = writefaults::namesIn(folder);
    const QString failure = saveTo(QDir(folder).filePath(QStringLiteral("s.holvik")), mediaBeside(folder));
    EXPECT_TRUE(failure.contains(writefaults::reasonOf(fault))) << failure.toStdString();
    EXPECT_EQ(writefaults::namesIn(folder), before);
}

// Every test works in root/out, with a copy of the short H.264 clip at the path mediaBeside gives;
// the stamp of that copy is taken in SetUp and compared in TearDown.
class SessionWriteFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString clip = fixtures::path(fixtures::Media::IndexedH264Short);
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        media = mediaBeside(folder);
        ASSERT_TRUE(QFile::copy(clip, media));
        before = writefaults::stampOf(media);
    }
    void TearDown() override { EXPECT_EQ(writefaults::stampOf(media), before); }

    QTemporaryDir root;
    QString folder;
    QString media;
    writefaults::Stamp before;
};

} // namespace

TEST_F(SessionWriteFaults, AMissingFolderOrAFolderInPlaceIsNamed)
{
    const QString taken = QDir(folder).filePath(QStringLiteral("taken.holvik"));
    // A folder under the session file's name, so the target path exists but cannot be written as a
    // file.
    ASSERT_TRUE(QDir().mkpath(taken));
    struct Case {
        QString target;
        QString reason;
    };
    const Case cases[] = {
        {root.filePath(QStringLiteral("missing/s.holvik")), QStringLiteral("does not exist")},
        {taken, QStringLiteral("is a folder")},
    };
    for (const Case& c : cases) {
        const QString failure = saveTo(c.target, media);
        EXPECT_TRUE(failure.contains(c.reason)) << c.target.toStdString() << ": " << failure.toStdString();
    }
    // The writer does not create a missing parent folder.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
    // Only the folder made above remains: the media copy is not inside folder, and no session file
    // appeared.
    EXPECT_EQ(writefaults::namesIn(folder), QStringList{QStringLiteral("taken.holvik")});
    EXPECT_TRUE(writefaults::namesIn(taken).isEmpty());
}

TEST_F(SessionWriteFaults, AFileSizeLimitFailsFileTooLarge)
{
    // A session is a few hundred bytes: the limit is below that.
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("SessionWriteFaultsChild.DISABLED_FileSizeLimit"),
                                 writefaults::Fault::FileSizeLimit, folder, 64);
    // The child's save left nothing in the folder.
    EXPECT_TRUE(writefaults::namesIn(folder).isEmpty());
}

TEST_F(SessionWriteFaults, AFullDiskFailsNoSpaceLeft)
{
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("SessionWriteFaultsChild.DISABLED_FullDisk"),
                                 writefaults::Fault::FullDisk, folder);
}

// The DISABLED_ prefix keeps gtest from running these in an ordinary run; the tests above name
// them to HOLVIK_RUN_WRITE_FAULT_CHILD.
TEST(SessionWriteFaultsChild, DISABLED_FileSizeLimit)
{
    saveUnderFault(writefaults::Fault::FileSizeLimit);
}

TEST(SessionWriteFaultsChild, DISABLED_FullDisk)
{
    saveUnderFault(writefaults::Fault::FullDisk);
}
