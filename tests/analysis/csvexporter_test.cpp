#include "analysis/csvexporter.h"

#include "analysis/mediapacketmodel.h"
#include "analysistestsupport.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

using std::chrono::milliseconds;

// A Qt enumeration as the per-frame table holds some of its fields.
class EnumHolder : public QObject
{
    Q_OBJECT
public:
    enum Side : int8_t { Left = -1, Right = 2 };
    Q_ENUM(Side)
    enum class Wide : uint32_t { Big = 4000000000u };
    Q_ENUM(Wide)
};

QByteArray readCsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fixed number forms hold whatever the machine's locale.
class LocalePin
{
public:
    explicit LocalePin(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocalePin() { QLocale::setDefault(QLocale::c()); }
};

TEST(CSVExporter, CellTexts)
{
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        LocalePin pin(locale);
        struct Case {
            const char* what;
            QVariant value;
            QString expected;
        };
        const std::vector<Case> cases = {
            {"no value", QVariant(), ""},
            {"a double rounded", 1.23456, "1.235"},
            {"a whole double", 2.0, "2.000"},
            {"a negative float", QVariant(-0.5f), "-0.500"},
            {"a large double", 1234567890.5, "1234567890.500"},
            {"not a number", std::numeric_limits<double>::quiet_NaN(), "nan"},
            {"a duration", QVariant::fromValue(milliseconds(61001)), "61.001"},
            {"no duration", QVariant::fromValue(milliseconds(0)), "0.000"},
            {"a negative duration", QVariant::fromValue(milliseconds(-1500)), "-1.500"},
            {"an integer", QVariant(1234567), "1234567"},
            {"a 64-bit integer", QVariant(qlonglong(-9007199254740993LL)), "-9007199254740993"},
            {"true", QVariant(true), "true"},
            {"false", QVariant(false), "false"},
            {"a byte", QVariant::fromValue(uchar(8)), "8"},
            {"a char", QVariant::fromValue(char(65)), "65"},
            {"a signed char", QVariant::fromValue(static_cast<signed char>(-3)), "-3"},
            {"an enumeration", QVariant::fromValue(EnumHolder::Left), "-1"},
            {"an unsigned enumeration", QVariant::fromValue(EnumHolder::Wide::Big), "4000000000"},
            {"a quote", QStringLiteral("a\"b"), "\"a\"\"b\""},
            {"a comma", QStringLiteral("a,b"), "\"a,b\""},
            {"a line feed", QStringLiteral("\n"), "\"\n\""},
            {"a carriage return", QStringLiteral("x\ry"), "\"x\ry\""},
            {"a tab", QStringLiteral("a\tb"), "a\tb"},
            {"a semicolon", QStringLiteral("a;b"), "a;b"},
            {"leading spaces", QStringLiteral("  a"), "  a"},
            {"not ASCII", QStringLiteral("ΔT"), "ΔT"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(CSVExporter::cellText(c.value), c.expected) << c.what << " in " << locale.name().toStdString();
    }
    EXPECT_EQ(CSVExporter::escape(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(CSVExporter::escape(QStringLiteral("\"")), QStringLiteral("\"\"\"\""));
}

class CSVExporterFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        model.setHorizontalHeaderLabels({"Name", "Value, raw", "Time"});
        const QList<QVariant> rows[] = {{"a\"b", 2.5, QVariant::fromValue(milliseconds(1500))},
                                        {"plain", QVariant(), QVariant::fromValue(milliseconds(40))}};
        for (const QList<QVariant>& values : rows) {
            QList<QStandardItem*> items;
            for (const QVariant& v : values) {
                auto* item = new QStandardItem;
                item->setData(v, Qt::DisplayRole);
                items << item;
            }
            model.appendRow(items);
        }
    }

    QTemporaryDir dir;
    QStandardItemModel model;
    CSVExporter exporter;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(CSVExporterFile, HeaderThenOneLinePerRowInColumnOrder)
{
    const QString file = path("out.csv");
    ASSERT_TRUE(exporter.exportModel(&model, file, {2, 0, 1, 0, 7}));
    EXPECT_EQ(readCsvFile(file), QByteArray("Time,Name,\"Value, raw\",Name,\r\n"
                                        "1.500,\"a\"\"b\",2.500,\"a\"\"b\",\r\n"
                                        "0.040,plain,,plain,\r\n"));
    EXPECT_TRUE(exporter.errorString().isEmpty());

    // An existing file is replaced whole.
    ASSERT_TRUE(exporter.exportModel(&model, file, {}));
    EXPECT_EQ(readCsvFile(file), QByteArray("\r\n\r\n\r\n"));
    model.removeRows(0, 2);
    ASSERT_TRUE(exporter.exportModel(&model, file, {0}));
    EXPECT_EQ(readCsvFile(file), QByteArray("Name\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"}); // no temporary left
}

TEST_F(CSVExporterFile, UnwritableTargetsFailAndLeaveNothingPartial)
{
    const QString folder = path("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* what;
        QString file;
    };
    const std::vector<Case> cases = {
        {"a folder that does not exist", path("missing/out.csv")},
        {"a folder in place of the file", folder},
        {"a file under /proc", QStringLiteral("/proc/holvik-none/out.csv")},
        {"an empty name", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(exporter.exportModel(&model, c.file, {0, 1})) << c.what;
        EXPECT_FALSE(exporter.errorString().isEmpty()) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST(CSVExporterFrames, MultiLineCellsQuotedAndAudioTimesInSeconds)
{
    QTemporaryDir dir;
    // The rotated clip's display matrix spans three lines in one quoted cell.
    MediaPacketModel rotated;
    rotated.setUrl(fixtures::path(fixtures::Media::AnalysisRotated));
    ASSERT_TRUE(analysistest::parseToEnd(rotated));
    const int matrix = analysistest::columnOf(rotated, MediaPacketModel::DisplayMatrix);
    ASSERT_GE(matrix, 0);
    const QString matrixText = rotated.data(rotated.index(0, matrix)).toString();
    ASSERT_TRUE(matrixText.contains('\n'));
    const QString file = dir.filePath("dm.csv");
    CSVExporter exporter;
    ASSERT_TRUE(exporter.exportModel(&rotated, file, {matrix}));
    const QByteArray bytes = readCsvFile(file);
    EXPECT_TRUE(bytes.startsWith("Displaymatrix\r\n\"" + matrixText.toUtf8() + "\"\r\n")) << bytes.left(200).toStdString();

    // AAC at 1/48000: PTS 2048 is 42.67 ms, written 0.042.
    MediaPacketModel audio;
    audio.setUrl(fixtures::path(fixtures::Media::AnalysisAudioVideo));
    audio.setTrack(1);
    ASSERT_TRUE(analysistest::parseToEnd(audio));
    int found = -1;
    for (int row = 0; row < audio.rowCount() && found < 0; ++row)
        if (analysistest::valueAt(audio, row, MediaPacketModel::Pts).toLongLong() == 2048)
            found = row;
    ASSERT_GE(found, 0);
    EXPECT_EQ(CSVExporter::cellText(analysistest::valueAt(audio, found, MediaPacketModel::PtsTime)), "0.042");
    // No integer cell passes for a duration.
    EXPECT_EQ(CSVExporter::cellText(analysistest::valueAt(audio, found, MediaPacketModel::Pts)), "2048");
}

} // namespace


#include "csvexporter_test.moc"
