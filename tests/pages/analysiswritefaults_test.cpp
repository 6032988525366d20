// The table (CSV) and GOP report writers against the faults a write meets: each fails with the
// system's reason, leaves nothing under the chosen name, and never touches the media file.
#include "../analysis/goptestsupport.h"
#include "analysis/csvexporter.h"
#include "pages/gopanalysisview.h"
#include "writefaults.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace goptest;

// The two writers checked are the CSV exporter on a plain item model and the GOP page's Export
// button.
enum class Writer { Csv, GopReport };

const char* nameOf(Writer writer)
{
    return writer == Writer::Csv ? "table" : "GOP report";
}

// Writes a table or report of a few tens of kilobytes to target: the failure's text, or none.
std::optional<QString> writeTo(Writer writer, const QString& target)
{
    // 2000 rows of three "cell r c" items make the table, and all three columns are exported.
    if (writer == Writer::Csv) {
        QStandardItemModel model(2000, 3);
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                model.setItem(row, column, new QStandardItem(QStringLiteral("cell %1 %2").arg(row).arg(column)));
        CSVExporter exporter;
        if (exporter.exportModel(&model, target, {0, 1, 2}))
            return std::nullopt;
        return exporter.errorString();
    }
    FakeTable table;
    TestGop gop;
    gop.follow(table);
    GopAnalysisView page;
    page.setModel(&gop);
    table.status = MediaPacketModel::Parsing;
    table.addColumns();
    table.append(QStringList{"I"} + QStringList(30000, "P"));
    gop.setStatus(table, MediaPacketModel::Parsed);
    // No real dialog opens. The runner emits the chosen target at once and reports Accepted, so
    // the click goes straight to writing.
    page.setDialogRunner([target](QFileDialog& dialog) {
        emit dialog.fileSelected(target);
        return int(QDialog::Accepted);
    });
    // The page reports a failed write through userWarning, and the first argument of the first
    // warning is the text returned.
    QSignalSpy warnings(&page, &GopAnalysisView::userWarning);
    QPushButton* button = nullptr;
    for (QPushButton* candidate : page.findChildren<QPushButton*>())
        if (candidate->text() == QStringLiteral("Export"))
            button = candidate;
    // EXPECT is used rather than ASSERT, because gtest's ASSERT macros return from the function
    // and only fit functions returning void. A missing button is instead returned as a failure
    // text.
    EXPECT_TRUE(button && button->isEnabled());
    if (!button)
        return QStringLiteral("no Export button");
    button->click();
    if (warnings.isEmpty())
        return std::nullopt;
    return warnings.first().first().toString();
}

using writefaults::mediaBeside;

// preparedChildFolder sets the fault up for the running process and gives an empty path when it
// cannot. Both writers aim at the same out.csv, and after each one the folder must list exactly
// the names it had before.
void writeUnderFault(writefaults::Fault fault)
{
    const QString folder = writefaults::preparedChildFolder(fault);
    ASSERT_FALSE(folder.isEmpty());
    const QStringList before = writefaults::namesIn(folder);
    for (Writer writer : {Writer::Csv, Writer::GopReport}) {
        const std::optional<QString> failure = writeTo(writer, QDir(folder).filePath(QStringLiteral("out.csv")));
        ASSERT_TRUE(failure.has_value()) << nameOf(writer);
        EXPECT_TRUE(failure->contains(writefaults::reasonOf(fault))) << nameOf(writer) << ": " << failure->toStdString();
        EXPECT_EQ(writefaults::namesIn(folder), before) << nameOf(writer);
    }
}

// Every test gets a fresh temporary root holding an out folder and a 4096-byte media file placed
// by mediaBeside. The file's stamp is taken in SetUp and must match in TearDown, so no write under
// test may touch the media.
class AnalysisWriteFaults : public ::testing::Test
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
        ASSERT_EQ(file.write(QByteArray(4096, 'm')), 4096);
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

TEST_F(AnalysisWriteFaults, AMissingFolderOrAFolderInPlaceIsNamed)
{
    // A folder named taken.csv occupies the target's name.
    const QString taken = QDir(folder).filePath(QStringLiteral("taken.csv"));
    ASSERT_TRUE(QDir().mkpath(taken));
    struct Case {
        QString target;
        QString reason;
    };
    const Case cases[] = {
        {root.filePath(QStringLiteral("missing/out.csv")), QStringLiteral("does not exist")},
        {taken, QStringLiteral("is a folder")},
    };
    for (Writer writer : {Writer::Csv, Writer::GopReport}) {
        for (const Case& c : cases) {
            const std::optional<QString> failure = writeTo(writer, c.target);
            ASSERT_TRUE(failure.has_value()) << nameOf(writer) << " " << c.target.toStdString();
            EXPECT_TRUE(failure->contains(c.reason)) << nameOf(writer) << ": " << failure->toStdString();
        }
    }
    // Neither writer may create the missing parent folder or leave anything inside the folder that
    // stands where the file would go.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(writefaults::namesIn(folder), QStringList{QStringLiteral("taken.csv")});
    EXPECT_TRUE(writefaults::namesIn(taken).isEmpty());
}

TEST_F(AnalysisWriteFaults, AFileSizeLimitFailsFileTooLarge)
{
    // The DISABLED_ test named here, which gtest does not run on its own, performs the writes
    // under the fault. Afterwards the out folder must still be empty.
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("AnalysisWriteFaultsChild.DISABLED_FileSizeLimit"),
                                 writefaults::Fault::FileSizeLimit, folder);
    EXPECT_TRUE(writefaults::namesIn(folder).isEmpty());
}

TEST_F(AnalysisWriteFaults, AFullDiskFailsNoSpaceLeft)
{
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("AnalysisWriteFaultsChild.DISABLED_FullDisk"),
                                 writefaults::Fault::FullDisk, folder);
}

// This test is not run by default and is reached by name through the fixture tests above.
TEST(AnalysisWriteFaultsChild, DISABLED_FileSizeLimit)
{
    writeUnderFault(writefaults::Fault::FileSizeLimit);
}

TEST(AnalysisWriteFaultsChild, DISABLED_FullDisk)
{
    writeUnderFault(writefaults::Fault::FullDisk);
}
