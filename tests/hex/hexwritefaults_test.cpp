// The hex dump against the faults a write meets: each ends FAILED with the system's reason,
// leaves nothing under the chosen name, and never touches the media file.
#include "hex/hexexporter.h"
#include "hexsupport.h"
#include "writefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// How one dump finished: its last state and the exporter's failure reason.
struct DumpEnd {
    AsyncModel::State state = AsyncModel::UNINITIALIZED;
    QString reason;
};

// Starts an export and waits up to 60 s for DONE or FAILED; on timeout the expectation fails and
// whatever state the exporter holds is returned.
DumpEnd dump(const QString& input, const QString& output)
{
    HexExporter exporter;
    exporter.setInputFile(input);
    exporter.exportToFile(output);
    const bool ended = QTest::qWaitFor(
        [&] { return exporter.state() == AsyncModel::DONE || exporter.state() == AsyncModel::FAILED; }, 60000);
    EXPECT_TRUE(ended);
    return {exporter.state(), exporter.failedReason()};
}

// Byte i is i * 7 kept to its low 8 bits, so byte 40 is 280 - 256 = 24.
QByteArray bytes(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7);
    return b;
}

// The media file beside the folder the faults apply to (a full file system is mounted over
// that folder in the child, so the media stays outside it).
QString mediaBeside(const QString& folder)
{
    return writefaults::mediaBeside(folder, QStringLiteral("evidence.bin"));
}

// In a child: dumps the media into the faulty folder.
void dumpUnderFault(writefaults::Fault fault)
{
    // An empty folder means the fault could not be set up, and the child stops here.
    const QString folder = writefaults::preparedChildFolder(fault);
    ASSERT_FALSE(folder.isEmpty());
    // Names are taken before the dump so the check after it shows that neither the dump nor any
    // temporary file was left.
    const QStringList before = writefaults::namesIn(folder);
    const DumpEnd end = dump(mediaBeside(folder), QDir(folder).filePath(QStringLiteral("hex.txt")));
    EXPECT_EQ(end.state, AsyncModel::FAILED);
    EXPECT_TRUE(end.reason.contains(writefaults::reasonOf(fault))) << end.reason.toStdString();
    EXPECT_EQ(writefaults::namesIn(folder), before); // no dump, no temporary file
}

// Each test gets a 64 KiB media file beside an empty "out" folder; the media's stamp taken in
// SetUp is compared in TearDown, so every test also fails if the media changed.
class HexWriteFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        media = mediaBeside(folder);
        QFile file(media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes(64 * 1024)), 64 * 1024);
        file.close();
        before = writefaults::stampOf(media);
    }
    void TearDown() override { EXPECT_EQ(writefaults::stampOf(media), before); }

    QTemporaryDir root;
    QString folder;
    QString media;
    writefaults::Stamp before;
};

} // namespace

TEST_F(HexWriteFaults, AMissingFolderOrAFolderInPlaceIsNamed)
{
    // A directory named like the target file, so writing to it meets a folder.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("taken.txt")));
    struct Case {
        QString target;
        QString reason;
    };
    const Case cases[] = {
        {root.filePath(QStringLiteral("missing/hex.txt")), QStringLiteral("does not exist")},
        {QDir(folder).filePath(QStringLiteral("taken.txt")), QStringLiteral("is a folder")},
    };
    for (const Case& c : cases) {
        const DumpEnd end = dump(media, c.target);
        EXPECT_EQ(end.state, AsyncModel::FAILED) << c.target.toStdString();
        EXPECT_TRUE(end.reason.contains(c.reason)) << end.reason.toStdString();
    }
    // The failed dump must not create the missing parent folder.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(writefaults::namesIn(folder), QStringList{QStringLiteral("taken.txt")});
    // The folder standing in the target's place must stay empty.
    EXPECT_TRUE(writefaults::namesIn(QDir(folder).filePath(QStringLiteral("taken.txt"))).isEmpty());
}

TEST_F(HexWriteFaults, AFileSizeLimitEndsFailedFileTooLarge)
{
    // The fault is exercised in a child process running the named child test, so the limit or full
    // file system applies only there.
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("HexWriteFaultsChild.DISABLED_FileSizeLimit"),
                                 writefaults::Fault::FileSizeLimit, folder);
    // After the child ends, the parent still sees nothing in the folder.
    EXPECT_TRUE(writefaults::namesIn(folder).isEmpty());
}

TEST_F(HexWriteFaults, AFullDiskEndsFailedNoSpaceLeft)
{
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("HexWriteFaultsChild.DISABLED_FullDisk"),
                                 writefaults::Fault::FullDisk, folder);
}

// The DISABLED_ prefix keeps these out of normal runs; they are meant to run only as the children
// the tests above start.
TEST(HexWriteFaultsChild, DISABLED_FileSizeLimit)
{
    dumpUnderFault(writefaults::Fault::FileSizeLimit);
}

TEST(HexWriteFaultsChild, DISABLED_FullDisk)
{
    dumpUnderFault(writefaults::Fault::FullDisk);
}
