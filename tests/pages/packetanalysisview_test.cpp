/*
 * Tests the packet analysis page, which shows one of two packet models (the video and audio tracks
 * of the same file) in a table under a progress overlay, with a column chooser menu and export.
 * Showing the page starts or resumes parsing of the shown model, hiding pauses it, switching
 * tracks pauses one model and runs the other, and rejecting the overlay cancels. Export goes
 * through a scripted dialog runner. It runs at once for small tables and on a worker otherwise,
 * and writes the visible columns in screen order as the table stood when the export began.
 */
#include "pages/packetanalysisview.h"

#include "../analysis/analysistestsupport.h"
#include "analysis/csvexporter.h"
#include "analysis/mediapacketmodel.h"
#include "fixtures.h"
#include "pages/tabledelegate.h"
#include "widgets/innerprogressdialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using analysistest::columnOf;
using analysistest::waitFor;
using Status = MediaPacketModel::ParseStatus;

namespace {

// Returns the first child of type W whose text() matches exactly, or nullptr. W must provide
// text().
template <typename W>
W* childWithText(QWidget* parent, const QString& text)
{
    for (W* w : parent->findChildren<W*>())
        if (w->text() == text)
            return w;
    return nullptr;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Splits an export into lines, drops the empty part after the final newline, then chops one byte
// per line, which assumes every line ends in CRLF: "a,b\r\nc,d\r\n" gives "a,b" and "c,d".
QList<QByteArray> csvLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(1); // the CR before every LF
    return lines;
}

// The page over the two models of the clip with sound, as the main window hands them over.
struct Page {
    // Members are built in declaration order, so both models exist before the view and the spy is
    // made after the view it watches. Destruction runs the other way.
    MediaPacketModel video;
    MediaPacketModel audio;
    PacketAnalysisView view;
    QSignalSpy warnings{&view, &PacketAnalysisView::userWarning};

    explicit Page(fixtures::Media media = fixtures::Media::AnalysisAudioVideo)
    {
        // Both models read the same file, the video one on track 0 and the audio one on track 1.
        // They are handed to the view after the resize, audio first.
        const QString file = fixtures::path(media);
        video.setUrl(file);
        video.setTrack(0);
        audio.setUrl(file);
        audio.setTrack(1);
        view.resize(1000, 600);
        view.setAudioModel(&audio);
        view.setVideoModel(&video);
    }
    // The destructor body runs before any member is destroyed, so the view is hidden while both
    // models still exist.
    ~Page() { view.hide(); }

    QPushButton* exportButton() { return childWithText<QPushButton>(&view, "Export"); }
    QRadioButton* radio(const char* text) { return childWithText<QRadioButton>(&view, text); }
    InnerProgressDialog* overlay() { return view.progressDialog(); }
    // Waits up to 60 seconds for the model to reach Parsed.
    bool waitParsed(MediaPacketModel& model)
    {
        return waitFor([&] { return model.status() == Status::Parsed; }, std::chrono::seconds(60));
    }
    // Lists the chooser's entries in order, with "-" for each separator, so a whole menu compares
    // as one list.
    QStringList chooserEntries()
    {
        QStringList texts;
        for (QAction* action : view.columnChooser()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    QAction* chooserEntry(const QString& text)
    {
        for (QAction* action : view.columnChooser()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Exports through the page's button with a runner that picks `target` at once.
    void exportTo(const QString& target)
    {
        view.setDialogRunner([target](QFileDialog& dialog) {
            emit dialog.fileSelected(target);
            return int(QDialog::Accepted);
        });
        exportButton()->click();
    }
};

TEST(PacketAnalysisView, ShowingDrivesTheShownModelAndTheOverlayFollows)
{
    Page page;
    ASSERT_NE(page.exportButton(), nullptr);
    EXPECT_EQ(page.video.status(), Status::Uninitialized); // nothing starts before the page is shown
    EXPECT_EQ(page.view.table()->model(), &page.video);
    EXPECT_FALSE(page.exportButton()->isEnabled());

    page.view.show();
    // Showing starts parsing of the shown model only; the audio model stays untouched.
    EXPECT_EQ(page.video.status(), Status::Parsing);
    EXPECT_TRUE(page.overlay()->isVisible());
    EXPECT_EQ(page.audio.status(), Status::Uninitialized);

    page.view.hide();
    // Hiding pauses instead of cancelling, and export stays disabled while the model is not
    // parsed.
    EXPECT_EQ(page.video.status(), Status::Paused);
    EXPECT_FALSE(page.overlay()->isVisible());
    EXPECT_FALSE(page.exportButton()->isEnabled());

    page.view.show();
    EXPECT_EQ(page.video.status(), Status::Parsing);
    EXPECT_TRUE(page.overlay()->isVisible());
    ASSERT_TRUE(page.waitParsed(page.video));
    EXPECT_FALSE(page.overlay()->isVisible());
    EXPECT_TRUE(page.exportButton()->isEnabled());
    // The fixture's video track yields 100 rows and its audio track 188.
    EXPECT_EQ(page.video.rowCount(), 100);
    EXPECT_EQ(page.view.table()->model()->rowCount(), 100);

    // The audio track is analysed under the overlay; the video table stays complete.
    QTest::mouseClick(page.radio("Audio"), Qt::LeftButton);
    EXPECT_EQ(page.view.table()->model(), &page.audio);
    EXPECT_EQ(page.audio.status(), Status::Parsing);
    EXPECT_TRUE(page.overlay()->isVisible());
    EXPECT_FALSE(page.exportButton()->isEnabled());
    ASSERT_TRUE(page.waitParsed(page.audio));
    EXPECT_EQ(page.audio.rowCount(), 188);
    EXPECT_EQ(page.video.status(), Status::Parsed);
    EXPECT_EQ(page.video.rowCount(), 100);

    // Back to the complete video table at once, and a parsed model never runs again.
    QSignalSpy videoRuns(&page.video, &MediaPacketModel::statusChanged);
    QTest::mouseClick(page.radio("Video"), Qt::LeftButton);
    EXPECT_EQ(page.view.table()->model(), &page.video);
    EXPECT_TRUE(page.exportButton()->isEnabled());
    page.view.hide();
    page.view.show();
    QCoreApplication::processEvents(); // whatever the showing queued
    // No statusChanged shows that neither the radio switch nor hiding and showing restarted the
    // parsed model.
    EXPECT_EQ(videoRuns.count(), 0);
    EXPECT_FALSE(page.overlay()->isVisible());
}

TEST(PacketAnalysisView, ChoosingTheOtherTrackSuspendsTheRunningOne)
{
    Page page;
    page.view.show();
    ASSERT_EQ(page.video.status(), Status::Parsing);
    page.radio("Audio")->click();
    // Switching tracks suspends the running model to Paused, and switching back resumes it.
    EXPECT_EQ(page.video.status(), Status::Paused);
    EXPECT_EQ(page.audio.status(), Status::Parsing);
    page.radio("Video")->click();
    EXPECT_EQ(page.audio.status(), Status::Paused);
    EXPECT_EQ(page.video.status(), Status::Parsing);
    ASSERT_TRUE(page.waitParsed(page.video));
    EXPECT_EQ(page.video.rowCount(), 100); // resumed without losing rows
}

TEST(PacketAnalysisView, OverlayOnlyOverTheShownPage)
{
    Page page;
    // The GOP page runs the shared video model while this page is hidden.
    page.video.parse();
    // The overlay reflects the shared model's run only while this page is visible.
    EXPECT_FALSE(page.overlay()->isVisible());
    page.view.show();
    EXPECT_TRUE(page.overlay()->isVisible());
    ASSERT_TRUE(page.waitParsed(page.video));
    EXPECT_FALSE(page.overlay()->isVisible());
}

TEST(PacketAnalysisView, RejectingTheOverlayCancelsAndEmptiesTheTable)
{
    Page page;
    page.view.show();
    ASSERT_TRUE(page.overlay()->isVisible());
    page.overlay()->reject();
    // Rejecting cancels: the model returns to Uninitialized, the table has no rows or columns, and
    // the chooser keeps only its fixed entries.
    EXPECT_EQ(page.video.status(), Status::Uninitialized);
    EXPECT_EQ(page.view.table()->model()->rowCount(), 0);
    EXPECT_EQ(page.view.table()->model()->columnCount(), 0);
    EXPECT_FALSE(page.overlay()->isVisible());
    EXPECT_FALSE(page.exportButton()->isEnabled());
    EXPECT_EQ(page.chooserEntries(), QStringList({"Show All", "-"}));

    // Not restarted while shown; the next showing starts afresh.
    QCoreApplication::processEvents(); // whatever the rejection queued
    EXPECT_EQ(page.video.status(), Status::Uninitialized);
    page.view.hide();
    page.view.show();
    EXPECT_EQ(page.video.status(), Status::Parsing);
    ASSERT_TRUE(page.waitParsed(page.video));
    EXPECT_EQ(page.video.rowCount(), 100);
}

TEST(PacketAnalysisView, OverlayTexts)
{
    struct Case {
        fixtures::Media media;
        bool busy;
        const char* firstTime; // the table's text of frame 0's PTS Time
    };
    for (const Case& c : {Case{fixtures::Media::AnalysisClosedGop, false, "00:00:00:000"},
                          Case{fixtures::Media::AnalysisClosedTs, true, "00:00:01:480"}}) {
        Page page(c.media);
        QStringList shown;
        // Records the overlay's status text whenever progress or its maximum changes, and once
        // right after showing. Only texts shown while the overlay is visible count.
        const auto record = [&] {
            if (page.overlay()->isVisible())
                shown << page.overlay()->statusText();
        };
        QObject::connect(page.overlay(), &InnerProgressDialog::progressChanged, record);
        QObject::connect(page.overlay(), &InnerProgressDialog::progressMaxChanged, record);
        page.view.show();
        record();
        ASSERT_TRUE(page.waitParsed(page.video));
        SCOPED_TRACE(page.video.url().toStdString());
        ASSERT_FALSE(shown.isEmpty());
        // The busy clip may show only texts containing Processing; the other must show at least
        // one "Progress - N%" text.
        if (c.busy) {
            EXPECT_EQ(shown.filter("Processing").size(), shown.size()) << shown.join('|').toStdString();
        } else {
            EXPECT_FALSE(shown.filter(QRegularExpression("^Progress - \\d+%$")).isEmpty()) << shown.join('|').toStdString();
        }
        const QTableView* table = page.view.table();
        const QModelIndex ptsTime = page.video.index(0, columnOf(page.video, MediaPacketModel::PtsTime));
        // The table's delegate is a TableDelegate, so its displayText is called directly to check
        // how frame 0's PTS Time is formatted, without painting.
        EXPECT_EQ(table->itemDelegate()->metaObject()->className(), QByteArray("TableDelegate"));
        EXPECT_EQ(static_cast<const TableDelegate*>(table->itemDelegate())->displayText(ptsTime.data(), table->locale()),
                  c.firstTime);
    }
}

TEST(PacketAnalysisView, ColumnChooserListsTheShownModelsColumns)
{
    Page page;
    page.view.show();
    ASSERT_TRUE(page.waitParsed(page.video));
    const QStringList videoTitles = analysistest::columnTitles(page.video);
    EXPECT_EQ(page.chooserEntries(), QStringList({"Show All", "-"}) + videoTitles);

    // A click on a column entry hides the column and leaves the menu open.
    QMenu* menu = page.view.columnChooser();
    QHeaderView* header = page.view.table()->horizontalHeader();
    const int ptsTime = columnOf(page.video, MediaPacketModel::PtsTime);
    menu->popup(page.view.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* entry = page.chooserEntry("PTS Time");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    // The menu stays open and the clicked entry is unchecked.
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(entry->isChecked());
    EXPECT_TRUE(header->isSectionHidden(ptsTime));
    QAction* pts = page.chooserEntry("PTS");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pts).center());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(header->isSectionHidden(columnOf(page.video, MediaPacketModel::Pts)));
    // "Show All" brings every column back and closes the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(page.chooserEntry("Show All")).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    for (int c = 0; c < header->count(); ++c)
        EXPECT_FALSE(header->isSectionHidden(c)) << c;

    // The audio model's columns only, and a re-run lists them once.
    page.radio("Audio")->click();
    ASSERT_TRUE(page.waitParsed(page.audio));
    EXPECT_EQ(page.chooserEntries(), QStringList({"Show All", "-"}) + analysistest::columnTitles(page.audio));
    // Cancelling, then hiding and showing, parses the audio again. The chooser must still list
    // each column once, not once per run.
    page.audio.cancel();
    page.view.hide();
    page.view.show();
    ASSERT_TRUE(page.waitParsed(page.audio));
    EXPECT_EQ(page.chooserEntries(), QStringList({"Show All", "-"}) + analysistest::columnTitles(page.audio));
    page.radio("Video")->click();
    EXPECT_EQ(page.chooserEntries(), QStringList({"Show All", "-"}) + videoTitles);
}

TEST(PacketAnalysisView, ColumnWidthsFromTheHeaderAndTheFirstFiveRows)
{
    Page page;
    page.view.show();
    ASSERT_TRUE(page.waitParsed(page.video));
    // Shown again from the parsed model: every column is fitted afresh by the same rule.
    page.radio("Audio")->click();
    page.audio.suspend();
    page.radio("Video")->click();
    const QTableView* table = page.view.table();
    const QFontMetrics metrics(table->font());
    const TableDelegate delegate;
    // Rule checked: a column's width is the widest bounding width among the header text and the
    // display texts of rows 0 to 4, plus 16, and empty texts are skipped. A 40-pixel header over
    // cells of at most 60 gives 76.
    const auto measured = [&](const QString& text) { return metrics.boundingRect(text).width() + 16; };
    for (int c = 0; c < page.video.columnCount(); ++c) {
        int expected = measured(page.video.headerData(c, Qt::Horizontal).toString());
        for (int row = 0; row < 5; ++row) {
            const QString text = delegate.displayText(page.video.data(page.video.index(row, c)), table->locale());
            if (!text.isEmpty())
                expected = std::max(expected, measured(text));
        }
        EXPECT_EQ(table->columnWidth(c), expected) << page.video.headerData(c, Qt::Horizontal).toString().toStdString();
    }
}

TEST(PacketAnalysisView, ExportWritesTheVisibleColumnsInScreenOrder)
{
    Page page(fixtures::Media::AnalysisClosedGop);
    QTemporaryDir dir;
    const QString target = dir.filePath("frames.csv");

    // The dialog as the user meets it.
    QStringList filters;
    QString suffix;
    QStringList preselected;
    page.view.show();
    ASSERT_TRUE(page.waitParsed(page.video));
    // This runner records how the dialog was set up and then rejects it, so nothing is written
    // yet.
    page.view.setDialogRunner([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        suffix = dialog.defaultSuffix();
        preselected = dialog.selectedFiles();
        return int(QDialog::Rejected);
    });
    page.exportButton()->click();
    EXPECT_EQ(filters, QStringList({"Text files (*.txt)", "CSV files (*.csv)"}));
    EXPECT_EQ(suffix, "txt");
    ASSERT_EQ(preselected.size(), 1);
    EXPECT_EQ(QFileInfo(preselected.first()).fileName(), "frame-analysis.txt");

    page.exportTo(target);
    QList<QByteArray> lines = csvLines(readAll(target));
    // 101 lines: the header plus the 100 video rows.
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(QString::fromUtf8(lines.first()), analysistest::columnTitles(page.video).join(','));
    EXPECT_TRUE(lines.at(1).endsWith(",left,H.26[45] User Data Unregistered SEI message")) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).endsWith(",left,")) << lines.at(2).toStdString();
    // Row 2 has 31 fields; the empty last field after its trailing comma still counts.
    EXPECT_EQ(lines.at(2).count(',') + 1, 31);
    EXPECT_TRUE(page.warnings.isEmpty());

    // Hidden columns are left out, moved ones follow their place on screen.
    page.chooserEntry("PTS Time")->trigger();
    QHeaderView* header = page.view.table()->horizontalHeader();
    header->moveSection(header->visualIndex(columnOf(page.video, MediaPacketModel::PictType)), 0);
    page.exportTo(target);
    lines = csvLines(readAll(target));
    ASSERT_EQ(lines.size(), 101);
    const QList<QByteArray> titles = lines.first().split(',');
    EXPECT_EQ(titles.first(), "Pict Type");
    EXPECT_FALSE(titles.contains("PTS Time"));
    // 30 fields: the 31 before, less the hidden one.
    EXPECT_EQ(titles.size(), 30);
    EXPECT_EQ(lines.at(1).split(',').first(), "I");
}

TEST(PacketAnalysisView, RefusedAndFailedExportsWarnAndLeaveFilesWhole)
{
    Page page(fixtures::Media::AnalysisClosedGop);
    page.view.show();
    ASSERT_TRUE(page.waitParsed(page.video));
    QTemporaryDir dir;
    const QString earlier = dir.filePath("earlier.csv");
    // A good export made first, which none of the failing targets below may change.
    page.exportTo(earlier);
    const QByteArray earlierBytes = readAll(earlier);
    ASSERT_FALSE(earlierBytes.isEmpty());

    const QString clip = page.video.url();
    const QByteArray clipBytes = readAll(clip);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder")));
    const struct {
        const char* what;
        QString target;
    } cases[] = {
        {"the open media file", clip},
        {"a folder that does not exist", dir.filePath("missing/out.csv")},
        {"a folder", dir.filePath("folder")},
        {"under /proc", QStringLiteral("/proc/holvik-none.csv")},
    };
    int expectedWarnings = 0;
    for (const auto& c : cases) {
        page.exportTo(c.target);
        // Each case adds exactly one warning, and that warning's title is Export.
        EXPECT_EQ(page.warnings.count(), ++expectedWarnings) << c.what;
        EXPECT_EQ(page.warnings.last().at(1).toString(), "Export") << c.what;
    }
    // The first case, the open media file, is refused with a message saying it is never written.
    EXPECT_TRUE(page.warnings.first().at(0).toString().contains("never written"));
    EXPECT_EQ(readAll(clip), clipBytes);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    EXPECT_TRUE(QDir(dir.filePath("folder")).isEmpty());
    EXPECT_EQ(readAll(earlier), earlierBytes);

    // Nothing is written for a model that is no longer parsed when the file is chosen.
    const QString late = dir.filePath("late.csv");
    // The runner cancels the model before answering, so when the file is chosen the model is no
    // longer parsed.
    page.view.setDialogRunner([&](QFileDialog& dialog) {
        page.video.cancel();
        emit dialog.fileSelected(late);
        return int(QDialog::Accepted);
    });
    page.exportButton()->click();
    EXPECT_FALSE(QFileInfo::exists(late));
}

TEST(PacketAnalysisView, LargeExportsRunOnAWorkerWhileThePageStaysUsable)
{
    Page page;
    QTemporaryDir dir;
    page.view.show();
    ASSERT_TRUE(page.waitParsed(page.video));
    // A table this small is written at once.
    const QString inlineFile = dir.filePath("inline.csv");
    page.exportTo(inlineFile);
    EXPECT_FALSE(page.view.isExporting());
    const QByteArray expected = readAll(inlineFile);
    ASSERT_EQ(csvLines(expected).size(), 101);
    const auto exportEnded = [&] { return waitFor([&] { return !page.view.isExporting(); }); };
    const auto files = [&] { return QDir(dir.path()).entryList(QDir::Files); };

    // From here on, exports run on the worker, as isExporting right after exportTo shows.
    page.view.setInlineExportCells(0);
    // Cancelled: the page is ready for the next export at once and nobody is warned; the file
    // is whole or absent, whichever the worker reached first.
    const QString cancelled = dir.filePath("cancelled.csv");
    page.exportTo(cancelled);
    ASSERT_TRUE(page.view.isExporting());
    page.view.exportCancelButton()->click();
    // The cancel button disables itself at once after the click.
    EXPECT_FALSE(page.view.exportCancelButton()->isEnabled());
    ASSERT_TRUE(exportEnded());
    EXPECT_TRUE(page.warnings.isEmpty());
    EXPECT_TRUE(page.exportButton()->isEnabled());
    EXPECT_FALSE(page.view.exportProgress()->isVisible());
    if (QFileInfo::exists(cancelled)) {
        EXPECT_EQ(readAll(cancelled), expected);
    }
    // Only these two directory contents are accepted, so no partial or temporary file may remain.
    EXPECT_TRUE(files() == QStringList({"cancelled.csv", "inline.csv"}) || files() == QStringList({"inline.csv"}))
        << files().join(' ').toStdString();

    // A failure on the worker warns as one at once does.
    page.exportTo(dir.filePath("missing/out.csv"));
    ASSERT_TRUE(exportEnded());
    ASSERT_EQ(page.warnings.count(), 1);
    EXPECT_EQ(page.warnings.last().at(1).toString(), "Export");

    const QString target = dir.filePath("frames.csv");
    page.exportTo(target);
    // Until the worker's end reaches the GUI thread the page shows the export running.
    EXPECT_TRUE(page.view.isExporting());
    EXPECT_TRUE(page.view.exportProgress()->isVisible());
    EXPECT_EQ(page.view.exportProgress()->maximum(), 100);
    EXPECT_TRUE(page.view.exportCancelButton()->isVisible());
    EXPECT_TRUE(page.view.exportCancelButton()->isEnabled());
    EXPECT_FALSE(page.exportButton()->isEnabled());
    // Meanwhile the table is changed and the model emptied: the file holds the table as it
    // was when the export began.
    page.chooserEntry("PTS Time")->trigger();
    page.view.table()->scrollToBottom();
    page.video.cancel();
    EXPECT_EQ(page.view.table()->model()->rowCount(), 0);
    // Switching to audio during the export starts its parse, while the export still writes the
    // video snapshot.
    page.radio("Audio")->click();
    EXPECT_EQ(page.audio.status(), Status::Parsing);
    ASSERT_TRUE(exportEnded());
    EXPECT_FALSE(page.view.exportProgress()->isVisible());
    EXPECT_EQ(readAll(target), expected);
    // Still one warning: the earlier failure's. The snapshot export raised none.
    EXPECT_EQ(page.warnings.count(), 1);
    ASSERT_TRUE(page.waitParsed(page.audio));
    EXPECT_TRUE(page.exportButton()->isEnabled());
}

TEST(PacketAnalysisView, ATableThatEndedEarlySaysWhy)
{
    Page page;
    QLabel* reason = nullptr;
    // With track 7 the model still reaches Parsed. The page then shows a label containing "track
    // not found", which hides once the audio model is shown.
    page.video.setTrack(7);
    page.view.show();
    ASSERT_TRUE(waitFor([&] { return page.video.status() == Status::Parsed; }));
    for (QLabel* label : page.view.findChildren<QLabel*>())
        if (label->text().contains("track not found"))
            reason = label;
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    page.radio("Audio")->click();
    EXPECT_FALSE(reason->isVisible());
}

} // namespace
