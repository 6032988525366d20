// The speed table's CSV export against the faults a write meets: each warns with the
// system's reason, leaves nothing under the chosen name, and never touches the media file.
#include "filters/wheelpointspeedmodel.h"
#include "wheelpoint/wheelpointspeedview.h"
#include "writefaults.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using std::chrono::milliseconds;

using writefaults::mediaBeside;

// Exports a table of three key points to target; the warning's text, or empty.
QString exportTo(const QString& target, const QString& media)
{
    // A fresh model and view on each call, holding the same three key points as the other speed
    // tests, so no state carries from one fault to the next.
    auto model = std::make_shared<WheelPointSpeedModel>();
    model->setUseMetrics(true);
    model->setWheelBase(2.0f);
    model->setKeyPoint(KeyPoint{10, milliseconds(400), 250, 300, 100, 100});
    model->setKeyPoint(KeyPoint{16, milliseconds(640), 400, 500, 340, 420});
    model->setKeyPoint(KeyPoint{25, milliseconds(1000), 490, 620, 430, 540});
    WheelPointSpeedView view;
    view.setModel(model);
    // The view is given the media path, the one target it must refuse.
    view.setMediaPath(media);
    // Selects target with no real dialog and reports it accepted.
    view.setDialogRunner([target](QFileDialog& dialog) {
        emit dialog.fileSelected(target);
        return int(QDialog::Accepted);
    });
    QSignalSpy warnings(&view, &WheelPointSpeedView::userWarning);
    auto* button = view.findChild<QPushButton*>(QStringLiteral("exportButton"));
    EXPECT_TRUE(button);
    // Returning text rather than empty keeps a missing button from reading as a clean export.
    if (!button)
        return QStringLiteral("no Export button");
    button->click();
    // The warning's first argument is its text.
    return warnings.isEmpty() ? QString() : warnings.first().first().toString();
}

void exportUnderFault(writefaults::Fault fault)
{
    // The folder is prepared for the fault by writefaults; an empty path stops the test.
    const QString folder = writefaults::preparedChildFolder(fault);
    ASSERT_FALSE(folder.isEmpty());
    const QStringList before = writefaults::namesIn(folder);
    // The listing before and after must match, so a failed write leaves no partial or temporary
    // file behind.
    const QString warning = exportTo(QDir(folder).filePath(QStringLiteral("speed.csv")), mediaBeside(folder));
    EXPECT_TRUE(warning.contains(writefaults::reasonOf(fault))) << warning.toStdString();
    EXPECT_EQ(writefaults::namesIn(folder), before);
}

// Creates an "out" folder and a 4096-byte media file beside it and records its stamp; TearDown
// checks the stamp again, so no test may touch the media.
class SpeedWriteFaults : public ::testing::Test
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

TEST_F(SpeedWriteFaults, AMissingFolderOrAFolderInPlaceIsNamed)
{
    // "taken.csv" is made a folder, so the chosen target names a folder.
    const QString taken = QDir(folder).filePath(QStringLiteral("taken.csv"));
    ASSERT_TRUE(QDir().mkpath(taken));
    struct Case {
        QString target;
        QString reason;
    };
    const Case cases[] = {
        {root.filePath(QStringLiteral("missing/speed.csv")), QStringLiteral("does not exist")},
        {taken, QStringLiteral("is a folder")},
    };
    // Each warning must name its reason: a missing parent folder, or a folder in the target's
    // place.
    for (const Case& c : cases) {
        const QString warning = exportTo(c.target, media);
        EXPECT_TRUE(warning.contains(c.reason)) << c.target.toStdString() << ": " << warning.toStdString();
    }
    // The export does not create the missing folder, adds nothing to "out", and leaves the folder
    // at "taken.csv" empty.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(writefaults::namesIn(folder), QStringList{QStringLiteral("taken.csv")});
    EXPECT_TRUE(writefaults::namesIn(taken).isEmpty());
}

TEST_F(SpeedWriteFaults, AFileSizeLimitWarnsFileTooLarge)
{
    // The table is a few hundred bytes: the limit is below that.
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("SpeedWriteFaultsChild.DISABLED_FileSizeLimit"),
                                 writefaults::Fault::FileSizeLimit, folder, 64);
    // With the limit at 64 bytes the table cannot fit, and the folder stays empty.
    EXPECT_TRUE(writefaults::namesIn(folder).isEmpty());
}

TEST_F(SpeedWriteFaults, AFullDiskWarnsNoSpaceLeft)
{
    HOLVIK_RUN_WRITE_FAULT_CHILD(QStringLiteral("SpeedWriteFaultsChild.DISABLED_FullDisk"),
                                 writefaults::Fault::FullDisk, folder);
}

// The DISABLED_ prefix keeps gtest from running these two in a normal run; the parent tests name
// them.
TEST(SpeedWriteFaultsChild, DISABLED_FileSizeLimit)
{
    exportUnderFault(writefaults::Fault::FileSizeLimit);
}

TEST(SpeedWriteFaultsChild, DISABLED_FullDisk)
{
    exportUnderFault(writefaults::Fault::FullDisk);
}
