// Needs a real X display: the program's window is shown and its pages switched on screen.
#include "windowtestsupport.h"

#include "analysis/mediapacketmodel.h"
#include "context/mainctx.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "pages/packetanalysisview.h"
#include "player/player.h"
#include "shownwidget.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs ffprobe on the first video stream and returns its frames as a JSON array; the array is
// empty if ffprobe does not finish within 60 s, exits non-zero, or prints no frames.
QJsonArray ffprobeFrames(const QString& file)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_frames", "-of", "json", file});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object().value("frames").toArray();
}

// ffprobe prints some integers as JSON numbers and some as strings.
QString jsonText(const QJsonValue& value)
{
    // Both forms become the same text, so they compare directly with CSV cells.
    return value.isString() ? value.toString() : QString::number(value.toInteger());
}

// Splits the file on line feeds, drops empty lines, strips a trailing carriage return and splits
// each line on commas; an unreadable file gives no rows.
QList<QStringList> readCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    // The closed clip's cells hold no quotes, commas or line breaks.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            rows << QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line).split(',');
    return rows;
}

TEST(FrameAnalysisPageOnScreen, ExportedTableEqualsFfprobe)
{
    // Skipped under the offscreen platform, where the window is never really shown.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    const QString clip = fixtures::path(fixtures::Media::AnalysisClosedGop);
    ASSERT_FALSE(clip.isEmpty());

    QuietContext q;
    MainWindow window(q.ctx);
    ASSERT_TRUE(testsupport::showExposed(window, QSize(1200, 700)));
    auto* page = window.findChild<PacketAnalysisView*>();
    ASSERT_NE(page, nullptr);
    MediaPacketModel* model = q.ctx->videoPacketModel();
    EXPECT_EQ(page->videoModel(), model);

    q.ctx->openVideo(clip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::LOADED; }, 30000));
    // Loading alone leaves the packet model unparsed; it is expected to reach Parsed only after
    // the tab is shown.
    EXPECT_EQ(model->status(), MediaPacketModel::Uninitialized);
    emit q.ctx->actionModel()->showTab(ActionModel::TabFrameAnalysis);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->status() == MediaPacketModel::Parsed; }, 60000));
    EXPECT_EQ(page->table()->model(), model);

    QTemporaryDir dir;
    const QString target = dir.filePath("frame-analysis.txt");
    // The file dialog is never shown: the runner selects the target and reports Accepted.
    page->setDialogRunner([target](QFileDialog& dialog) {
        emit dialog.fileSelected(target);
        return int(QDialog::Accepted);
    });
    // Any earlier export is removed first, so an export that writes nothing reads as no rows
    // instead of stale ones.
    const auto exportNow = [&] {
        QFile::remove(target);
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == "Export")
                button->click();
        return readCsv(target);
    };

    const QList<QStringList> rows = exportNow();
    const QJsonArray frames = ffprobeFrames(clip);
    ASSERT_EQ(frames.size(), 100);
    // 100 frames give 101 rows: the header plus one per frame.
    ASSERT_EQ(rows.size(), 101);
    const QStringList header = rows.first();
    ASSERT_EQ(header.size(), 31);
    EXPECT_EQ(header.mid(0, 5), QStringList({"Frame Number", "Media Type", "Stream Index", "Key Frame", "PTS"}));
    const struct {
        const char* title;
        const char* field;
    } compared[] = {{"PTS", "pts"},           {"Best Effort Timestamp", "best_effort_timestamp"},
                    {"Pkt Duration", "pkt_duration"}, {"Pkt Size", "pkt_size"},
                    {"Pkt Pos", "pkt_pos"},   {"Pict Type", "pict_type"}};
    for (int i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject frame = frames.at(i).toObject();
        // Data rows start at 1 because row 0 is the header.
        const QStringList& row = rows.at(i + 1);
        ASSERT_EQ(row.size(), 31);
        for (const auto& c : compared)
            EXPECT_EQ(row.at(header.indexOf(c.title)), jsonText(frame.value(c.field))) << c.title;
        // ffprobe gives key_frame as 1 or 0; the table writes true or false.
        EXPECT_EQ(row.at(header.indexOf("Key Frame")), frame.value("key_frame").toInt() == 1 ? "true" : "false");
    }

    // Hiding "PTS Time" drops it from the file; "Pict Type" dragged first is written first.
    for (QAction* action : page->columnChooser()->actions())
        if (action->text() == "PTS Time")
            action->trigger();
    QHeaderView* sections = page->table()->horizontalHeader();
    // The title's position in the first export is used as its logical section and moved to visual
    // position 0.
    sections->moveSection(sections->visualIndex(header.indexOf("Pict Type")), 0);
    const QList<QStringList> changed = exportNow();
    ASSERT_EQ(changed.size(), 101);
    // 31 columns minus the hidden PTS Time leaves 30.
    EXPECT_EQ(changed.first().size(), 30);
    EXPECT_EQ(changed.first().first(), "Pict Type");
    EXPECT_FALSE(changed.first().contains("PTS Time"));
    // The first data row now begins with frame 0's picture type.
    EXPECT_EQ(changed.at(1).first(), frames.at(0).toObject().value("pict_type").toString());

    // The save prompt raised on close is answered Don't Save so closing does not wait on it.
    q.answer = SaveSessionPrompt::DontSave;
    window.close();
}

} // namespace
