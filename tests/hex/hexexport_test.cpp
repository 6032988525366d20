/*
 * Checks the text layout of hex dump lines, the exporter that writes such a dump from a file in
 * the background, and file hashing. HexExporter and FileHashing are both AsyncModel objects. A
 * test starts a job, waits with waitUntilSettled until the state is DONE or FAILED, then reads the
 * result, error code or failure reason. Dumps are compared by size and SHA-256 rather than byte
 * for byte. The failure and cancel tests also check that an earlier output file, the input file
 * and folders on the output path are left as they were.
 */
#include "hex/filehashing.h"
#include "hex/hexdumpformat.h"
#include "hex/hexexporter.h"
#include "hexsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Byte i holds i, so for the sizes used here, 48 and 100, every byte is distinct and the bytes run
// in order.
QByteArray range(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(i);
    return b;
}

QByteArray sha256Hex(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); }

bool waitUntilSettled(AsyncModel& model)
{
    // qWaitFor keeps processing events while it polls, so queued state changes from worker threads
    // arrive; after 20 seconds it gives up and returns false.
    return QTest::qWaitFor([&] { return model.state() == AsyncModel::DONE || model.state() == AsyncModel::FAILED; }, 20000);
}

} // namespace

TEST(HexDumpFormat, HeaderAndLinesAt8AndMoreAddressDigits)
{
    // With 8 address digits the header is 78 characters: 8 for the address, " | ", 48 for sixteen
    // "XX " cells, "| ", 16 characters and a newline. An empty input exports just this header, the
    // 78-byte case below.
    EXPECT_EQ(HexDumpFormat::header(8),
              "address  | 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | 0123456789ABCDEF\n");
    struct Case { qint64 size; int width; };
    // The width is the number of hex digits in the last address, at least 8: a size of 2^32 ends
    // at FFFFFFFF and keeps 8 digits, and one byte more needs 9.
    for (const Case& c : {Case{0, 8}, Case{1, 8}, Case{qint64(1) << 32, 8}, Case{(qint64(1) << 32) + 1, 9},
                          Case{qint64(40) << 30, 9}})
        EXPECT_EQ(HexDumpFormat::addressWidth(c.size), c.width) << c.size;

    const uchar bytes[] = {0x1a, 0x4f, 0x20, 0x7e};
    QByteArray line(HexDumpFormat::lineLength(9), '#');
    // In a 4-byte line at width 9, the 12 missing bytes pad the hex part with 36 spaces and the
    // text part with 12. The control byte 0x1a prints as '.', and the line keeps the header's
    // length.
    HexDumpFormat::formatLine(line.data(), 0x100000010ull, bytes, 4, 9);
    EXPECT_EQ(line, QByteArray("100000010 | 1A 4F 20 7E ") + QByteArray(36, ' ') + "| .O ~" + QByteArray(12, ' ') + "\n");
    EXPECT_EQ(HexDumpFormat::header(9).size(), line.size());

    // A full line filled over an earlier line of the same width reads as one formatted afresh.
    uchar full[16];
    // Values i * 17 + 5, wrapping past 255, give a line of control, printable and high bytes.
    for (int i = 0; i < 16; ++i)
        full[i] = uchar(i * 17 + 5);
    QByteArray fresh(HexDumpFormat::lineLength(9), '#');
    HexDumpFormat::formatLine(fresh.data(), 0x123456789ull, full, 16, 9);
    // fillFullLine writes over the partial line still in the buffer, so every character of it,
    // padding included, must be replaced.
    HexDumpFormat::fillFullLine(line.data(), 0x123456789ull, full, 9);
    EXPECT_EQ(line, fresh);
}

TEST(HexExporter, DumpsByteForByte)
{
    struct Case { QByteArray input; qint64 size; QByteArray sha256; };
    // Each expected size is a whole number of 78-byte lines: 312 is the header plus three lines
    // for 48 bytes, 234 the header plus two lines, and 78 the header alone.
    const Case cases[] = {
        {range(48), 312, "5108d40303102bca1dc8d598973764b9f3f5b9aa3add2c9a05b27b3752364d0e"},
        {QByteArray::fromHex("4865780064756D700974657374 0D0A7E207F80FF"), 234,
         "433b752e6e771720a9dac209ac33ac319707945d2781dd0648de8ddcee55044b"},
        {{}, 78, "9cdbbc4bab993bccc6f764883e500f8d59985a7329b3669159aa184d460d4562"},
    };
    for (const Case& c : cases) {
        HexFiles files;
        HexExporter exporter;
        exporter.setInputFile(files.write(QStringLiteral("in.bin"), c.input));
        const QString out = files.path(QStringLiteral("hex.txt"));
        exporter.exportToFile(out);
        ASSERT_TRUE(waitUntilSettled(exporter));
        EXPECT_EQ(exporter.state(), AsyncModel::DONE);
        // progressMax counts whole 16-byte lines by integer division: 48 bytes give 3, and a
        // partial last line adds nothing.
        EXPECT_EQ(exporter.progressMax(), c.input.size() / 16);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray dump = f.readAll();
        EXPECT_EQ(dump.size(), c.size);
        EXPECT_EQ(sha256Hex(dump), c.sha256);
    }
}

TEST(HexExporter, FailuresLeaveEarlierFilesAndTheInputAlone)
{
    HexFiles files;
    const QString input = files.write(QStringLiteral("in.bin"), range(100));
    const QString existing = files.write(QStringLiteral("old.txt"), "earlier dump");

    HexExporter exporter;
    // Without an input file the export fails at once: the state is already FAILED when
    // exportToFile returns, with no wait.
    exporter.exportToFile(existing);
    EXPECT_EQ(exporter.state(), AsyncModel::FAILED);
    EXPECT_EQ(exporter.error(), HexExporter::HEX_INPUT_FILE_NOT_SET);

    struct Case { QString input; QString output; HexExporter::Error error; };
    // The first two cases name the existing file as output, so it must stay intact when the input
    // is missing or cannot be read. The last two must fail without creating the missing folder or
    // writing over the input.
    const Case cases[] = {
        {files.path(QStringLiteral("missing.bin")), existing, HexExporter::HEX_INPUT_FILE_NOT_READABLE},
        {QStringLiteral("/proc/self/mem"), existing, HexExporter::HEX_INPUT_READ_FAILED},
        {input, files.path(QStringLiteral("no/folder/hex.txt")), HexExporter::HEX_OUTPUT_FILE_NOT_WRITABLE},
        {input, input, HexExporter::HEX_OUTPUT_IS_INPUT},
    };
    for (const Case& c : cases) {
        // The same exporter is reused, so a failed export must leave it ready to start the next
        // one.
        exporter.setInputFile(c.input);
        exporter.exportToFile(c.output);
        ASSERT_TRUE(waitUntilSettled(exporter));
        EXPECT_EQ(exporter.state(), AsyncModel::FAILED) << c.input.toStdString();
        EXPECT_EQ(exporter.error(), c.error) << c.input.toStdString();
        EXPECT_FALSE(exporter.failedReason().isEmpty());
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "earlier dump");
    }
    // The unwritable output must not have caused the folder "no" to be created, and exporting onto
    // the input must not have changed the input's bytes.
    EXPECT_FALSE(QDir(files.path(QStringLiteral("no"))).exists());
    EXPECT_EQ(HexFiles::sha256(input), sha256Hex(range(100)));
}

TEST(HexExporter, CancelEndsFailedAndASecondExportWaits)
{
    HexFiles files;
    const QString input = files.path(QStringLiteral("big.bin"));
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 512 MiB of zeros keeps the job running long enough to be seen in PROCESSING and
        // canceled.
        ASSERT_TRUE(f.resize(qint64(512) << 20));
    }
    const QString existing = files.write(QStringLiteral("old.txt"), "earlier dump");
    HexExporter exporter;
    exporter.setInputFile(input);
    exporter.exportToFile(existing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exporter.state() == AsyncModel::PROCESSING; }, 5000));
    exporter.exportToFile(files.path(QStringLiteral("second.txt"))); // refused while running
    exporter.cancel();
    ASSERT_TRUE(waitUntilSettled(exporter));
    EXPECT_EQ(exporter.state(), AsyncModel::FAILED);
    // A canceled export ends in FAILED, not DONE, with the reason text "canceled".
    EXPECT_EQ(exporter.failedReason(), QStringLiteral("canceled"));
    // Waiting for the global pool lets the canceled worker finish before the files are checked, so
    // a late write would show.
    QThreadPool::globalInstance()->waitForDone();
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "earlier dump");
    // The export requested during the run never starts, even after the pool is idle.
    EXPECT_FALSE(QFile::exists(files.path(QStringLiteral("second.txt"))));
}

TEST(FileHashing, DigestsMatchTheCommandLineTools)
{
    HexFiles files;
    const QString path = files.write(QStringLiteral("in.bin"), range(48));
    const QString empty = files.write(QStringLiteral("empty.bin"), {});
    struct Case { FileHashing::Algorithm algorithm; QString file; QByteArray hex; };
    // The empty-file rows are the standard digests of zero bytes, so an empty read must still
    // finish and produce a digest.
    const Case cases[] = {
        {FileHashing::SHA256, path, "4dbdc2b2b62cb00749785bc84202236dbc3777d74660611b8e58812f0cfde6c3"},
        {FileHashing::SHA1, path, "df7f23b160e75b9bae5ea1e62b43a5a34a260127"},
        {FileHashing::MD5, path, "04605ca542b2d82b9886a4b4b9acfb1c"},
        {FileHashing::SHA256, empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {FileHashing::MD5, empty, "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const Case& c : cases) {
        FileHashing hashing;
        hashing.setUrl(c.file);
        hashing.setAlgorithm(c.algorithm);
        // A fresh FileHashing per case, so no state from an earlier algorithm or file carries
        // over.
        hashing.hashFile();
        ASSERT_TRUE(waitUntilSettled(hashing));
        EXPECT_EQ(hashing.state(), AsyncModel::DONE);
        // hash() holds the raw digest bytes; toHex gives the lowercase form the table uses.
        EXPECT_EQ(hashing.hash().toHex(), c.hex);
    }
}

TEST(FileHashing, StatesFollowTheFileAndAlgorithm)
{
    HexFiles files;
    const QString a = files.write(QStringLiteral("a.bin"), range(48));
    const QString b = files.write(QStringLiteral("b.bin"), QByteArray(1000, 'b'));
    FileHashing hashing;
    EXPECT_EQ(hashing.algorithm(), FileHashing::SHA256);
    // A new object hashes with SHA-256 and has not run yet.
    EXPECT_EQ(hashing.state(), AsyncModel::UNINITIALIZED);

    hashing.hashFile(); // no file
    ASSERT_TRUE(waitUntilSettled(hashing));
    EXPECT_EQ(hashing.state(), AsyncModel::FAILED);

    hashing.setUrl(QStringLiteral("/proc/self/mem")); // opens, then the read fails
    hashing.hashFile();
    ASSERT_TRUE(waitUntilSettled(hashing));
    EXPECT_EQ(hashing.state(), AsyncModel::FAILED);

    hashing.setUrl(a);
    QSignalSpy states(&hashing, &AsyncModel::stateChanged);
    QSignalSpy hashes(&hashing, &FileHashing::hashChanged);
    // A second hashFile while the first runs starts nothing: exactly one PROCESSING and one DONE
    // state change and one new digest are expected.
    hashing.hashFile();
    hashing.hashFile();
    ASSERT_TRUE(waitUntilSettled(hashing));
    // Draining the pool and then the event queue delivers every queued signal before the spies are
    // counted.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(0).at(0).value<AsyncModel::State>(), AsyncModel::PROCESSING);
    EXPECT_EQ(states.at(1).at(0).value<AsyncModel::State>(), AsyncModel::DONE);
    EXPECT_EQ(hashes.count(), 1);

    hashing.setUrl(a); // the same file: nothing changes
    EXPECT_EQ(hashing.state(), AsyncModel::DONE);
    const QByteArray sha = hashing.hash();
    // Changing the algorithm drops the state back to UNINITIALIZED but keeps the last digest
    // readable until a new run finishes.
    hashing.setAlgorithm(FileHashing::MD5);
    EXPECT_EQ(hashing.state(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(hashing.hash(), sha);

    // A file changed while its job runs: the old job's digest never shows.
    hashing.hashFile();
    // setUrl resets the state at once. After the stale job finishes and its signals are processed,
    // the state must still be UNINITIALIZED.
    hashing.setUrl(b);
    EXPECT_EQ(hashing.state(), AsyncModel::UNINITIALIZED);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(hashing.state(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(hashing.hash(), sha);
}
