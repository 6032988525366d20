/*
 * Tests for the frame-export toolbox widget. Each test builds a MainCtx, creates the toolbox on it
 * and drives its radio buttons, line edits and Export button through the helpers below. Those
 * helpers find widgets by label, placeholder, alignment or layout shape, not by object name.
 * Assertions check the widgets and also the parameters of the export filter that the toolbox keeps
 * in the context's filter stack. DialogAnswer replaces the saver's dialog runner, so no file
 * dialog appears. ToolboxWithIndex waits for a real clip and its packet index, for the tests that
 * need frames with timestamps.
 */
#include "exporttestsupport.h"

#include "context/mainctx.h"
#include "export/exportframetoolbox.h"
#include "export/frameexporter.h"
#include "context/exportframefilter.h"
#include "filters/filterstack.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/styleclasses.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QValidator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns the first radio button whose label equals text exactly, or nullptr. Callers dereference
// the result without checking, so text must name an existing button.
QRadioButton* radio(const ExportFrameToolbox& box, const QString& text)
{
    for (QRadioButton* button : box.findChildren<QRadioButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Same lookup as radio() but for push buttons, such as Export and Remove.
QPushButton* button(const ExportFrameToolbox& box, const QString& text)
{
    for (QPushButton* b : box.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Takes the first QFormLayout under the toolbox with at least three rows. If more than one form
// qualifies, findChildren order decides which one is returned.
QFormLayout* form(const ExportFrameToolbox& box)
{
    // The content form is the one holding the Format row.
    for (QFormLayout* layout : box.findChildren<QFormLayout*>())
        if (layout->rowCount() >= 3)
            return layout;
    return nullptr;
}

// The visible line edits of the content form, in row order: quality, frame edits, prefix.
QLineEdit* qualityEdit(const ExportFrameToolbox& box)
{
    QFormLayout* f = form(box);
    // Row 1 of the content form holds the quality edit. itemAt works on hidden rows too, so a test
    // can reach the edit while PNG hides it. A non-QLineEdit widget in that cell yields nullptr.
    return f ? qobject_cast<QLineEdit*>(f->itemAt(1, QFormLayout::FieldRole)->widget()) : nullptr;
}

QList<QLineEdit*> frameEdits(const ExportFrameToolbox& box)
{
    // Frame edits are the only line edits these tests recognise by horizontal-centre alignment.
    // Sorting by x in window coordinates puts the first frame at index 0 and, in Range mode, the
    // last frame at index 1.
    QList<QLineEdit*> edits;
    for (QLineEdit* edit : box.findChildren<QLineEdit*>())
        if (edit->alignment() & Qt::AlignHCenter)
            edits << edit;
    std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x(); });
    return edits;
}

QLineEdit* prefixEdit(const ExportFrameToolbox& box)
{
    // The prefix edit is found by its placeholder text. It returns nullptr when the prefix row is
    // absent, which the tests expect in Single mode.
    for (QLineEdit* edit : box.findChildren<QLineEdit*>())
        if (edit->placeholderText() == QStringLiteral("holvik-"))
            return edit;
    return nullptr;
}

ExportFrameFilter* exportFilter(MainCtx& ctx)
{
    // Returns the first filter in the stack snapshot with the EXPORT_FRAME id, or nullptr when no
    // toolbox has added one. The pointer stays usable only while the stack still holds that
    // filter.
    for (const auto& filter : ctx.filterStack()->snapshot())
        if (filter->id() == ImageFilter::EXPORT_FRAME)
            return qobject_cast<ExportFrameFilter*>(filter.get());
    return nullptr;
}

// Records what the dialog was set up with, and answers with a path (or cancels).
struct DialogAnswer {
    // Counts how often the dialog ran, so a test can prove that validation stopped Export before
    // any dialog opened.
    int calls = 0;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList nameFilters;
    // The first preselected file of the dialog, or an empty string when none was set. value(0)
    // does not fail on an empty list.
    QString proposed;
    // Empty means cancel: the runner returns Rejected without selecting anything.
    QString answer;

    // The runner lambda captures this, so the DialogAnswer must stay alive for as long as the
    // saver may run its dialog.
    void install(AsyncModelFileSaver* saver)
    {
        saver->setDialogRunner([this](QFileDialog& dialog) {
            ++calls;
            mode = dialog.fileMode();
            nameFilters = dialog.nameFilters();
            proposed = dialog.selectedFiles().value(0);
            if (answer.isEmpty())
                return int(QDialog::Rejected);
            // The chosen path is delivered through the dialog's fileSelected signal, and only then
            // is Accepted returned.
            emit dialog.fileSelected(answer);
            return int(QDialog::Accepted);
        });
    }
};

// On a fresh context the toolbox adds the export filter with these defaults: JPG, quality 85,
// Single mode, the frame on screen, and Remove disabled. A later toolbox on the same context must
// reuse that filter.
TEST(ExportFrameToolbox, OpensWithTheDefaultsAndReusesTheChainsFilter)
{
    MainCtx ctx;
    auto box = std::make_unique<ExportFrameToolbox>(&ctx);
    ExportFrameFilter* filter = exportFilter(ctx);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(radio(*box, QStringLiteral("JPG"))->isChecked());
    EXPECT_TRUE(radio(*box, QStringLiteral("Single"))->isChecked());
    ASSERT_NE(qualityEdit(*box), nullptr);
    EXPECT_EQ(qualityEdit(*box)->text(), QStringLiteral("85"));
    EXPECT_TRUE(form(*box)->isRowVisible(qualityEdit(*box)));
    ASSERT_EQ(frameEdits(*box).size(), 1);
    EXPECT_EQ(frameEdits(*box)[0]->text(), QStringLiteral("0")); // the frame on screen
    // Single mode has no prefix row.
    EXPECT_EQ(prefixEdit(*box), nullptr);
    EXPECT_FALSE(button(*box, QStringLiteral("Remove"))->isEnabled());

    // Saved values come back with the same filter.
    filter->rangeModeParam()->setValue(FrameExporter::Range);
    filter->firstFrameParam()->setValue(7);
    filter->lastFrameParam()->setValue(9);
    filter->formatParam()->setValue(FrameExporter::PNG);
    // The applied flag is what enables Remove in the next toolbox.
    filter->setIsApplied(true);
    const int rows = ctx.filterStack()->rowCount();
    // make_unique builds the second toolbox before the first is destroyed. The unchanged row count
    // shows that neither step added or removed a filter.
    box = std::make_unique<ExportFrameToolbox>(&ctx);
    EXPECT_EQ(ctx.filterStack()->rowCount(), rows);
    EXPECT_EQ(exportFilter(ctx), filter);
    EXPECT_TRUE(radio(*box, QStringLiteral("PNG"))->isChecked());
    EXPECT_TRUE(radio(*box, QStringLiteral("Range"))->isChecked());
    const QList<QLineEdit*> edits = frameEdits(*box);
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->text(), QStringLiteral("7"));
    EXPECT_EQ(edits[1]->text(), QStringLiteral("9"));
    EXPECT_TRUE(button(*box, QStringLiteral("Remove"))->isEnabled());
    // Remove only clears the applied flag, then disables itself until the filter is applied again.
    button(*box, QStringLiteral("Remove"))->click();
    EXPECT_FALSE(filter->isApplied());
    EXPECT_FALSE(button(*box, QStringLiteral("Remove"))->isEnabled());

    // As the filter's editor.
    ExportFrameToolbox editor(filter);
    // A toolbox built straight from the filter shows the same stored format as one built from the
    // context.
    EXPECT_TRUE(radio(editor, QStringLiteral("PNG"))->isChecked());
}

TEST(ExportFrameToolbox, QualityOnlyForJpgAndEachModeHasExactlyItsRows)
{
    MainCtx ctx;
    // probe exists only to add the filter, so the format can be set to PNG before box is built.
    // This checks that the quality row starts hidden when the stored format is not JPG.
    ExportFrameToolbox probe(&ctx);
    exportFilter(ctx)->formatParam()->setValue(FrameExporter::PNG);
    ExportFrameToolbox box(&ctx);
    QFormLayout* f = form(box);
    EXPECT_FALSE(f->isRowVisible(qualityEdit(box)));
    radio(box, QStringLiteral("JPG"))->click();
    EXPECT_TRUE(f->isRowVisible(qualityEdit(box)));
    // Clicking a format radio writes the format parameter at once, not on Export.
    EXPECT_EQ(exportFilter(ctx)->formatParam()->value(), FrameExporter::JPG);
    for (const char* other : {"PNG", "BMP", "TIFF"}) {
        QRadioButton* r = radio(box, QString::fromLatin1(other));
        if (!r->isEnabled())
            continue; // the writer lacks it on this machine
        r->click();
        EXPECT_FALSE(f->isRowVisible(qualityEdit(box))) << other;
    }

    struct Step {
        const char* mode;
        int value;
        int frameEdits;
        bool prefix;
        int rows;
    };
    // Each row gives the mode, the expected rangeModeParam value (Single 0, Range 1, All 2), the
    // number of frame edits, whether a prefix edit exists, and the form's row count. The row
    // counts match three fixed rows, plus one for the frame edits and one for the prefix. The
    // second Range row checks that returning to Range rebuilds the same rows.
    const Step steps[] = {{"Range", 1, 2, true, 5}, {"All", 2, 0, true, 4}, {"Single", 0, 1, false, 4}, {"Range", 1, 2, true, 5}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        radio(box, QString::fromLatin1(step.mode))->click();
        EXPECT_EQ(f->rowCount(), step.rows);
        EXPECT_EQ(frameEdits(box).size(), step.frameEdits);
        EXPECT_EQ(prefixEdit(box) != nullptr, step.prefix);
        EXPECT_EQ(exportFilter(ctx)->rangeModeParam()->value(), step.value);
    }
    // Each keystroke that leaves a number reaches the filter.
    const QList<QLineEdit*> edits = frameEdits(box);
    ASSERT_EQ(edits.size(), 2);
    edits[0]->clear();
    // keyClicks types a real keystroke, so the update path for user typing is covered, not only
    // setText.
    QTest::keyClicks(edits[0], QStringLiteral("0"));
    EXPECT_EQ(exportFilter(ctx)->firstFrameParam()->value(), 0);
    edits[1]->setText(QStringLiteral("3"));
    EXPECT_EQ(exportFilter(ctx)->lastFrameParam()->value(), 3);
    // A frame edit widens beyond four digits.
    const int narrow = edits[1]->width();
    edits[1]->setText(QStringLiteral("1234567"));
    EXPECT_GT(edits[1]->width(), narrow);
    // A seven-digit frame number is stored as typed, not cut to the visible width.
    EXPECT_EQ(exportFilter(ctx)->lastFrameParam()->value(), 1234567);
}

// In All mode the prefix edit has a fixed width of 100. Its validator accepts an empty text, and
// letters including non-ASCII, digits, dash, underscore and dot.
TEST(ExportFrameToolbox, ThePrefixRefusesTheNineCharacters)
{
    MainCtx ctx;
    ExportFrameToolbox box(&ctx);
    radio(box, QStringLiteral("All"))->click();
    QLineEdit* prefix = prefixEdit(box);
    ASSERT_NE(prefix, nullptr);
    EXPECT_EQ(prefix->width(), 100);
    const QValidator* validator = prefix->validator();
    ASSERT_NE(validator, nullptr);
    // validate takes its text and cursor position by reference, so both need named variables.
    int pos = 0;
    QString text;
    EXPECT_EQ(validator->validate(text, pos), QValidator::Acceptable);
    text = QStringLiteral("case-12_ä.");
    EXPECT_EQ(validator->validate(text, pos), QValidator::Acceptable);
    // Each forbidden character follows a valid "a", so a rejection can come only from that
    // character.
    for (QChar c : QStringLiteral("*|/\"\\:<>?")) {
        text = QStringLiteral("a") + c;
        EXPECT_EQ(validator->validate(text, pos), QValidator::Invalid) << QString(c).toStdString();
    }
}

// Field errors stop Export before the dialog opens: dialog.calls stays 0, the offending edit gets
// the danger style class, and no userError is emitted. Only a frame that passes the field checks
// but cannot be located reaches userError.
TEST(ExportFrameToolbox, InvalidFieldsAndFramesStopTheExport)
{
    MainCtx ctx;
    ExportFrameToolbox box(&ctx);
    DialogAnswer dialog;
    dialog.install(box.saver());
    QSignalSpy errors(&ctx, &MainCtx::userError);

    // An empty quality blocks Export even while its row is hidden.
    radio(box, QStringLiteral("PNG"))->click();
    // Quality is still checked while PNG hides its row, so an empty value there blocks any format.
    qualityEdit(box)->clear();
    button(box, QStringLiteral("Export"))->click();
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_TRUE(styleClasses(qualityEdit(box)).contains(QStringLiteral("danger")));
    EXPECT_EQ(errors.count(), 0);
    // A valid quality is restored so that the following checks fail only on frame fields.
    qualityEdit(box)->setText(QStringLiteral("90"));

    // Range with last < first marks both fields.
    radio(box, QStringLiteral("Range"))->click();
    QList<QLineEdit*> edits = frameEdits(box);
    ASSERT_EQ(edits.size(), 2);
    edits[0]->setText(QStringLiteral("5"));
    // A first frame of 5 and a last frame of 4 give an empty range, so both edits are marked.
    edits[1]->setText(QStringLiteral("4"));
    button(box, QStringLiteral("Export"))->click();
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_TRUE(styleClasses(edits[0]).contains(QStringLiteral("danger")));
    EXPECT_TRUE(styleClasses(edits[1]).contains(QStringLiteral("danger")));
    EXPECT_EQ(errors.count(), 0);

    // A frame without a timestamp (no index here).
    edits[1]->setText(QStringLiteral("6"));
    button(box, QStringLiteral("Export"))->click();
    // Correcting the last frame to 6 also clears the danger mark on the first edit.
    EXPECT_FALSE(styleClasses(edits[0]).contains(QStringLiteral("danger")));
    EXPECT_EQ(dialog.calls, 0);
    ASSERT_EQ(errors.count(), 1);
    // The signal carries the message first and the title second.
    EXPECT_EQ(errors[0][0].toString(), QStringLiteral("invalid frame number"));
    EXPECT_EQ(errors[0][1].toString(), QStringLiteral("export failed"));
    // Export wrote what it validated.
    EXPECT_EQ(exportFilter(ctx)->qualityParam()->value(), 90);
    EXPECT_EQ(exportFilter(ctx)->firstFrameParam()->value(), 5);
    EXPECT_EQ(exportFilter(ctx)->lastFrameParam()->value(), 6);
}

// Opens the 130-frame indexed clip and waits up to 60 s for the player to load a picture and for
// the packet index to finish. Only then is the toolbox created, so frame numbers resolve to
// timestamps.
class ToolboxWithIndex : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clip = exporttest::indexedClip();
        ASSERT_FALSE(clip.isEmpty());
        ctx.openVideo(clip);
        Player* player = ctx.player();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return player->loadingState() == Player::LOADED && player->currentPicture()
                       && ctx.packetIndex()->state() == AsyncModel::DONE;
            },
            60000));
        // The chain is set up for the clip's format before the toolbox joins it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.filterStack()->rowCount() > 0; }, 20000));
        // The toolbox is built after the chain exists, so it joins that chain instead of starting
        // the stack.
        box = std::make_unique<ExportFrameToolbox>(&ctx);
        dialog.install(box->saver());
    }

    MainCtx ctx;
    QString clip;
    std::unique_ptr<ExportFrameToolbox> box;
    DialogAnswer dialog;
};

// Frame 120 in Single mode gives an AnyFile dialog with a single JPG filter, and the proposed name
// is the frame number plus the extension.
TEST_F(ToolboxWithIndex, TheDialogProposesAFileForOneFrameAndAFolderOtherwise)
{
    frameEdits(*box)[0]->setText(QStringLiteral("120"));
    button(*box, QStringLiteral("Export"))->click();
    ASSERT_EQ(dialog.calls, 1);
    EXPECT_EQ(dialog.mode, QFileDialog::AnyFile);
    EXPECT_EQ(dialog.nameFilters, QStringList{"Picture file (*.jpg)"});
    EXPECT_EQ(QFileInfo(dialog.proposed).fileName(), QStringLiteral("120.jpg"));
    // Cancelled: nothing started, the values stay in the filter.
    EXPECT_EQ(box->exporter()->state(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(exportFilter(ctx)->firstFrameParam()->value(), 120);

    // Range and All export many images, so the dialog switches to choosing a directory.
    for (const char* mode : {"Range", "All"}) {
        radio(*box, QString::fromLatin1(mode))->click();
        button(*box, QStringLiteral("Export"))->click();
        EXPECT_EQ(dialog.mode, QFileDialog::Directory) << mode;
    }
    EXPECT_EQ(dialog.calls, 3);
    // All uses 0 and N - 1 whatever the filter held.
    EXPECT_EQ(exportFilter(ctx)->firstFrameParam()->value(), 0);
    EXPECT_EQ(exportFilter(ctx)->lastFrameParam()->value(), 129);
}

// A PNG range of 10 to 12 with prefix p writes p10.png, p11.png and p12.png. Only p11.png already
// exists, so it is the only name given to the overwrite asker. Declining leaves the exporter
// FAILED and the old file untouched. Agreeing writes all three files, and p11.png then encodes
// frame 11.
TEST_F(ToolboxWithIndex, ExistingImagesAreReplacedOnlyWhenTheUserAgrees)
{
    QTemporaryDir out;
    const QString existing = out.filePath(QStringLiteral("p11.png"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier work");
    }
    radio(*box, QStringLiteral("Range"))->click();
    radio(*box, QStringLiteral("PNG"))->click();
    QList<QLineEdit*> edits = frameEdits(*box);
    edits[0]->setText(QStringLiteral("10"));
    edits[1]->setText(QStringLiteral("12"));
    prefixEdit(*box)->setText(QStringLiteral("p"));
    QStringList asked;
    bool agree = false;
    // The asker captures asked and agree by reference, so the second Export sees agree changed to
    // true.
    box->setOverwriteAsker([&](const QString& directory, const QStringList& names) {
        EXPECT_EQ(directory, out.path());
        asked = names;
        return agree;
    });
    // The dialog answers with the temporary directory, which the asker then receives as the
    // directory.
    dialog.answer = out.path();

    button(*box, QStringLiteral("Export"))->click();
    EXPECT_EQ(asked, QStringList{"p11.png"});
    EXPECT_EQ(box->exporter()->state(), AsyncModel::FAILED);
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"p11.png"});
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier work"));
    kept.close();

    agree = true;
    button(*box, QStringLiteral("Export"))->click();
    // This export runs asynchronously, unlike the refused one above, whose state was already
    // FAILED right after the click.
    ASSERT_TRUE(exporttest::waitForEnd(*box->exporter()));
    EXPECT_EQ(box->exporter()->state(), AsyncModel::DONE) << box->exporter()->failedReason().toStdString();
    EXPECT_EQ(exporttest::filesIn(out.path()), (QStringList{"p10.png", "p11.png", "p12.png"}));
    EXPECT_EQ(exporttest::frameIndexOf(QImage(existing)), 11);
    EXPECT_TRUE(exportFilter(ctx)->isApplied());
}

// Writing into /proc makes the export fail while running. The error arrives asynchronously, so the
// test polls until it appears. Declining an overwrite also ends in FAILED, but no error is
// emitted.
TEST_F(ToolboxWithIndex, AFailedExportSaysWhyAndACanceledOneDoesNot)
{
    QSignalSpy errors(&ctx, &MainCtx::userError);
    radio(*box, QStringLiteral("Range"))->click();
    QList<QLineEdit*> edits = frameEdits(*box);
    edits[0]->setText(QStringLiteral("3"));
    edits[1]->setText(QStringLiteral("4"));
    // The JPG range 3 to 4 with the default empty prefix would write 3.jpg and 4.jpg. That is why
    // an empty 3.jpg is created later to cause the collision.
    dialog.answer = QStringLiteral("/proc");
    button(*box, QStringLiteral("Export"))->click();
    ASSERT_TRUE(exporttest::waitForEnd(*box->exporter()));
    EXPECT_EQ(box->exporter()->state(), AsyncModel::FAILED);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 5000));
    EXPECT_TRUE(errors[0][0].toString().contains(QStringLiteral("/proc/")));
    EXPECT_EQ(errors[0][1].toString(), QStringLiteral("export failed"));

    // Declining to replace files is a cancel: no message.
    QTemporaryDir out;
    QFile existing(out.filePath(QStringLiteral("3.jpg")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    box->setOverwriteAsker([](const QString&, const QStringList&) { return false; });
    dialog.answer = out.path();
    button(*box, QStringLiteral("Export"))->click();
    EXPECT_EQ(box->exporter()->state(), AsyncModel::FAILED);
    // Queued signals are delivered here, so a userError from the declined export would be counted
    // before the final check.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.count(), 1);
}

} // namespace
