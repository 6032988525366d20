/*
 * Exercises HexDocument through its factories, edits, undo and redo, saving and the signals it
 * sends. SignalLog turns every signal into a short string in arrival order. Each test drains it
 * with take() after a step, so an assertion sees only what that step sent. Memory documents are
 * edited freely. The large-file document must refuse every edit and save, send no data signal, and
 * leave the file's bytes and modification time unchanged. The last test reads a file of five
 * billion bytes at offsets past 4 GiB and checks that its single open descriptor closes once the
 * document is deleted.
 */
#include "hex/hexdocument.h"
#include "hex/memorybuffer.h"
#include "hexsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every signal of a document, in the order it came, on one list.
class SignalLog
{
public:
    // Each signal is logged as its name followed by its arguments, so a whole sequence can be
    // compared as one string list.
    explicit SignalLog(HexDocument* doc)
    {
        QObject::connect(doc, &HexDocument::modifiedChanged, [this](bool m) { add(QStringLiteral("modified %1").arg(m)); });
        QObject::connect(doc, &HexDocument::canUndoChanged, [this](bool m) { add(QStringLiteral("canUndo %1").arg(m)); });
        QObject::connect(doc, &HexDocument::canRedoChanged, [this](bool m) { add(QStringLiteral("canRedo %1").arg(m)); });
        QObject::connect(doc, &HexDocument::changed, [this] { add(QStringLiteral("changed")); });
        QObject::connect(doc, &HexDocument::reset, [this] { add(QStringLiteral("reset")); });
        // Bytes appear as Latin-1 text and the reason as its integer, so inserting 'a' at offset 0
        // logs "data a 0 0". The tests expect 0 for inserted bytes, 1 for removed and 2 for
        // replaced, with undo reporting the inverse: undoing an insert logs reason 1, undoing a
        // remove logs 0, and undoing a replace logs 2 with the bytes it put back.
        QObject::connect(doc, &HexDocument::dataChanged, [this](const QByteArray& d, qulonglong o, HexDocument::ChangeReason r) {
            add(QStringLiteral("data %1 %2 %3").arg(QString::fromLatin1(d)).arg(o).arg(int(r)));
        });
    }
    // Returns everything logged so far and leaves the list empty, so the next take() starts from
    // the next call.
    QStringList take() { return std::exchange(m_events, {}); }

private:
    void add(const QString& e) { m_events << e; }
    QStringList m_events;
};

} // namespace

TEST(HexDocument, InsertAndUndoAnnounceInOrder)
{
    std::unique_ptr<HexDocument> doc(HexDocument::create(nullptr));
    EXPECT_EQ(doc->length(), 0);
    EXPECT_TRUE(doc->isEmpty());
    EXPECT_FALSE(doc->isModified());
    SignalLog log(doc.get());

    doc->insert(0, uchar('a'));
    EXPECT_EQ(doc->length(), 1);
    EXPECT_TRUE(doc->isModified());
    const QStringList afterInsert = log.take();
    // Only the last two entries have a fixed order; canUndo and modified may come before them in
    // either order, so they are checked with contains().
    ASSERT_GE(afterInsert.size(), 3);
    EXPECT_TRUE(afterInsert.contains(QStringLiteral("canUndo 1")));
    EXPECT_TRUE(afterInsert.contains(QStringLiteral("modified 1")));
    EXPECT_EQ(afterInsert.mid(afterInsert.size() - 2), (QStringList{"changed", "data a 0 0"}));

    doc->undo();
    EXPECT_EQ(doc->length(), 0);
    EXPECT_FALSE(doc->isModified());
    const QStringList afterUndo = log.take();
    // After undo the order is the reverse of the insert's: the data entry, now with reason 1, must
    // come before the final "changed".
    const qsizetype data = afterUndo.indexOf(QStringLiteral("data a 0 1"));
    ASSERT_GE(data, 0);
    EXPECT_EQ(afterUndo.last(), QStringLiteral("changed"));
    EXPECT_LT(data, afterUndo.size() - 1);

    doc->redo();
    // The filter keeps only data entries; redo must log none of them while still restoring the
    // byte.
    EXPECT_EQ(log.take().filter(QStringLiteral("data")), QStringList());
    EXPECT_EQ(doc->read(0, 1), "a");
}

TEST(HexDocument, ReplaceAndRemoveUndoWithTheirOwnReasons)
{
    std::unique_ptr<HexDocument> doc(HexDocument::fromMemory<MemoryBuffer>("abcd", nullptr));
    SignalLog log(doc.get());
    doc->replace(2, QByteArray("XY"));
    // replace writes over existing bytes without changing the length: "XY" at offset 2 of "abcd"
    // gives "abXY".
    EXPECT_EQ(doc->read(0, 4), "abXY");
    log.take();
    doc->undo();
    EXPECT_EQ(doc->read(0, 4), "abcd");
    // Undoing the replace reports the bytes it restored, "cd" at offset 2, with reason 2.
    EXPECT_TRUE(log.take().contains(QStringLiteral("data cd 2 2")));

    doc->remove(1, 3);
    // read clamps to the length: asking for 4 bytes of a 1-byte document returns just "a".
    EXPECT_EQ(doc->read(0, 4), "a");
    EXPECT_TRUE(log.take().contains(QStringLiteral("data bcd 1 1")));
    doc->undo();
    EXPECT_EQ(doc->read(0, 4), "abcd");
    EXPECT_TRUE(log.take().contains(QStringLiteral("data bcd 1 0")));

    doc->insert(4, QByteArray("e"));
    // clearModified makes the current state the clean one, so undoing the insert of "e" moves away
    // from it and the document counts as modified again.
    doc->clearModified();
    EXPECT_FALSE(doc->isModified());
    doc->undo();
    EXPECT_TRUE(doc->isModified());
}

TEST(HexDocument, SetDataForgetsHistory)
{
    std::unique_ptr<HexDocument> doc(HexDocument::create(nullptr));
    SignalLog log(doc.get());
    doc->setData(QByteArray("new bytes"));
    // The exact list shows that setData sends canUndo 0 and canRedo 0 even on a fresh document
    // whose history was already empty, then changed, then reset.
    EXPECT_EQ(log.take(), (QStringList{"canUndo 0", "canRedo 0", "changed", "reset"}));
    EXPECT_EQ(doc->length(), 9);
    EXPECT_FALSE(doc->canUndo());
}

TEST(HexDocument, SaveToNeedsAWritableDevice)
{
    std::unique_ptr<HexDocument> doc(HexDocument::fromMemory<MemoryBuffer>("abc", nullptr));
    QByteArray target;
    QBuffer readOnly(&target);
    readOnly.open(QIODevice::ReadOnly);
    // A device opened read-only is refused before anything is written, so the backing array stays
    // empty.
    EXPECT_FALSE(doc->saveTo(&readOnly));
    EXPECT_TRUE(target.isEmpty());
    QBuffer writable(&target);
    writable.open(QIODevice::WriteOnly);
    EXPECT_TRUE(doc->saveTo(&writable));
    EXPECT_EQ(target, "abc");
}

TEST(HexDocument, TheLargeFileDocumentCanNeverWriteTheFile)
{
    HexFiles files;
    const QString path = files.write(QStringLiteral("evidence.bin"), QByteArray(4096, 'e'));
    // Making the file read-only and keeping its digest and modification time lets the end of the
    // test detect any change to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray digest = HexFiles::sha256(path);
    const QDateTime mtime = QFileInfo(path).lastModified();

    std::unique_ptr<HexDocument> doc(HexDocument::fromLargeFile(path, nullptr));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->length(), 4096);
    SignalLog log(doc.get());
    // Each edit, undo, redo and save below must do nothing: no history, no modified flag and no
    // data signal.
    doc->insert(0, QByteArray("in"));
    doc->remove(10, 5);
    doc->replace(20, QByteArray("over"));
    doc->replace(30, uchar(0));
    doc->undo();
    doc->redo();
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    EXPECT_FALSE(doc->saveTo(&target));
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->isModified());
    EXPECT_TRUE(log.take().filter(QStringLiteral("data")).isEmpty());
    // Destroying the document first means any write made while closing would show in the digest
    // and timestamp checks.
    doc.reset();
    EXPECT_EQ(HexFiles::sha256(path), digest);
    EXPECT_EQ(QFileInfo(path).lastModified(), mtime);
}

TEST(HexDocument, LargeFileFactoryRefusesWhatCannotBeRead)
{
    HexFiles files;
    const QString missing = files.path(QStringLiteral("missing.bin"));
    const QString underMissingFolder = files.path(QStringLiteral("no/such/folder/x.bin"));
    const QString folder = files.path(QString());
    // A missing file, a file under a missing folder, the folder itself and an empty path must each
    // make both factories return null rather than an empty document.
    for (const QString& path : {missing, underMissingFolder, folder, QString()}) {
        EXPECT_EQ(HexDocument::fromLargeFile(path, nullptr), nullptr) << path.toStdString();
        EXPECT_EQ(HexDocument::fromMappedFile(path, nullptr), nullptr) << path.toStdString();
    }
}

TEST(HexDocument, MappedFileDocumentReadsTheFile)
{
    HexFiles files;
    const QString path = files.write(QStringLiteral("m.bin"), "mapped bytes");
    std::unique_ptr<HexDocument> doc(HexDocument::fromMappedFile(path, nullptr));
    ASSERT_TRUE(doc);
    // "mapped " is 7 bytes, so byte 7 starts "bytes"; asking for 100 bytes there returns only the
    // 5 that remain.
    EXPECT_EQ(doc->read(7, 100), "bytes");
    EXPECT_EQ(doc->indexOf("bytes", 0), 7);
}

TEST(HexDocument, AFiveGigabyteFileIsReadAtAnyOffsetAndReleasedAfterDeletion)
{
    HexFiles files;
    const QString path = files.path(QStringLiteral("sparse.bin"));
    const qint64 size = 5'000'000'000;
    const qint64 fourGiB = qint64(1) << 32;
    // Markers sit on both sides of the 4 GiB boundary and near the end: 2^32 - 1 fits in 32 bits,
    // 2^32 + 3 does not.
    const struct { qint64 offset; char marker; } markers[] = {
        {0, 'A'}, {fourGiB - 1, 'B'}, {fourGiB + 3, 'C'}, {size - 10, 'D'}};
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize sets the length without writing the bytes, so the markers are the only bytes the
        // test writes itself.
        ASSERT_TRUE(f.resize(size));
        for (const auto& m : markers) {
            ASSERT_TRUE(f.seek(m.offset));
            ASSERT_EQ(f.write(&m.marker, 1), 1);
        }
    }
    QObject owner;
    QPointer<HexDocument> doc = HexDocument::fromLargeFile(path, &owner);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->length(), size);
    for (const auto& m : markers)
        EXPECT_EQ(doc->at(m.offset), uchar(m.marker)) << m.offset;
    // Sixteen bytes asked for at size - 10 come back as the 10 that exist.
    const QByteArray tail = doc->read(size - 10, 16);
    ASSERT_EQ(tail.size(), 10);
    EXPECT_EQ(tail.at(0), 'D');
    // Searching from exactly 2^32 must find the marker three bytes further on.
    EXPECT_EQ(doc->indexOf("C", fourGiB), fourGiB + 3);
    // One handle on the path is expected while the document lives.
    EXPECT_EQ(HexFiles::openDescriptors(path), 1);

    doc->deleteLater();
    // Sending the posted DeferredDelete events by hand runs the deletion now, without an event
    // loop; the QPointer then reads null and the descriptor must be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());
    EXPECT_EQ(HexFiles::openDescriptors(path), 0);
}
