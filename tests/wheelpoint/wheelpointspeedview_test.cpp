#include "filters/wheelpointspeedmodel.h"
#include "wheelpoint/wheelpointspeedview.h"
#include "widgets/styleclasses.h"
#include "shownwidget.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using std::chrono::milliseconds;
using M = WheelPointSpeedModel;

// Three key points at frames 10, 16 and 25, at 400, 640 and 1000 ms, with wheel base 2; each is
// given as frame, time, front x, front y, rear x, rear y.
std::shared_ptr<M> workedExample(bool metric)
{
    auto model = std::make_shared<M>();
    model->setUseMetrics(metric);
    model->setWheelBase(2.0f);
    model->setKeyPoint(KeyPoint{10, milliseconds(400), 250, 300, 100, 100});
    model->setKeyPoint(KeyPoint{16, milliseconds(640), 400, 500, 340, 420});
    model->setKeyPoint(KeyPoint{25, milliseconds(1000), 490, 620, 430, 540});
    return model;
}

class SpeedViewTest : public ::testing::Test
{
protected:
    SpeedViewTest()
    {
        // A wide view so the columns can be laid out for clicks and grabs.
        view.resize(1400, 700);
        table = view.findChild<QTableView*>(QStringLiteral("speedTable"));
        entry = view.findChild<QLineEdit*>(QStringLiteral("referenceEdit"));
        unit = view.findChild<QLabel*>(QStringLiteral("unitLabel"));
        exportButton = view.findChild<QPushButton*>(QStringLiteral("exportButton"));
        for (QRadioButton* button : view.findChildren<QRadioButton*>())
            (button->text() == QStringLiteral("Metric") ? metric : imperial) = button;
    }

    // The entry carries the "danger" style class while its value is unusable.
    bool danger() const { return styleClasses(entry).contains(QStringLiteral("danger")); }
    // Reads a cell as the delegate would draw it, in the table's locale, not as raw data.
    QString shown(int row, int column) const
    {
        const QModelIndex index = table->model()->index(row, column);
        QAbstractItemDelegate* delegate = table->itemDelegateForIndex(index);
        return static_cast<QStyledItemDelegate*>(delegate)->displayText(index.data(), table->locale());
    }
    QPoint centre(int row, int column) const { return table->visualRect(table->model()->index(row, column)).center(); }
    // Rows are sized to their contents after showing, so visualRect gives the cells' final
    // positions before any click.
    void showTable()
    {
        ASSERT_TRUE(testsupport::showExposed(view));
        table->resizeRowsToContents();
    }

    WheelPointSpeedView view;
    QTableView* table = nullptr;
    QLineEdit* entry = nullptr;
    QLabel* unit = nullptr;
    QPushButton* exportButton = nullptr;
    QRadioButton* imperial = nullptr;
    QRadioButton* metric = nullptr;
};

TEST_F(SpeedViewTest, StartsImperialWithAnEmptyMarkedEntryAndNoTable)
{
    ASSERT_TRUE(table && entry && unit && exportButton && imperial && metric);
    EXPECT_TRUE(imperial->isChecked());
    EXPECT_FALSE(metric->isChecked());
    EXPECT_EQ(unit->text(), QStringLiteral("ft"));
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(danger());
    EXPECT_EQ(table->model(), nullptr);
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(view.model(), nullptr);
}

TEST_F(SpeedViewTest, TheEntryShowsTheModelsWheelBase)
{
    struct Case {
        float wheelBase;
        QString text;
        bool danger;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero and negative wheel bases are shown but marked, NaN leaves the entry empty, and values
    // show with two decimals, so 999.125 shows as "999.13".
    for (const Case& c : {Case{2.5f, "2.50", false}, Case{0.0f, "0.00", true}, Case{-1.0f, "-1.00", true},
                          Case{nan, "", true}, Case{999.125f, "999.13", false}}) {
        auto model = std::make_shared<M>();
        model->setWheelBase(c.wheelBase);
        view.setModel(model);
        EXPECT_EQ(entry->text(), c.text) << c.wheelBase;
        EXPECT_EQ(danger(), c.danger) << c.wheelBase;
        // The model's own value stays exactly as it was: the entry's text is not echoed back.
        EXPECT_TRUE(model->wheelBase() == c.wheelBase || (std::isnan(c.wheelBase) && std::isnan(model->wheelBase())));
    }
}

TEST_F(SpeedViewTest, TypingSetsTheWheelBaseWithoutEcho)
{
    auto model = std::make_shared<M>();
    view.setModel(model);
    QSignalSpy bases(model.get(), &M::wheelBaseChanged);
    // A typed 0 is taken without the mark, although a 0 set on the model shows marked; typed text
    // is not reformatted to two decimals. Each accepted text emits one change.
    entry->setText(QStringLiteral("0"));
    EXPECT_EQ(model->wheelBase(), 0.0f);
    EXPECT_FALSE(danger());
    EXPECT_EQ(entry->text(), QStringLiteral("0"));
    entry->setText(QStringLiteral("2.5"));
    EXPECT_EQ(model->wheelBase(), 2.5f);
    EXPECT_EQ(entry->text(), QStringLiteral("2.5"));
    EXPECT_EQ(bases.count(), 2);

    // Nothing, or no number: marked, and the wheel base stays.
    for (const char* text : {"", "abc", "inf", "nan", "1e99"}) {
        entry->setText(QString::fromLatin1(text));
        EXPECT_TRUE(danger()) << text;
        EXPECT_EQ(model->wheelBase(), 2.5f) << text;
    }

    // Under a comma-decimal locale the page's own form is still read.
    view.setLocale(QLocale(QLocale::German, QLocale::Germany));
    entry->setText(QStringLiteral("3.25"));
    EXPECT_EQ(model->wheelBase(), 3.25f);
    entry->setText(QStringLiteral("4,5"));
    EXPECT_EQ(model->wheelBase(), 4.5f);
    EXPECT_FALSE(danger());
}

TEST_F(SpeedViewTest, UnitsFollowTheButtonsAndTheModel)
{
    auto model = std::make_shared<M>();
    view.setModel(model);
    QSignalSpy units(model.get(), &M::useMetricsChanged);
    // The button sets the model's units and the label; a change on the model moves the button
    // back, with one signal each way.
    metric->click();
    EXPECT_TRUE(model->useMetrics());
    EXPECT_EQ(unit->text(), QStringLiteral("m"));
    EXPECT_TRUE(metric->isChecked());
    EXPECT_EQ(units.count(), 1);
    model->setUseMetrics(false);
    EXPECT_TRUE(imperial->isChecked());
    EXPECT_EQ(unit->text(), QStringLiteral("ft"));
    EXPECT_EQ(units.count(), 2);
}

TEST_F(SpeedViewTest, ChangingTheModel)
{
    QSignalSpy changes(&view, &WheelPointSpeedView::modelChanged);
    auto model = workedExample(true);
    // Setting the same model twice signals once. Three key points give five rows, with 14 columns.
    view.setModel(model);
    view.setModel(model);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(table->model()->rowCount(), 5);
    EXPECT_EQ(table->model()->columnCount(), 14);
    EXPECT_TRUE(metric->isChecked());
    EXPECT_EQ(entry->text(), QStringLiteral("2.00"));

    // Clearing the model signals with a null model and empties the table, while the buttons and
    // the entry keep their last state.
    view.setModel(nullptr);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][0].value<std::shared_ptr<M>>(), nullptr);
    EXPECT_EQ(table->model(), nullptr);
    EXPECT_TRUE(metric->isChecked());
    EXPECT_EQ(entry->text(), QStringLiteral("2.00"));
    // Without a model, nothing reaches the old one and the entry keeps its look.
    entry->setText(QStringLiteral("abc"));
    EXPECT_FALSE(danger());
    imperial->click();
    model->setWheelBase(7.0f);
    model->setUseMetrics(false);
    EXPECT_EQ(model->wheelBase(), 7.0f);
    EXPECT_EQ(entry->text(), QStringLiteral("abc"));
    EXPECT_EQ(unit->text(), QStringLiteral("m"));
}

TEST_F(SpeedViewTest, CellTextsAndColours)
{
    view.setModel(workedExample(true));
    struct Case {
        int row, column;
        const char* text;
    };
    // Row 1 is the interval between frames 10 and 16: its time 0.520 is the middle of 0.400 and
    // 0.640, ΔT is 0.240, and 4.0 m over 0.240 s is 16.7 m/s, i.e. 60.0 km/h. Row 3's 3.0 m over
    // 0.360 s is 30.0 km/h. Row 2's acceleration is (8.33 - 16.67) m/s over 0.300 s between the
    // interval midpoints, about -27.8 m/s², or -2.83 g. Interval rows show no acceleration.
    const std::vector<Case> cases = {
        {0, M::POS, "1"},          {0, M::FRAME, "10"},          {0, M::TIME, "0.400"},
        {0, M::WHEEL_REAR_X, "100.0"}, {0, M::WHEEL_FRONT_Y, "300.0"}, {1, M::TIME, "0.520"},
        {1, M::DELTA_T, "0.240"},  {1, M::LEG_DIST_FT_M, "4.0"},  {1, M::SPEED_FTPS_MPS, "16.7"},
        {1, M::SPEED_MPH_PKH, "60.0"}, {2, M::ACCEL_G, "-2.83"},  {3, M::LEG_DIST_FT_M, "3.0"},
        {3, M::SPEED_MPH_PKH, "30.0"}, {4, M::TIME, "1.000"},     {1, M::ACCEL_G, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;

    QAbstractItemModel* shownModel = table->model();
    const auto colour = [&](int row, int column) { return shownModel->index(row, column).data(Qt::ForegroundRole); };
    // Key point and interval rows both show position, speed and acceleration in the accent colour;
    // the interval row's frame and edit cells are grey; the delete column and the key point row's
    // frame set no colour.
    const QColor accent(206, 245, 58), grey(130, 130, 130);
    for (int row : {0, 1}) {
        EXPECT_EQ(colour(row, M::POS).value<QColor>(), accent);
        EXPECT_EQ(colour(row, M::SPEED_MPH_PKH).value<QColor>(), accent);
        EXPECT_EQ(colour(row, M::ACCEL_G).value<QColor>(), accent);
        EXPECT_FALSE(colour(row, M::DELETE_ROW).isValid());
    }
    EXPECT_EQ(colour(1, M::FRAME).value<QColor>(), grey);
    EXPECT_EQ(colour(1, M::MODIFY_ROW).value<QColor>(), grey);
    EXPECT_FALSE(colour(0, M::FRAME).isValid());
    // The raw data stays the double 4.0 while the cell shows one decimal.
    EXPECT_EQ(shownModel->index(1, M::LEG_DIST_FT_M).data(), QVariant(4.0));
}

// A number that could not be computed is never shown: the cell shows a dash and says why; a
// leg whose marks stand off one line is flagged; the worked example is untouched.
TEST_F(SpeedViewTest, NoCellShowsANumberThatCouldNotBeComputed)
{
    // Every cell's drawn text, for the check that none reads as nan or inf.
    const auto allShown = [&] {
        QStringList texts;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            for (int column = 0; column < table->model()->columnCount(); ++column)
                texts << shown(row, column);
        return texts;
    };
    const auto noNonNumbers = [&](const char* name) {
        for (const QString& text : allShown())
            EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive)
                         || text.contains(QStringLiteral("inf"), Qt::CaseInsensitive))
                << name << ": " << text.toStdString();
    };
    const auto tip = [&](int row, int column) { return table->model()->index(row, column).data(Qt::ToolTipRole).toString(); };
    // The dash is an en dash, U+2013.
    const QString dash = QStringLiteral("\u2013");
    const QColor danger(220, 53, 69);

    // The worked example: every number as the model gives it, to three decimals, nothing flagged.
    auto model = workedExample(true);
    view.setModel(model);
    noNonNumbers("worked example");
    // The view's numbers must match the model's to three decimals, exist exactly where the model's
    // do, and carry no tooltip.
    for (int row = 0; row < 5; ++row)
        for (int column : {M::LEG_DIST_FT_M, M::SPEED_FTPS_MPS, M::SPEED_MPH_PKH, M::ACCEL_G}) {
            const QVariant mine = table->model()->index(row, column).data();
            const QVariant theirs = model->index(row, column).data();
            EXPECT_EQ(mine.isValid(), theirs.isValid()) << row << "," << column;
            if (theirs.isValid()) {
                EXPECT_EQ(QString::number(mine.toDouble(), 'f', 3), QString::number(theirs.toDouble(), 'f', 3));
            }
            EXPECT_TRUE(tip(row, column).isEmpty()) << row << "," << column;
        }
    EXPECT_EQ(shown(1, M::POS), QString());
    EXPECT_EQ(shown(1, M::SPEED_MPH_PKH), QStringLiteral("60.0"));

    // No wheel base: distances, speeds and the acceleration are dashes that say why.
    model->setWheelBase(std::numeric_limits<float>::quiet_NaN());
    noNonNumbers("no wheel base");
    for (int column : {M::LEG_DIST_FT_M, M::SPEED_FTPS_MPS, M::SPEED_MPH_PKH}) {
        EXPECT_EQ(shown(1, column), dash);
        EXPECT_TRUE(tip(1, column).contains(QStringLiteral("wheel base"))) << tip(1, column).toStdString();
    }
    EXPECT_EQ(shown(2, M::ACCEL_G), dash);
    EXPECT_TRUE(tip(2, M::ACCEL_G).contains(QStringLiteral("wheel base")));
    EXPECT_EQ(shown(1, M::DELTA_T), QStringLiteral("0.240")); // a time difference is still one
    model->setWheelBase(2.0f);

    // Both marks at one time: the distance stands, the speeds and the acceleration do not.
    model->setData(model->index(2, M::TIME), QVariant::fromValue(milliseconds(400)));
    noNonNumbers("same time");
    EXPECT_EQ(shown(1, M::LEG_DIST_FT_M), QStringLiteral("4.0"));
    EXPECT_EQ(shown(1, M::SPEED_FTPS_MPS), dash);
    EXPECT_TRUE(tip(1, M::SPEED_MPH_PKH).contains(QStringLiteral("same time")));
    EXPECT_EQ(shown(2, M::ACCEL_G), dash);
    model->setData(model->index(2, M::TIME), QVariant::fromValue(milliseconds(640)));

    // Points in the wrong order: the front and the rear of the middle mark swapped.
    model->setKeyPoint(KeyPoint{16, milliseconds(640), 340, 420, 400, 500});
    noNonNumbers("wrong order");
    EXPECT_EQ(shown(1, M::LEG_DIST_FT_M), dash);
    EXPECT_TRUE(tip(1, M::LEG_DIST_FT_M).contains(QStringLiteral("wrong order")));
    EXPECT_EQ(shown(2, M::ACCEL_G), dash);

    // Marks off one line give a number, flagged in red with a "!" and a reason.
    model->setKeyPoint(KeyPoint{16, milliseconds(640), 400, 560, 340, 420});
    noNonNumbers("off line");
    EXPECT_EQ(shown(1, M::POS), QStringLiteral("!"));
    EXPECT_TRUE(tip(1, M::POS).contains(QStringLiteral("off one line")));
    for (int column : {M::POS, M::LEG_DIST_FT_M, M::SPEED_FTPS_MPS, M::SPEED_MPH_PKH})
        EXPECT_EQ(table->model()->index(1, column).data(Qt::ForegroundRole).value<QColor>(), danger) << column;
    EXPECT_NE(shown(1, M::LEG_DIST_FT_M), dash);
    EXPECT_EQ(table->model()->index(2, M::ACCEL_G).data(Qt::ForegroundRole).value<QColor>(), danger);
    // The last key point's row is unaffected and keeps the accent colour.
    EXPECT_EQ(table->model()->index(4, M::POS).data(Qt::ForegroundRole).value<QColor>(), QColor(206, 245, 58));
    // The file keeps the model's own numbers.
    EXPECT_TRUE(model->index(1, M::LEG_DIST_FT_M).data().canConvert<double>());
}

TEST_F(SpeedViewTest, TimesAreEditedInSecondsAndStoredInWholeMilliseconds)
{
    auto model = workedExample(true);
    view.setModel(model);
    // The time editor is a line edit showing seconds to three decimals.
    const QModelIndex time = table->model()->index(0, M::TIME);
    auto* delegate = static_cast<QStyledItemDelegate*>(table->itemDelegateForIndex(time));
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), option, time));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_TRUE(line);
    delegate->setEditorData(line, time);
    EXPECT_EQ(line->text(), QStringLiteral("0.400"));

    struct Case {
        const char* text;
        int64_t stored;
    };
    // Seconds are stored as whole milliseconds, so "1.001" gives 1001 and "0.012" gives 12; text
    // that is empty or not a number leaves the previous 1 ms in place.
    for (const Case& c : {Case{"1.001", 1001}, Case{"2.5", 2500}, Case{"0.001", 1}, Case{"abc", 1},
                          Case{"", 1}, Case{"0.012", 12}}) {
        line->setText(QString::fromLatin1(c.text));
        delegate->setModelData(line, table->model(), time);
        EXPECT_EQ(model->keyPoints()[0].time, milliseconds(c.stored)) << c.text;
    }
    const QRect cell(10, 20, 70, 28);
    option.rect = cell;
    delegate->updateEditorGeometry(line, option, time);
    // The editor takes the cell's rectangle exactly.
    EXPECT_EQ(line->geometry(), cell);
    // Only key-point times are editable.
    EXPECT_FALSE(table->model()->flags(table->model()->index(1, M::TIME)).testFlag(Qt::ItemIsEditable));
}

TEST_F(SpeedViewTest, EditButtonClicksOnlyOnAPressAndReleaseInOneCell)
{
    auto model = workedExample(true);
    view.setModel(model);
    showTable();
    QSignalSpy edits(&view, &WheelPointSpeedView::editPointRequested);
    QWidget* viewport = table->viewport();

    // A click on a key point row's edit cell requests that key point's frame: row 0 gives 10 and
    // row 4 gives 25.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(0, M::MODIFY_ROW));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][0].toInt(), 10);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(4, M::MODIFY_ROW));
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits[1][0].toInt(), 25);

    // Released over another key point: nothing, and the pressed cell is no longer filled.
    const auto cornerColour = [&](int row) {
        const QRect cell = table->visualRect(table->model()->index(row, M::MODIFY_ROW));
        return viewport->grab().toImage().pixelColor(cell.topLeft() + QPoint(2, 2));
    };
    const QColor pressed(56, 56, 56);
    // A press fills the cell, sampled 2 px inside its top-left corner; releasing over another row
    // clears it and requests nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0, M::MODIFY_ROW));
    EXPECT_EQ(cornerColour(0), pressed);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(2, M::MODIFY_ROW));
    EXPECT_NE(cornerColour(0), pressed);
    // A right click, an interval row: nothing.
    QTest::mouseClick(viewport, Qt::RightButton, {}, centre(2, M::MODIFY_ROW));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(1, M::MODIFY_ROW));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(1, M::DELETE_ROW));
    EXPECT_EQ(edits.count(), 2);
    EXPECT_EQ(model->keyPointCount(), 3);
    // After a release elsewhere the next click in a cell counts again.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(2, M::MODIFY_ROW));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(2, M::FRAME));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(2, M::MODIFY_ROW));
    ASSERT_EQ(edits.count(), 3);
    EXPECT_EQ(edits[2][0].toInt(), 16);
}

TEST_F(SpeedViewTest, DeleteRemovesTheKeyPointAtOnce)
{
    auto model = workedExample(true);
    view.setModel(model);
    showTable();
    // Deleting row 2 removes frame 16 and leaves three rows; row 2 is then frame 25, and after it
    // row 0 goes too, leaving no rows, since no interval is left.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(2, M::DELETE_ROW));
    EXPECT_EQ(table->model()->rowCount(), 3);
    EXPECT_FALSE(model->keyPointAt(16));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(2, M::DELETE_ROW));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(0, M::DELETE_ROW));
    EXPECT_EQ(table->model()->rowCount(), 0);
}

class SpeedExportTest : public SpeedViewTest
{
protected:
    SpeedExportTest()
    {
        // Counts each opening and records how the dialog was set up; an empty chosen path stands
        // for cancelling, and then no file is selected.
        view.setDialogRunner([this](QFileDialog& dialog) {
            ++dialogs;
            nameFilters = dialog.nameFilters();
            suffix = dialog.defaultSuffix();
            preselected = dialog.selectedFiles();
            save = dialog.acceptMode() == QFileDialog::AcceptSave;
            if (chosen.isEmpty())
                return int(QDialog::Rejected);
            emit dialog.fileSelected(chosen);
            return int(QDialog::Accepted);
        });
    }

    // Empty bytes when nothing was written.
    QByteArray exported()
    {
        QFile file(chosen);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString chosen;
    int dialogs = 0;
    QStringList nameFilters;
    QString suffix;
    QStringList preselected;
    bool save = false;
};

TEST_F(SpeedExportTest, WritesTwelveColumnsOfTheModelInTheFilesFixedForms)
{
    // Imperial units, so distances read in feet from the same wheel base of 2.
    view.setModel(workedExample(false));
    chosen = dir.filePath(QStringLiteral("speed.csv"));
    QSignalSpy warnings(&view, &WheelPointSpeedView::userWarning);
    exportButton->click();
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(nameFilters, QStringList{"CSV files (*.csv)"});
    EXPECT_EQ(suffix, QStringLiteral("csv"));
    ASSERT_EQ(preselected.size(), 1);
    EXPECT_TRUE(preselected[0].endsWith(QStringLiteral("/cross-ratio-speed.csv")));
    EXPECT_TRUE(save);
    // Splitting on LF leaves the CR on each line; six lines give seven pieces.
    const QList<QByteArray> lines = exported().split('\n');
    ASSERT_EQ(lines.size(), 7); // six lines and the empty rest after the last line end
    EXPECT_EQ(lines[0], QByteArray("Pos.,Frame,Time (s),ΔT (s),Rx (pix),Ry (pix),Fx (pix),Fy (pix),Leg Dist. (ft),V (ft/s),V (mph),Accel (g)\r"));
    EXPECT_EQ(lines[1], QByteArray("1,10,0.400,,100.000,100.000,250.000,300.000,,,,\r"));
    // The interval row: 4.000 ft over 0.240 s is 16.667 ft/s, and times 3600/5280 that gives
    // 11.364 mph. The next key point row carries -0.863 g, about -27.8 ft/s² over 32.17 ft/s².
    EXPECT_EQ(lines[2], QByteArray(",,0.520,0.240,,,,,4.000,16.667,11.364,\r"));
    EXPECT_EQ(lines[3], QByteArray("2,16,0.640,,340.000,420.000,400.000,500.000,,,,-0.863\r"));
    EXPECT_TRUE(lines[6].isEmpty());
    EXPECT_EQ(warnings.count(), 0);

    // A cancelled dialog writes nothing; no model, nothing either.
    QFile::remove(chosen);
    chosen.clear();
    exportButton->click();
    chosen = dir.filePath(QStringLiteral("none.csv"));
    view.setModel(nullptr);
    exportButton->click();
    EXPECT_EQ(dialogs, 3);
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_EQ(warnings.count(), 0);
}

TEST_F(SpeedExportTest, TheMediaFileAndUnwritablePathsAreRefusedWithAWarning)
{
    view.setModel(workedExample(true));
    const QString media = dir.filePath(QStringLiteral("clip.mp4"));
    {
        QFile file(media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("evidence");
    }
    view.setMediaPath(media);
    QSignalSpy warnings(&view, &WheelPointSpeedView::userWarning);
    // The media file as the target draws a warning about the media under examination and leaves
    // its content as it was.
    chosen = media;
    exportButton->click();
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_TRUE(warnings[0][0].toString().contains(QStringLiteral("media file under examination")));
    EXPECT_EQ(exported(), QByteArray("evidence"));

    // A target in a missing folder draws a "could not be written" warning titled "Export".
    chosen = dir.filePath(QStringLiteral("missing/speed.csv"));
    exportButton->click();
    ASSERT_EQ(warnings.count(), 2);
    EXPECT_TRUE(warnings[1][0].toString().contains(QStringLiteral("could not be written")));
    EXPECT_EQ(warnings[1][1].toString(), QStringLiteral("Export"));
}

} // namespace
