/*
 * Tests four HexBuffer kinds through one table of factories, so each shared rule is checked on
 * every kind: bytes held in memory, bytes referenced in memory, a QIODevice read on demand, and a
 * memory-mapped file. The shared rules are that reads clamp at the ends, bytes out of range read
 * as 0, and empty patterns find nothing. Other tests pin down behaviour of one kind. Mapped reads
 * share the mapping's storage. The device buffer ignores edits, searches in chunks, needs backward
 * matches to end by the offset, and follows a file that shrinks. Three kinds refuse inputs they
 * cannot use.
 */
#include "hex/devicebuffer.h"
#include "hex/mappedfilebuffer.h"
#include "hex/memorybuffer.h"
#include "hex/memoryrefbuffer.h"
#include "hexsupport.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// Every kind of buffer over the same bytes, each serving them as the document factories do.
struct BufferKind
{
    const char* name;
    // The factory returns null when its buffer refuses the input. Any files it writes go through
    // the given HexFiles.
    std::function<std::unique_ptr<HexBuffer>(HexFiles&, const QByteArray&)> make;
};

std::unique_ptr<HexBuffer> memory(HexFiles&, const QByteArray& bytes)
{
    auto b = std::make_unique<MemoryBuffer>();
    b->read(bytes);
    return b;
}

std::unique_ptr<HexBuffer> deviceOverFile(HexFiles& files, const QByteArray& bytes)
{
    // The file is parented to the buffer, so it is deleted with the buffer. Unbuffered makes each
    // read go to the file rather than to a QIODevice buffer.
    auto* file = new QFile(files.write(QStringLiteral("device.bin"), bytes));
    file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    auto b = std::make_unique<DeviceBuffer>();
    file->setParent(b.get());
    return b->read(file) ? std::move(b) : nullptr;
}

std::unique_ptr<HexBuffer> memoryRef(HexFiles&, const QByteArray& bytes)
{
    auto b = std::make_unique<MemoryRefBuffer>();
    return b->read(bytes) ? std::move(b) : nullptr;
}

std::unique_ptr<HexBuffer> mapped(HexFiles& files, const QByteArray& bytes)
{
    auto* file = new QFile(files.write(QStringLiteral("mapped.bin"), bytes));
    // Opened read-only, without the unbuffered flag the device factory uses.
    file->open(QIODevice::ReadOnly);
    auto b = std::make_unique<MappedFileBuffer>();
    file->setParent(b.get());
    return b->read(file) ? std::move(b) : nullptr;
}

const BufferKind kKinds[] = {
    {"memory", memory}, {"device", deviceOverFile}, {"memory-ref", memoryRef}, {"mapped", mapped}};

QByteArray counting(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

} // namespace

TEST(HexBuffer, ReadsAtAndPastTheEndOfEveryKind)
{
    const QByteArray bytes = counting(100);
    for (const BufferKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        HexFiles files;
        auto b = kind.make(files, bytes);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->length(), 100);
        EXPECT_EQ(b->at(99), uchar(bytes[99]));
        // Reading at the length or before 0 gives 0 rather than failing.
        EXPECT_EQ(b->at(b->length()), 0);
        EXPECT_EQ(b->at(-1), 0);
        EXPECT_TRUE(b->read(b->length(), 16).isEmpty());
        EXPECT_EQ(b->read(90, 16), bytes.mid(90));
        // A request far longer than the rest allocates only the rest.
        EXPECT_EQ(b->read(90, INT_MAX), bytes.mid(90));
        // Negative offsets or lengths, and offsets past the end, give empty arrays.
        EXPECT_TRUE(b->read(-5, 10).isEmpty());
        EXPECT_TRUE(b->read(5, -10).isEmpty());
        EXPECT_TRUE(b->read(500, 10).isEmpty());
        EXPECT_FALSE(b->isEmpty());
    }
}

TEST(HexBuffer, MappedReadsAreViewsOfTheMapping)
{
    HexFiles files;
    auto b = mapped(files, counting(64));
    ASSERT_TRUE(b);
    const QByteArray whole = b->read(qint64(0), 64);
    const QByteArray tail = b->read(54, 16);
    ASSERT_EQ(tail.size(), 10);
    // The tail read is cut to the 10 bytes left, and it points into the same storage as the
    // whole-file read, so no bytes were copied.
    EXPECT_EQ(tail.constData(), whole.constData() + 54);
}

TEST(HexBuffer, DeviceBuffersNeverResizeAndSearchBackwardsToOccurrencesEndingBeforeFrom)
{
    HexFiles files;
    const QByteArray bytes("xABCx");
    auto mem = memory(files, bytes);
    auto dev = deviceOverFile(files, bytes);
    ASSERT_TRUE(dev);
    // From offset 1, the memory buffer finds "ABC" starting at 1. The device buffer needs a match
    // that ends by the offset, and this match covers 1 to 4, so it is found only from 4.
    EXPECT_EQ(mem->lastIndexOf("ABC", 1), 1);
    EXPECT_EQ(dev->lastIndexOf("ABC", 1), -1);
    EXPECT_EQ(dev->lastIndexOf("ABC", 4), 1);

    // Inserting and removing do nothing on a device buffer, so its length and bytes stay as they
    // were.
    dev->insert(0, "zz");
    dev->remove(0, 2);
    EXPECT_EQ(dev->length(), 5);
    EXPECT_EQ(dev->read(qint64(0), 5), bytes);
    EXPECT_FALSE(dev->canResize());
    EXPECT_FALSE(dev->canReplace()); // opened read-only
}

TEST(HexBuffer, DeviceSearchFindsOccurrencesAcrossEveryChunkBoundary)
{
    HexFiles files;
    const QByteArray pattern("PATTERN");
    // The chunk sizes fall below, at and above the 7-byte pattern. The positions include the
    // start, the very end (93 + 7 = 100) and spots straddling chunk edges.
    for (int chunk : {1, 3, 7, 8, 13, 64}) {
        for (int at : {0, 1, 5, 6, 7, 12, 13, 20, 57, 93}) {
            QByteArray bytes(100, '.');
            bytes.replace(at, pattern.size(), pattern);
            auto b = deviceOverFile(files, bytes);
            ASSERT_TRUE(b);
            // setSearchChunkSize belongs to DeviceBuffer only, hence the cast.
            static_cast<DeviceBuffer*>(b.get())->setSearchChunkSize(chunk);
            SCOPED_TRACE(QStringLiteral("chunk %1 at %2").arg(chunk).arg(at).toStdString());
            EXPECT_EQ(b->indexOf(pattern, 0), at);
            EXPECT_EQ(b->indexOf(pattern, at), at);
            EXPECT_EQ(b->indexOf(pattern, at + 1), -1);
            EXPECT_EQ(b->lastIndexOf(pattern, 100), at);
            EXPECT_EQ(b->lastIndexOf(pattern, at + pattern.size()), at);
            // One byte short of the match's end finds nothing, because the match must end by the
            // offset.
            EXPECT_EQ(b->lastIndexOf(pattern, at + pattern.size() - 1), -1);
        }
    }
}

TEST(HexBuffer, EmptyPatternsFindNothing)
{
    HexFiles files;
    for (const BufferKind& kind : kKinds) {
        auto b = kind.make(files, "abc");
        ASSERT_TRUE(b) << kind.name;
        EXPECT_EQ(b->indexOf({}, 0), -1) << kind.name;
        EXPECT_EQ(b->lastIndexOf({}, 3), -1) << kind.name;
    }
}

TEST(HexBuffer, WrongDevicesAreRefused)
{
    HexFiles files;
    MemoryRefBuffer ref;
    // The file is never opened. The memory-ref and mapped buffers return false for these devices,
    // and the mapped buffer also returns false for plain bytes.
    auto* file = new QFile(files.write(QStringLiteral("f.bin"), "abc"), &ref);
    EXPECT_FALSE(ref.read(static_cast<QIODevice*>(file)));

    MappedFileBuffer map;
    auto* buffer = new QBuffer(&map);
    EXPECT_FALSE(map.read(static_cast<QIODevice*>(buffer)));
    EXPECT_FALSE(map.read(QByteArray("abc")));

    DeviceBuffer dev;
    // A null device is refused and leaves the buffer empty, as a new MemoryBuffer is.
    EXPECT_FALSE(dev.read(static_cast<QIODevice*>(nullptr)));
    EXPECT_TRUE(dev.isEmpty());
    EXPECT_TRUE(MemoryBuffer().isEmpty());
}

TEST(HexBuffer, AFileThatShrinksGivesShortReadsNeverStaleBytes)
{
    HexFiles files;
    const QByteArray bytes = counting(4096);
    auto b = deviceOverFile(files, bytes);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->read(4000, 96), bytes.mid(4000));

    QFile shrink(files.path(QStringLiteral("device.bin")));
    // The file is cut to 4010 bytes under the open buffer. The buffer's length follows, the read
    // shrinks to the 10 bytes left, and a byte past the end reads 0.
    ASSERT_TRUE(shrink.resize(4010));
    EXPECT_EQ(b->length(), 4010);
    EXPECT_EQ(b->read(4000, 96), bytes.mid(4000, 10));
    EXPECT_EQ(b->at(4020), 0);
}

TEST(HexBuffer, MemoryBufferEditsBytes)
{
    MemoryBuffer b;
    b.read(QByteArray("abcdef"));
    // Insert, remove and replace each act at an offset; replace overwrites in place without
    // changing the length.
    b.insert(3, "XY");
    EXPECT_EQ(b.read(qint64(0), 100), "abcXYdef");
    b.remove(1, 2);
    EXPECT_EQ(b.read(qint64(0), 100), "aXYdef");
    b.replace(0, "zz");
    EXPECT_EQ(b.read(qint64(0), 100), "zzYdef");
    b.insert(100, "far"); // past the end: no gap filled with invented bytes
    EXPECT_EQ(b.length(), 6);
}
