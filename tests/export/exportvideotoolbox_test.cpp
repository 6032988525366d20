/*
 * Checks the Export Video toolbox's widgets and save dialog, and the static helpers of
 * VideoExporter that name codecs and qualities and choose encoders. The widget tests build the
 * toolbox on a bare MainCtx and inspect its children. The dialog test swaps the saver's dialog
 * runner for a lambda that records the dialog's settings and rejects it, so no real dialog opens
 * and no export can start.
 */
#include "exporttestsupport.h"

#include "context/mainctx.h"
#include "export/exportvideotoolbox.h"
#include "export/videoexporter.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hkcombobox.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(ExportVideoToolbox, OnlyTheQualityRowWithMediumSelectedAndTheExportButton)
{
    MainCtx ctx;
    ExportVideoToolbox box(&ctx);
    EXPECT_TRUE(box.findChildren<QRadioButton*>().isEmpty()); // one codec: no "Codec" row
    const QList<HKComboBox*> combos = box.findChildren<HKComboBox*>();
    ASSERT_EQ(combos.size(), 1);
    HKComboBox* quality = combos.first();
    // Each quality item carries its profile index as user data, 0 for Low through 2 for High,
    // matching its position in the list.
    ASSERT_EQ(quality->count(), 3);
    EXPECT_EQ(quality->itemText(0), QStringLiteral("Low"));
    EXPECT_EQ(quality->itemText(1), QStringLiteral("Medium"));
    EXPECT_EQ(quality->itemText(2), QStringLiteral("High"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(quality->itemData(i, Qt::UserRole).toInt(), i);
    EXPECT_EQ(quality->currentText(), QStringLiteral("Medium"));
    QStringList labels;
    for (QLabel* label : box.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Quality")));
    EXPECT_FALSE(labels.contains(QStringLiteral("Codec")));
    const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                            [](QPushButton* b) { return b->text() == QStringLiteral("Export"); }),
              1);
}

TEST(ExportVideoToolbox, TheSaveDialogProposesAnMp4AndCancellingStartsNothing)
{
    MainCtx ctx;
    ExportVideoToolbox box(&ctx);
    QString suffix;
    QStringList filters;
    QStringList files;
    // Mode starts at Directory, so a runner that never ran would fail the AnyFile check.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    box.saver()->setDialogRunner([&](QFileDialog& dialog) {
        suffix = dialog.defaultSuffix();
        filters = dialog.nameFilters();
        files = dialog.selectedFiles();
        mode = dialog.fileMode();
        // Returning Rejected plays the user cancelling the dialog.
        return int(QDialog::Rejected);
    });
    // Any state change of the exporter would mean an export began. After a cancelled dialog the
    // count must stay 0 and the state UNINITIALIZED.
    QSignalSpy started(box.exporter(), &AsyncModel::stateChanged);
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Export"))
            button->click();
    EXPECT_EQ(suffix, QStringLiteral("mp4"));
    EXPECT_EQ(filters, QStringList{"Video file (*.mp4)"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().endsWith(QStringLiteral("/export.mp4"))) << files.first().toStdString();
    EXPECT_EQ(mode, QFileDialog::AnyFile);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(box.exporter()->state(), AsyncModel::UNINITIALIZED);
}

TEST(ExportVideoToolbox, Labels)
{
    EXPECT_EQ(VideoExporter::codecLabel(VideoExporter::H264), QStringLiteral("H.264"));
    EXPECT_EQ(VideoExporter::codecExtension(VideoExporter::H264), QStringLiteral("mp4"));
    EXPECT_EQ(VideoExporter::qualityLabel(VideoExporter::Low), QStringLiteral("Low"));
    EXPECT_EQ(VideoExporter::qualityLabel(VideoExporter::Medium), QStringLiteral("Medium"));
    EXPECT_EQ(VideoExporter::qualityLabel(VideoExporter::High), QStringLiteral("High"));
    // A value outside the enum, 9, is expected to get the High label.
    EXPECT_EQ(VideoExporter::qualityLabel(VideoExporter::QualityProfile(9)), QStringLiteral("High"));
}

// Asking for hardware adds one encoder ahead of libx264, which stays last. The bit rate helper
// picks the first figure for libx264 and the second for h264_nvenc. libx264 gets no options, while
// h264_mf and libvpx-vp9 each get two.
TEST(VideoExporterEncoders, HardwareFirstOnlyWhenAskedAndTheBitRateEachGets)
{
    const std::vector<const char*> software = VideoExporter::encoderNames(false);
    ASSERT_EQ(software.size(), 1u);
    EXPECT_STREQ(software.front(), "libx264");
    const std::vector<const char*> hardware = VideoExporter::encoderNames(true);
    ASSERT_EQ(hardware.size(), 2u);
    EXPECT_STREQ(hardware.back(), "libx264");
    EXPECT_EQ(VideoExporter::encoderBitRate("libx264", 100, 200), 100);
    EXPECT_EQ(VideoExporter::encoderBitRate("h264_nvenc", 100, 200), 200);
    EXPECT_TRUE(VideoExporter::encoderOptions("libx264", VideoExporter::High).empty());
    const auto mf = VideoExporter::encoderOptions("h264_mf", VideoExporter::Low);
    ASSERT_EQ(mf.size(), 2u);
    EXPECT_STREQ(mf[1].second, "25");
    const auto vp9 = VideoExporter::encoderOptions("libvpx-vp9", VideoExporter::High);
    ASSERT_EQ(vp9.size(), 2u);
    EXPECT_STREQ(vp9[0].second, "0");
    EXPECT_STREQ(vp9[1].second, "best");
}

} // namespace
