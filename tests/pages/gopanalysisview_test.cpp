/*
 * Tests the GOP analysis page: its count fields, its per-GOP list, its Export to text or CSV, and
 * how showing and hiding it starts, pauses and cancels the shared packet analysis. GopPageTest
 * builds the page under a German locale and exports through a dialog runner that answers a path at
 * once. GopPageOnTable adds a FakeTable that tests fill letter by letter. The parameterised tests
 * and the last tests parse real clips to the end. Reports are compared byte for byte, with each
 * line ended by CR LF.
 */
#include "pages/gopanalysisview.h"

#include "../analysis/analysistestsupport.h"
#include "../analysis/goptestsupport.h"
#include "fixtures.h"
#include "widgets/innerprogressdialog.h"
#include "widgets/labelbody.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failures.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using goptest::FakeTable;
using goptest::letters;
using goptest::TestGop;

// Gives an empty array when the file cannot be opened, so a missing report compares unequal to any
// expected bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a report file, each ended by CR LF.
QByteArray crlfLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The page under a German locale: its counts and the report must not follow it.
class GopPageTest : public ::testing::Test
{
protected:
    // The locale is set before the page is built and restored only after the page is destroyed.
    // The page thus lives its whole life under German rules, and no later test inherits them.
    GopPageTest()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        page = std::make_unique<GopAnalysisView>();
        page->resize(900, 600);
    }
    ~GopPageTest() override
    {
        page.reset();
        QLocale::setDefault(QLocale::c());
    }

    // A missing field reads "<missing>", so the comparison fails with a message instead of
    // dereferencing null.
    QString field(const char* name) const
    {
        auto* edit = page->findChild<QLineEdit*>(QLatin1String(name));
        return edit ? edit->text() : QStringLiteral("<missing>");
    }
    QStringList fields() const
    {
        QStringList texts;
        // This is the order every fields() expectation uses: M, N, fixed GOP and total, then I, P
        // and B, each as a count and a share.
        for (const char* name : {"metricM", "metricN", "fixedGOP", "totalFrames", "IFrames", "PFrames", "BFrames"})
            texts << field(name);
        return texts;
    }
    QTextEdit* list() const { return page->findChild<QTextEdit*>(QStringLiteral("gopList")); }
    InnerProgressDialog* overlay() const { return page->findChild<InnerProgressDialog*>(); }
    LabelBody* failure() const { return page->findChild<LabelBody*>(QStringLiteral("failedReason")); }
    QPushButton* exportButton() const
    {
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Export"))
                return button;
        return nullptr;
    }
    // Exports through the button, the dialog answering `target` at once.
    void exportTo(const QString& target)
    {
        // The runner also checks how the page set up the dialog: a save dialog defaulting to txt,
        // with text and CSV filters in that order.
        page->setDialogRunner([target](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
            EXPECT_EQ(dialog.nameFilters(), (QStringList{"Text files (*.txt)", "CSV files (*.csv)"}));
            emit dialog.fileSelected(target);
            return int(QDialog::Accepted);
        });
        // These ASSERTs end exportTo early, so a missing or disabled button cannot lead to a click
        // on null.
        ASSERT_NE(exportButton(), nullptr);
        ASSERT_TRUE(exportButton()->isEnabled());
        exportButton()->click();
    }

    std::unique_ptr<GopAnalysisView> page;
    QTemporaryDir out;
};

// The page showing a table that the test fills row by row.
class GopPageOnTable : public GopPageTest
{
protected:
    // The analysis follows the table before the page is given it, so the page sees every row the
    // test appends.
    GopPageOnTable()
    {
        gop.follow(table);
        page->setModel(&gop);
    }

    FakeTable table;
    TestGop gop;
};

TEST_F(GopPageTest, StartsEmptyWithoutGroupSeparatorsFromTheLocale)
{
    EXPECT_EQ(fields(), (QStringList{"N/A", "N/A", "No", "0", "0 - 0.0%", "0 - 0.0%", "0 - 0.0%"}));
    ASSERT_NE(exportButton(), nullptr);
    EXPECT_FALSE(exportButton()->isEnabled());
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->toPlainText().isEmpty());
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->isVisible());
    ASSERT_NE(failure(), nullptr);
    EXPECT_TRUE(failure()->isHidden());

    // 9,872 frames: 2 I, 1,234 B, 8,636 P.
    FakeTable table;
    TestGop gop;
    gop.follow(table);
    page->setModel(&gop);
    table.status = MediaPacketModel::Parsing;
    table.addColumns();
    table.append(QStringList{"I"} + QStringList(1234, "B") + QStringList(8636, "P") + QStringList{"I"});
    gop.setStatus(table, MediaPacketModel::Parsed);
    // The counts use a comma as the group separator, although German uses a point. 2 of 9872 is
    // 0.02%, shown as 0.0%, and 8636 / 9872 = 87.48% gives 87.5%.
    EXPECT_EQ(fields(), (QStringList{"N/A", "N/A", "Yes", "9,872", "2 - 0.0%", "8,636 - 87.5%", "1,234 - 12.5%"}));
    EXPECT_TRUE(exportButton()->isEnabled());

    const QString target = out.filePath(QStringLiteral("big.txt"));
    exportTo(target);
    EXPECT_EQ(readAll(target), crlfLines({"Summary", "Ref. Distance (M): N/A", "GOP Size (N): N/A", "GOP Fixed: yes", "", "Frame Count",
                                          "Total: 9872", "Intra: 2 - 0.0%", "P: 8636 - 87.5%", "B: 1234 - 12.5%", "",
                                          "0 - I" + QString(1234, 'B') + QString(8636, 'P'), "9871 - I"}));
}

// While parsing, the counts trail the appended rows by one frame. After BBI the B share is 2 of 2,
// after BBIIII the total is 5, and only Parsed brings in the sixth frame.
TEST_F(GopPageOnTable, EveryShareFollowsANewTotal)
{
    table.status = MediaPacketModel::Parsing;
    table.addColumns();
    table.append(letters("BBI"));
    EXPECT_EQ(field("BFrames"), "2 - 100.0%");
    // Only the intra count changes from here on; the B share must still shrink.
    table.append(letters("III"));
    EXPECT_EQ(field("totalFrames"), "5");
    EXPECT_EQ(field("IFrames"), "3 - 60.0%");
    EXPECT_EQ(field("BFrames"), "2 - 40.0%");
    gop.setStatus(table, MediaPacketModel::Parsed);
    EXPECT_EQ(fields(), (QStringList{"1", "1", "Yes", "6", "4 - 66.7%", "0 - 0.0%", "2 - 33.3%"}));

    // A cancel empties the table: nothing of the old file stays beside zero counts.
    table.clear();
    gop.setStatus(table, MediaPacketModel::Uninitialized);
    EXPECT_EQ(fields(), (QStringList{"N/A", "N/A", "Yes", "0", "0 - 0.0%", "0 - 0.0%", "0 - 0.0%"}));
    EXPECT_TRUE(list()->toPlainText().isEmpty());
    EXPECT_FALSE(exportButton()->isEnabled());
}

TEST_F(GopPageOnTable, ListLinesAreColouredAndKeepTheReadersPlace)
{
    page->show();
    table.status = MediaPacketModel::Parsing;
    table.addColumns();
    QString types;
    // 60 GOPs of IBBP are followed by I_xP. While parsing, the last GOP is held back, so there are
    // 60 lines and the last starts at frame 59 x 4 = 236.
    for (int i = 0; i < 60; ++i)
        types += QStringLiteral("IBBP");
    table.append(letters(types + "I_xP"));

    QTextDocument* document = list()->document();
    ASSERT_EQ(document->blockCount(), 60);
    EXPECT_EQ(document->defaultFont().family(), "Monospace");
    EXPECT_EQ(document->documentMargin(), 0.0);
    EXPECT_FALSE(document->isUndoRedoEnabled());
    EXPECT_EQ(list()->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_TRUE(list()->isReadOnly());
    // The index is left-aligned in a nine-character column, so "0" is followed by eight spaces.
    EXPECT_EQ(document->findBlockByNumber(0).text(), "0        IBBP");
    EXPECT_EQ(document->findBlockByNumber(59).text(), "236      IBBP");
    for (const int number : {0, 59}) {
        const QTextBlock block = document->findBlockByNumber(number);
        QStringList texts;
        QList<QColor> colours;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            texts << it.fragment().text();
            colours << it.fragment().charFormat().foreground().color();
        }
        EXPECT_EQ(texts.size(), 2);
        EXPECT_EQ(texts.value(0).size(), 9);
        EXPECT_EQ(texts.value(1), "IBBP");
        // The index is drawn in the title green and the letters in light grey.
        EXPECT_EQ(colours, (QList<QColor>{QColor("#CEF53A"), QColor("#D9D9D9")}));
    }

    // A selection and a scroll position in the middle stay where the reader left them.
    QTextCursor selection(document->findBlockByNumber(10));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    list()->setTextCursor(selection);
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const int anchor = list()->textCursor().anchor();
    const int position = list()->textCursor().position();
    // Appending IPP and reaching Parsed adds the held I_xP line at 240 and IPP at 244, without
    // moving the selection or the scroll bar.
    table.append(letters("IPP"));
    gop.setStatus(table, MediaPacketModel::Parsed);
    ASSERT_EQ(document->blockCount(), 62);
    EXPECT_EQ(document->findBlockByNumber(60).text(), "240      I_xP");
    EXPECT_EQ(document->findBlockByNumber(61).text(), "244      IPP");
    EXPECT_EQ(list()->textCursor().anchor(), anchor);
    EXPECT_EQ(list()->textCursor().position(), position);
    EXPECT_EQ(bar->value(), scrolled);

    // The same at the very end: a cursor there does not ride along with new lines.
    list()->moveCursor(QTextCursor::End);
    const int end = list()->textCursor().position();
    table.append(letters("IPPI"));
    ASSERT_EQ(document->blockCount(), 63);
    EXPECT_EQ(document->findBlockByNumber(62).text(), "247      IPP");
    EXPECT_EQ(list()->textCursor().position(), end);

    // A reset of the table empties the list before it is filled again.
    table.clear();
    EXPECT_TRUE(list()->toPlainText().isEmpty());
    table.addColumns();
    table.append(letters("IPIP"));
    // Of IPIP, only the first GOP is listed, because the second is still open.
    EXPECT_EQ(list()->toPlainText(), "0        IP");
}

// Every new file or cancel refills the list in a document of its own: the one it replaces
// must go, or each table analysed in a session stays in memory until the page closes.
TEST_F(GopPageOnTable, RefillsLeaveNoOldListsBehind)
{
    // Counts the documents parented to the list. If one were left behind per refill, this number
    // would grow with each run.
    const auto documents = [&] { return list()->findChildren<QTextDocument*>().size(); };
    qsizetype first = 0;
    for (int run = 0; run < 4; ++run) {
        table.clear();
        table.addColumns();
        table.append(letters("IPP IPP IPP"));
        ASSERT_EQ(list()->toPlainText(), "0        IPP\n3        IPP") << run;
        if (run == 0)
            first = documents();
        EXPECT_EQ(documents(), first) << run;
    }
}

TEST_F(GopPageOnTable, ReportNamesChooseTheFormAndBadOutputsWarn)
{
    table.status = MediaPacketModel::Parsing;
    table.addColumns();
    table.append(letters("BB IBBP IBBP I_P"));
    gop.setStatus(table, MediaPacketModel::Parsed);
    QSignalSpy warnings(page.get(), &GopAnalysisView::userWarning);

    const QByteArray text = crlfLines({"Summary", "Ref. Distance (M): 3", "GOP Size (N): 4", "GOP Fixed: yes", "", "Frame Count",
                                       "Total: 13", "Intra: 3 - 23.1%", "P: 3 - 23.1%", "B: 6 - 46.2%", "", "0 - BB", "2 - IBBP",
                                       "6 - IBBP", "10 - I_P"});
    // The CSV form replaces ": " with a comma, splits count and share into separate cells, and
    // puts each of a GOP's letters in a cell of its own.
    const QByteArray csv = crlfLines({"Summary", "Ref. Distance (M),3", "GOP Size (N),4", "GOP Fixed,yes", "", "Frame Count",
                                      "Total,13", "Intra,3,23.1%", "P,3,23.1%", "B,6,46.2%", "", "0,B,B", "2,I,B,B,P", "6,I,B,B,P",
                                      "10,I,_,P"});
    // Of these names, only report.csv and reportcsv get the CSV form. An upper-case .CSV and a
    // trailing .txt get text.
    const struct {
        const char* name;
        const QByteArray& bytes;
    } names[] = {{"report.txt", text}, {"report.csv", csv}, {"reportcsv", csv}, {"report.CSV", text}, {"report.csv.txt", text}};
    for (const auto& n : names) {
        const QString target = out.filePath(QLatin1String(n.name));
        exportTo(target);
        EXPECT_EQ(readAll(target), n.bytes) << n.name;
    }
    EXPECT_EQ(warnings.count(), 0);

    // A second export replaces the file whole, here with a shorter report.
    table.clear();
    table.addColumns();
    gop.setStatus(table, MediaPacketModel::Parsed);
    const QString again = out.filePath(QStringLiteral("report.txt"));
    exportTo(again);
    // Zero frames give N/A metrics and no GOP lines after the blank line. This file is shorter
    // than the one it replaces, so any leftover tail would show up here.
    EXPECT_EQ(readAll(again), crlfLines({"Summary", "Ref. Distance (M): N/A", "GOP Size (N): N/A", "GOP Fixed: yes", "", "Frame Count",
                                         "Total: 0", "Intra: 0 - 0.0%", "P: 0 - 0.0%", "B: 0 - 0.0%", ""}));

    // Outputs that cannot be written: each warns and leaves nothing behind.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("folder")));
    // The targets are a missing parent, an existing folder and a path under /proc. Each must give
    // exactly one warning, titled Export and naming the native path, and leave no file.
    const QString unwritable[] = {out.filePath(QStringLiteral("missing/report.txt")), out.filePath(QStringLiteral("folder")),
                                  QStringLiteral("/proc/holvik-gop-report.txt")};
    const QStringList before = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& target : unwritable) {
        warnings.clear();
        exportTo(target);
        ASSERT_EQ(warnings.count(), 1) << target.toStdString();
        EXPECT_TRUE(warnings.at(0).at(0).toString().contains(QDir::toNativeSeparators(target)));
        EXPECT_EQ(warnings.at(0).at(1).toString(), "Export");
        EXPECT_FALSE(QFileInfo(target).isFile()) << target.toStdString();
    }
    // No temporary or partial file is left beside the targets either.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// Holds one clip's expected summary. The test adds the Summary line before it and a blank line
// after it, then checks that the report starts with those lines.
struct ReportCase {
    const char* name;
    QString (*clip)();
    QStringList summary; // lines 2 to 10
};

class GopReportOfFile : public GopPageTest, public ::testing::WithParamInterface<ReportCase>
{
};

TEST_P(GopReportOfFile, SummaryOfTheParsedClip)
{
    const ReportCase& c = GetParam();
    const QString clip = c.clip();
    ASSERT_FALSE(clip.isEmpty());
    MediaPacketModel packets;
    GopAnalysis gop;
    gop.setModel(&packets);
    page->setModel(&gop);
    packets.setUrl(clip);
    packets.setTrack(0);
    ASSERT_TRUE(analysistest::parseToEnd(packets));

    const QString target = out.filePath(QStringLiteral("gop-analysis.txt"));
    exportTo(target);
    const QByteArray bytes = readAll(target);
    EXPECT_TRUE(bytes.startsWith(crlfLines(QStringList{"Summary"} + c.summary + QStringList{""}))) << bytes.left(300).toStdString();
}

// Each case is named after its name field, so a failure identifies the clip.
INSTANTIATE_TEST_SUITE_P(
    Clips, GopReportOfFile,
    ::testing::Values(ReportCase{"closed_mp4",
                                 [] { return fixtures::path(fixtures::Media::AnalysisClosedGop); },
                                 {"Ref. Distance (M): N/A", "GOP Size (N): 12", "GOP Fixed: yes", "", "Frame Count", "Total: 100",
                                  "Intra: 9 - 9.0%", "P: 33 - 33.0%", "B: 58 - 58.0%"}},
                      ReportCase{"open_mp4",
                                 goptest::openGopClip,
                                 {"Ref. Distance (M): 3", "GOP Size (N): 12", "GOP Fixed: yes", "", "Frame Count", "Total: 100",
                                  "Intra: 9 - 9.0%", "P: 25 - 25.0%", "B: 66 - 66.0%"}},
                      ReportCase{"ponly_mp4",
                                 goptest::pOnlyClip,
                                 {"Ref. Distance (M): 1", "GOP Size (N): 12", "GOP Fixed: yes", "", "Frame Count", "Total: 100",
                                  "Intra: 9 - 9.0%", "P: 91 - 91.0%", "B: 0 - 0.0%"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GopPageTest, VisibilityDrivesTheAnalysisAndTheOverlay)
{
    const QString clip = fixtures::path(fixtures::Media::AnalysisOpenGop);
    ASSERT_FALSE(clip.isEmpty());
    MediaPacketModel packets;
    GopAnalysis gop;
    gop.setModel(&packets);
    packets.setUrl(clip);
    packets.setTrack(0);
    page->setModel(&gop);
    EXPECT_EQ(packets.status(), MediaPacketModel::Uninitialized); // hidden: nothing starts

    // Showing the page starts the parse and raises the overlay. Export stays off until Parsed.
    page->show();
    EXPECT_EQ(packets.status(), MediaPacketModel::Parsing);
    EXPECT_TRUE(overlay()->isVisible());
    EXPECT_FALSE(exportButton()->isEnabled());

    page->hide();
    // Hiding the page pauses the shared parse and drops the overlay.
    EXPECT_EQ(packets.status(), MediaPacketModel::Paused);
    EXPECT_FALSE(overlay()->isVisible());
    // Another page resumes the shared analysis: the overlay stays off while this one is hidden.
    packets.resume();
    EXPECT_EQ(packets.status(), MediaPacketModel::Parsing);
    EXPECT_FALSE(overlay()->isVisible());

    // Closing the overlay cancels the analysis and empties the page.
    page->show();
    ASSERT_TRUE(overlay()->isVisible());
    // Rejecting the overlay cancels: the parse returns to Uninitialized and the page empties.
    overlay()->reject();
    EXPECT_EQ(packets.status(), MediaPacketModel::Uninitialized);
    EXPECT_FALSE(overlay()->isVisible());
    EXPECT_TRUE(list()->toPlainText().isEmpty());
    EXPECT_EQ(field("totalFrames"), "0");

    // The next showing starts again and runs to the end.
    page->hide();
    page->show();
    ASSERT_TRUE(analysistest::waitFor([&] { return packets.status() == MediaPacketModel::Parsed; }, std::chrono::seconds(60)));
    EXPECT_FALSE(overlay()->isVisible());
    EXPECT_TRUE(exportButton()->isEnabled());
    EXPECT_EQ(fields(), (QStringList{"N/A", "12", "Yes", "100", "9 - 9.0%", "34 - 34.0%", "57 - 57.0%"}));
    // The list has one line per GOP row of the analysis.
    EXPECT_EQ(list()->document()->blockCount(), gop.rowCount());

    // Shown again once parsed: nothing starts.
    QSignalSpy status(&packets, &MediaPacketModel::statusChanged);
    page->hide();
    page->show();
    EXPECT_EQ(status.count(), 0);

    // The open clip itself is never the report.
    QSignalSpy warnings(page.get(), &GopAnalysisView::userWarning);
    const QByteArray original = readAll(clip);
    // Choosing the media file under analysis as the target is refused with a warning, and its
    // bytes stay the same.
    exportTo(clip);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_TRUE(warnings.at(0).at(0).toString().contains("never written"));
    EXPECT_EQ(readAll(clip), original);
}

TEST_F(GopPageTest, GopMp4ReportIsExact)
{
    MediaPacketModel packets;
    GopAnalysis gop;
    gop.setModel(&packets);
    page->setModel(&gop);
    packets.setUrl(fixtures::path(fixtures::Media::AnalysisOpenGop));
    packets.setTrack(0);
    ASSERT_TRUE(analysistest::parseToEnd(packets));

    const QString text = out.filePath(QStringLiteral("gop-analysis.txt"));
    exportTo(text);
    // Nine GOPs of 12 frames start at 0, 12, and so on up to 96. The last GOP holds the remaining
    // four frames, for 100 in all.
    EXPECT_EQ(readAll(text),
              crlfLines({"Summary", "Ref. Distance (M): N/A", "GOP Size (N): 12", "GOP Fixed: yes", "", "Frame Count", "Total: 100",
                         "Intra: 9 - 9.0%", "P: 34 - 34.0%", "B: 57 - 57.0%", "", "0 - IBBPBBPBPBBP", "12 - IBBPBBPBBPBP",
                         "24 - IBBPBBPBBPBP", "36 - IBBPBBPBBPPP", "48 - IBBPBBPBBPBP", "60 - IBBPBBPBBPBP", "72 - IBBPBBPBBPBP",
                         "84 - IBBPBBPBBPBP", "96 - IBBP"}));
    const QString csv = out.filePath(QStringLiteral("gop-analysis.csv"));
    exportTo(csv);
    EXPECT_EQ(readAll(csv),
              crlfLines({"Summary", "Ref. Distance (M),N/A", "GOP Size (N),12", "GOP Fixed,yes", "", "Frame Count", "Total,100",
                         "Intra,9,9.0%", "P,34,34.0%", "B,57,57.0%", "", "0,I,B,B,P,B,B,P,B,P,B,B,P", "12,I,B,B,P,B,B,P,B,B,P,B,P",
                         "24,I,B,B,P,B,B,P,B,B,P,B,P", "36,I,B,B,P,B,B,P,B,B,P,P,P", "48,I,B,B,P,B,B,P,B,B,P,B,P",
                         "60,I,B,B,P,B,B,P,B,B,P,B,P", "72,I,B,B,P,B,B,P,B,B,P,B,P", "84,I,B,B,P,B,B,P,B,B,P,B,P", "96,I,B,B,P"}));
}

TEST_F(GopPageTest, ShowsWhyTheAnalysisEndedEarly)
{
    MediaPacketModel packets;
    GopAnalysis gop;
    gop.setModel(&packets);
    page->setModel(&gop);
    packets.setUrl(fixtures::path(fixtures::Media::AnalysisClosedGop));
    // With track 7 the parse ends with the "track not found" reason shown in the failure label.
    packets.setTrack(7);
    ASSERT_TRUE(analysistest::parseToEnd(packets));
    EXPECT_FALSE(failure()->isHidden());
    EXPECT_TRUE(failure()->text().contains("track not found")) << failure()->text().toStdString();

    // A new run clears it.
    packets.setTrack(0);
    EXPECT_TRUE(failure()->isHidden());
    ASSERT_TRUE(analysistest::parseToEnd(packets));
    EXPECT_TRUE(failure()->isHidden());
    EXPECT_EQ(field("totalFrames"), "100");
}

} // namespace
