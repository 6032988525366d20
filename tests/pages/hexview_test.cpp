/*
 * Drives the hex page through the context that owns it. It checks the algorithm box, the read-only
 * digest field and hex widget, the digest of the open file, a text dump written through the save
 * dialog, and that the page takes the context's document only while visible. Each test builds a
 * Page, opens media through the context when it needs some, and then shows the view, because the
 * document and the digest follow showing.
 */
#include "../hex/hexsupport.h"
#include "context/mainctx.h"
#include "fixtures.h"
#include "hex/filehashing.h"
#include "hex/hexdocument.h"
#include "hex/hexwidget.h"
#include "pages/hexview.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hkcombobox.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pairs a context with a view built on it. ctx is declared before view, so it already exists when
// the view's constructor receives it, and the view is destroyed before the context.
struct Page
{
    Page()
        : ctx(std::make_shared<MainCtx>())
        , view(ctx)
    {
        view.resize(1000, 700);
    }
    // Each accessor returns the first child of that type, or null, so each lookup assumes the page
    // holds one widget of that kind.
    QLineEdit* digest() const { return view.findChild<QLineEdit*>(); }
    HKComboBox* algorithms() const { return view.findChild<HKComboBox*>(); }
    HexWidget* hex() const { return view.findChild<HexWidget*>(); }
    // Polls the digest field for up to 20 seconds and is true once its text matches exactly,
    // because the digest arrives after the event loop has run.
    bool digestReads(const QString& text) const
    {
        return QTest::qWaitFor([&] { return digest()->text() == text; }, 20000);
    }
    // Replaces the saver's dialog with one that selects file and accepts at once, so a click on
    // the save button finishes without user input.
    void answerDialogWith(const QString& file)
    {
        view.saver()->setDialogRunner([file](QFileDialog& dialog) {
            emit dialog.fileSelected(file);
            return int(QDialog::Accepted);
        });
    }

    std::shared_ptr<MainCtx> ctx;
    HexView view;
};

} // namespace

TEST(HexPage, NothingOpenShowsAnEmptyViewAndAFailedDigest)
{
    Page page;
    EXPECT_EQ(page.algorithms()->count(), 3);
    EXPECT_EQ(page.algorithms()->itemText(0), QStringLiteral("SHA-256"));
    EXPECT_EQ(page.algorithms()->itemData(2).toInt(), 0);
    EXPECT_TRUE(page.digest()->isReadOnly());
    // Both the digest and the hex bytes are read-only, and the header colour must match this value
    // exactly.
    EXPECT_TRUE(page.hex()->isReadOnly());
    EXPECT_EQ(page.hex()->options().headerColor, QColor(0xCE, 0xF5, 0x3A));
    page.view.show();
    // Once shown with nothing open, the document is empty (length 0) and the digest field ends in
    // the failure text instead of staying blank.
    EXPECT_EQ(page.hex()->hexDocument()->length(), 0);
    EXPECT_TRUE(page.digestReads(QStringLiteral("Hash computation failed")));
}

TEST(HexPage, DigestOfTheOpenFileAndAByteExactDump)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264Short);
    ASSERT_FALSE(media.isEmpty());
    const QByteArray before = HexFiles::sha256(media);
    const QDateTime mtime = QFileInfo(media).lastModified();
    Page page;
    page.ctx->openVideo(media);
    page.view.show();
    // After showing, the widget displays the context's own document, and its length equals the
    // file size.
    EXPECT_EQ(page.hex()->hexDocument(), page.ctx->hexDocument());
    EXPECT_EQ(page.hex()->hexDocument()->length(), QFileInfo(media).size());
    EXPECT_TRUE(page.digestReads(QString::fromLatin1(before)));
    // The field must be at least as wide as its digest text plus 24 pixels, so the whole digest
    // fits.
    EXPECT_GE(page.digest()->minimumWidth(), QFontMetrics(page.digest()->font()).horizontalAdvance(page.digest()->text()) + 24);

    // MD5 through the box: the field empties, computes, then shows the md5sum value.
    page.algorithms()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt raises only for user interaction, so the
    // test emits it by hand to reach the page's handler.
    emit page.algorithms()->activated(2);
    QFile f(media);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(page.digestReads(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())));

    HexFiles out;
    const QString dumpPath = out.path(QStringLiteral("dump.txt"));
    page.answerDialogWith(dumpPath);
    QSignalSpy saved(page.view.saver(), &AsyncModelFileSaver::saveFile);
    page.view.findChild<QPushButton*>()->click();
    ASSERT_TRUE(saved.wait(20000));
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = dump.readAll().split('\n');
    // Worked case: a header line plus one line per 16 bytes, rounded up. A 33-byte file gives 1 +
    // 3 = 4 lines, and splitting on the final newline adds a fifth, empty part.
    ASSERT_EQ(lines.size() - 1, (bytes.size() + 15) / 16 + 1); // the last split part is empty
    QByteArray decoded;
    // Skips the header at index 0 and the trailing empty part. Each data line is 77 characters and
    // holds up to 16 bytes of hex in the 48 characters from column 11; fromHex skips the spaces
    // between pairs.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 77);
        decoded += QByteArray::fromHex(lines[i].mid(11, 48));
    }
    EXPECT_EQ(decoded, bytes);

    // The media itself is refused as the output.
    QSignalSpy errors(page.ctx.get(), &MainCtx::userError);
    // Choosing the open media file as the dump target must raise exactly one userError. The hash
    // and mtime checks below show the media file was left untouched.
    page.answerDialogWith(media);
    page.view.findChild<QPushButton*>()->click();
    EXPECT_EQ(errors.count(), 1);
    page.ctx->close();
    EXPECT_EQ(HexFiles::sha256(media), before);
    EXPECT_EQ(QFileInfo(media).lastModified(), mtime);
}

TEST(HexPage, TheDocumentIsHeldOnlyWhileVisible)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264Short);
    ASSERT_FALSE(media.isEmpty());
    Page page;
    page.ctx->openVideo(media);
    EXPECT_NE(page.hex()->hexDocument(), page.ctx->hexDocument()); // hidden: an empty one
    page.view.show();
    EXPECT_EQ(page.hex()->hexDocument(), page.ctx->hexDocument());
    ASSERT_TRUE(page.digestReads(QString::fromLatin1(HexFiles::sha256(media))));
    page.view.hide();
    page.view.show(); // back again: no second digest
    // DONE after hiding and showing again means the hashing model was not restarted.
    EXPECT_EQ(page.ctx->fileHashing()->state(), AsyncModel::DONE);

    page.view.hide();
    page.ctx->close();
    // Closing while hidden empties the digest at once. Showing again gives an empty document and
    // the failure text.
    EXPECT_TRUE(page.digest()->text().isEmpty());
    page.view.show();
    EXPECT_EQ(page.hex()->hexDocument()->length(), 0);
    EXPECT_TRUE(page.digestReads(QStringLiteral("Hash computation failed")));
}
