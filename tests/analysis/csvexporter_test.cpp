/*
 * Tests CSVExporter's cell formatting and its two write paths. exportModel writes any item model
 * synchronously. start() writes a MediaPacketModelSnapshot on a worker, emits progressChanged, and
 * ends with finished carrying an Outcome. The tests pin the output format: comma separators and
 * CRLF line ends. Quotes go only around cells holding a quote, comma, CR or LF. Floating values
 * get three decimals, durations are written as seconds, and integers and enumerations as whole
 * numbers. They also check that a failed or cancelled write leaves the target file as it was, with
 * no other file beside it.
 */
#include "analysis/csvexporter.h"

#include "analysis/mediapacketmodel.h"
#include "analysis/mediapacketmodelsnapshot.h"
#include "analysis/packetinfo.h"
#include "analysistestsupport.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using std::chrono::milliseconds;

// A Qt enumeration as the per-frame table holds some of its fields.
class EnumHolder : public QObject
{
    Q_OBJECT
public:
    // The underlying type is int8_t, so Left must come out as "-1" rather than as a character;
    // Q_ENUM lets a QVariant hold the enum type itself.
    enum Side : int8_t { Left = -1, Right = 2 };
    Q_ENUM(Side)
    enum class Wide : uint32_t { Big = 4000000000u };
    Q_ENUM(Wide)
};

// An unopenable file gives an empty array, which compares unequal to every non-empty expectation
// below.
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
    // Restores the C locale rather than whatever default was set before, so later tests always run
    // under C.
    ~LocalePin() { QLocale::setDefault(QLocale::c()); }
};

TEST(CSVExporter, CellTexts)
{
    // German uses a decimal comma and US English a point, so any cell text that followed the
    // default locale would fail under one of the two.
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        LocalePin pin(locale);
        struct Case {
            const char* what;
            QVariant value;
            QString expected;
        };
        // Worked examples: 1.23456 rounds to "1.235"; 61001 ms is 61.001 s. -9007199254740993 is
        // 2^53+1 negated, which a double cannot hold, so an integer passed through double would
        // end in 2. Tab, semicolon, leading spaces and non-ASCII text are left unquoted.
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
    // A lone quote is doubled and then wrapped, giving four quote characters.
    EXPECT_EQ(CSVExporter::escape(QStringLiteral("\"")), QStringLiteral("\"\"\"\""));
}

class CSVExporterFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The second title contains a comma, so the header line itself needs quoting.
        model.setHorizontalHeaderLabels({"Name", "Value, raw", "Time"});
        // Row one exercises a quote, a double and a 1500 ms duration; row two has an empty
        // QVariant in the middle column.
        const QList<QVariant> rows[] = {{"a\"b", 2.5, QVariant::fromValue(milliseconds(1500))},
                                        {"plain", QVariant(), QVariant::fromValue(milliseconds(40))}};
        for (const QList<QVariant>& values : rows) {
            QList<QStandardItem*> items;
            for (const QVariant& v : values) {
                auto* item = new QStandardItem;
                // The raw QVariant goes into DisplayRole, so the exporter formats the value itself
                // rather than reading a ready-made text.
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
    // Columns are reordered, column 0 is repeated, and 7 is past the three columns; the
    // out-of-range column becomes an empty cell, which is why every line, the header included,
    // ends in a comma.
    ASSERT_TRUE(exporter.exportModel(&model, file, {2, 0, 1, 0, 7}));
    // Traced: 1500 ms gives "1.500", 2.5 gives "2.500", and the empty QVariant gives nothing
    // between two commas.
    EXPECT_EQ(readCsvFile(file), QByteArray("Time,Name,\"Value, raw\",Name,\r\n"
                                        "1.500,\"a\"\"b\",2.500,\"a\"\"b\",\r\n"
                                        "0.040,plain,,plain,\r\n"));
    EXPECT_TRUE(exporter.errorString().isEmpty());

    // An existing file is replaced whole.
    ASSERT_TRUE(exporter.exportModel(&model, file, {}));
    // With no columns, each line is empty but still ends in CRLF: one header and two rows make
    // three.
    EXPECT_EQ(readCsvFile(file), QByteArray("\r\n\r\n\r\n"));
    model.removeRows(0, 2);
    // After both rows are removed, only the header line is written.
    ASSERT_TRUE(exporter.exportModel(&model, file, {0}));
    EXPECT_EQ(readCsvFile(file), QByteArray("Name\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"}); // no temporary left
}

TEST_F(CSVExporterFile, UnwritableTargetsFailAndLeaveNothingPartial)
{
    // The folder is created so that a name naming an existing directory is one of the failing
    // targets.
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
        // Each target must fail and leave a non-empty errorString.
        EXPECT_FALSE(exporter.exportModel(&model, c.file, {0, 1})) << c.what;
        EXPECT_FALSE(exporter.errorString().isEmpty()) << c.what;
    }
    // A failed write must not create the missing parent directory or leave anything inside the
    // folder.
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
    // The column is located by key, not by position.
    const int matrix = analysistest::columnOf(rotated, MediaPacketModel::DisplayMatrix);
    ASSERT_GE(matrix, 0);
    const QString matrixText = rotated.data(rotated.index(0, matrix)).toString();
    // Asserting the text spans lines is what gives the quoting check below its meaning.
    ASSERT_TRUE(matrixText.contains('\n'));
    const QString file = dir.filePath("dm.csv");
    CSVExporter exporter;
    ASSERT_TRUE(exporter.exportModel(&rotated, file, {matrix}));
    const QByteArray bytes = readCsvFile(file);
    // The header title is "Displaymatrix". The cell's inner line feeds are written as they are;
    // CRLF appears only at the end of the record.
    EXPECT_TRUE(bytes.startsWith("Displaymatrix\r\n\"" + matrixText.toUtf8() + "\"\r\n")) << bytes.left(200).toStdString();

    // AAC at 1/48000: PTS 2048 is 42.67 ms, written 0.042.
    MediaPacketModel audio;
    audio.setUrl(fixtures::path(fixtures::Media::AnalysisAudioVideo));
    // Track 1 selects the fixture's second stream, the audio one.
    audio.setTrack(1);
    ASSERT_TRUE(analysistest::parseToEnd(audio));
    int found = -1;
    // The loop stops at the first row whose PTS is 2048.
    for (int row = 0; row < audio.rowCount() && found < 0; ++row)
        if (analysistest::valueAt(audio, row, MediaPacketModel::Pts).toLongLong() == 2048)
            found = row;
    ASSERT_GE(found, 0);
    // The model's duration holds 42 whole milliseconds, so the fraction is gone before formatting
    // and the result is not rounded up to 0.043.
    EXPECT_EQ(CSVExporter::cellText(analysistest::valueAt(audio, found, MediaPacketModel::PtsTime)), "0.042");
    // No integer cell passes for a duration.
    EXPECT_EQ(CSVExporter::cellText(analysistest::valueAt(audio, found, MediaPacketModel::Pts)), "2048");
}

// The number forms take a fast way for common values: every value gives the bytes of the
// locale's own conversion, ties, values that round to zero and the far ends included.
TEST(CSVExporter, NumbersEqualTheLocalesForms)
{
    QLocale c = QLocale::c();
    // The reference is the C locale with 'f' and three digits and no grouping; cellText must
    // produce exactly these bytes.
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto expected = [&](double value) { return c.toString(value, 'f', 3); };
    // The values cover signed zero, near-halfway values at the third decimal, a denormal, the
    // region around 1e15, both infinities, NaN and the largest double.
    std::vector<double> values = {0.0,    -0.0,     0.0005,  -0.0005, 0.0004999, 0.001,   -0.001, 0.0625,
                                  0.1875, -0.3125,  2.0625,  1e-300,  123.4565,  0.9995,  9.9995, 999999.9995,
                                  1e14,   99999999999999.9, 1e15, -1e15, 1e300, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    // Each k/16 is exact in binary, and odd k give values like 0.0625 or 0.1875 whose fourth
    // decimal is an exact 5. So the way ties are rounded must match the locale's.
    for (int k = -4000; k <= 4000; ++k)
        values.push_back(k / 16.0); // every exact tie near zero
    // A fixed seed keeps the values, and any failure, reproducible.
    std::mt19937_64 random(7);
    // Magnitudes run from 1e-8 to 1e16: from values that round to zero up past the range where
    // doubles hold every integer.
    std::uniform_real_distribution<double> exponent(-8, 16);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (double value : values) {
        EXPECT_EQ(CSVExporter::cellText(value), expected(value)) << value;
        // The expectation formats double(float(value)), so a float cell must produce the text of
        // the float's exact double value.
        EXPECT_EQ(CSVExporter::cellText(QVariant(float(value))), expected(double(float(value)))) << value;
    }

    const std::vector<qint64> durations = {0, 1, -1, 999, -999, 1000, 61001, -61001, 3723004, 999999999999LL,
                                           -999999999999LL, 1000000000000LL, 9007199254740993LL,
                                           std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    for (qint64 ms : durations)
        EXPECT_EQ(CSVExporter::cellText(QVariant::fromValue(milliseconds(ms))), expected(double(ms) / 1000.0)) << ms;
    // Integers must print just as QVariant::toString prints them, including uint and qulonglong
    // maxima that do not fit the signed types.
    for (const QVariant& integer : {QVariant(std::numeric_limits<int>::min()), QVariant(std::numeric_limits<uint>::max()),
                                    QVariant(std::numeric_limits<qlonglong>::min()),
                                    QVariant(std::numeric_limits<qulonglong>::max()), QVariant(short(-7))})
        EXPECT_EQ(CSVExporter::cellText(integer), integer.toString());
}

// A per-frame table of many rows made without decoding: a number, a time, a text that needs
// quotes and a duration per row.
std::shared_ptr<const MediaPacketModelSnapshot> syntheticTable(int rows)
{
    using Key = MediaPacketModel::Key;
    // Every record is built against this one key set.
    std::set<Key> seen;
    std::vector<PacketInfoBlock> blocks;
    // The outer loop has no increment; the inner loop advances row and closes a block after 1000
    // records, so 2500 rows would give blocks of 1000, 1000 and 500.
    for (int row = 0; row < rows;) {
        PacketInfoBlock block;
        for (int i = 0; i < 1000 && row < rows; ++i, ++row) {
            auto record = std::make_shared<PacketInfo>(&seen);
            record->set(MediaPacketModel::FrameNumber, row);
            // Row / 25 gives seconds at 25 fps; row 19999 is 799.96, written "799.960".
            record->set(MediaPacketModel::PtsSeconds, row / 25.0);
            // The comma and quotes force every text cell into quotes with doubled inner quotes;
            // row % 3 cycles 0, 1, 2, so row 19999 gets 1.
            record->set(MediaPacketModel::PictType, QStringLiteral("I,\"%1\"").arg(row % 3));
            // Forty milliseconds per row is the same time as PtsSeconds, written as a duration.
            record->set(MediaPacketModel::PtsTime, milliseconds(row * 40));
            record->squeeze();
            block << record;
        }
        blocks.push_back(block);
    }
    const std::vector<Key> columns = {MediaPacketModel::FrameNumber, MediaPacketModel::PtsSeconds, MediaPacketModel::PictType,
                                      MediaPacketModel::PtsTime};
    QStringList titles;
    // Titles come from keyName, so the header reads "Frame Number,PTS (Seconds),Pict Type,PTS
    // Time".
    for (Key key : columns)
        titles << MediaPacketModel::keyName(key);
    return std::make_shared<const MediaPacketModelSnapshot>(std::move(blocks), columns, titles);
}

// The export as the page runs it, until its end.
CSVExporter::Outcome exportOnWorker(CSVExporter& exporter, std::shared_ptr<const MediaPacketModelSnapshot> table,
                                    const QString& file, const QList<int>& columns)
{
    // The spy exists before start(), so a finished signal sent early is still caught.
    QSignalSpy finished(&exporter, &CSVExporter::finished);
    // A refused start and a timeout both map to Failed, so a caller cannot tell them apart from a
    // failed write.
    if (!exporter.start(std::move(table), file, columns))
        return CSVExporter::Failed;
    if (!analysistest::waitFor([&] { return !finished.isEmpty(); }))
        return CSVExporter::Failed;
    // The first argument of the first emission is the Outcome.
    return finished.first().first().value<CSVExporter::Outcome>();
}

TEST(CSVExporterWorker, WritesTheModelsBytesFromASnapshotThatAResetLeavesAlone)
{
    QTemporaryDir dir;
    MediaPacketModel rotated;
    rotated.setUrl(fixtures::path(fixtures::Media::AnalysisRotated));
    ASSERT_TRUE(analysistest::parseToEnd(rotated));
    QList<int> columns;
    // All columns in reverse, then 0 again, one past the last and -1. The line count must still be
    // rows + 1, so invalid columns add no lines and drop none.
    for (int column = rotated.columnCount() - 1; column >= 0; --column)
        columns << column;
    columns << 0 << rotated.columnCount() << -1; // repeated, and columns the table does not have
    CSVExporter exporter;
    ASSERT_TRUE(exporter.exportModel(&rotated, dir.filePath("model.csv"), columns));
    const QByteArray fromModel = readCsvFile(dir.filePath("model.csv"));
    ASSERT_EQ(fromModel.count("\r\n"), rotated.rowCount() + 1);

    // The snapshot is taken before cancel(); it must keep every row after the model is emptied.
    const std::shared_ptr<const MediaPacketModelSnapshot> snapshot = rotated.snapshot();
    rotated.cancel(); // the table is emptied while the snapshot is written
    ASSERT_EQ(rotated.rowCount(), 0);
    EXPECT_EQ(exportOnWorker(exporter, snapshot, dir.filePath("worker.csv"), columns), CSVExporter::Written);
    // The worker's bytes must equal the synchronous export of the live model, invalid columns
    // included.
    EXPECT_EQ(readCsvFile(dir.filePath("worker.csv")), fromModel);
    EXPECT_TRUE(exporter.errorString().isEmpty());
    // exportSnapshot writes the same snapshot synchronously and must give the same bytes again.
    ASSERT_TRUE(exporter.exportSnapshot(*snapshot, dir.filePath("inline.csv"), columns));
    EXPECT_EQ(readCsvFile(dir.filePath("inline.csv")), fromModel);
}

TEST(CSVExporterWorker, ReportsProgressUpToEveryRow)
{
    QTemporaryDir dir;
    constexpr int kRows = 20000;
    CSVExporter exporter;
    QSignalSpy progress(&exporter, &CSVExporter::progressChanged);
    ASSERT_EQ(exportOnWorker(exporter, syntheticTable(kRows), dir.filePath("out.csv"), {0, 1, 2, 3}), CSVExporter::Written);
    ASSERT_FALSE(progress.isEmpty());
    int last = -1;
    // Each report is (done, total): total stays kRows, done never decreases, and the last report
    // must reach kRows.
    for (const QList<QVariant>& report : std::as_const(progress)) {
        EXPECT_EQ(report.at(1).toInt(), kRows);
        EXPECT_GE(report.at(0).toInt(), last);
        last = report.at(0).toInt();
    }
    EXPECT_EQ(last, kRows);
    const QByteArray bytes = readCsvFile(dir.filePath("out.csv"));
    // Row 0 gives 0, "0.000", the quoted text with doubled quotes, and a zero duration "0.000".
    EXPECT_TRUE(bytes.startsWith("Frame Number,PTS (Seconds),Pict Type,PTS Time\r\n0,0.000,\"I,\"\"0\"\"\",0.000\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n19999,799.960,\"I,\"\"1\"\"\",799.960\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), kRows + 1);
    // Once finished has been emitted, the exporter no longer reports itself running.
    EXPECT_FALSE(exporter.isRunning());
}

TEST(CSVExporterWorker, CancelledOrFailedLeavesTheEarlierFileAndNoOther)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("frames.csv");
    {
        // The earlier file is closed at the end of this scope, so its bytes are on disk before the
        // exporter starts.
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
    }
    // Far more rows than are written before the request to stop arrives.
    const std::shared_ptr<const MediaPacketModelSnapshot> table = syntheticTable(60000);
    CSVExporter exporter;
    QSignalSpy finished(&exporter, &CSVExporter::finished);
    ASSERT_TRUE(exporter.start(table, target, {0, 1, 2, 3}));
    EXPECT_TRUE(exporter.isRunning());
    // A second start() is refused while the first write runs.
    EXPECT_FALSE(exporter.start(table, dir.filePath("second.csv"), {0})); // one at a time
    // cancel() is called immediately, while most rows are still unwritten.
    exporter.cancel();
    ASSERT_TRUE(analysistest::waitFor([&] { return !finished.isEmpty(); }));
    // A cancel is reported as Cancelled with no error text, and the target keeps its earlier
    // bytes.
    EXPECT_EQ(finished.first().first().value<CSVExporter::Outcome>(), CSVExporter::Cancelled);
    EXPECT_TRUE(exporter.errorString().isEmpty());
    EXPECT_FALSE(exporter.isRunning());
    EXPECT_EQ(readCsvFile(target), "earlier\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"frames.csv"});

    // On the worker too, a missing parent directory gives Failed and is not created.
    EXPECT_EQ(exportOnWorker(exporter, table, dir.filePath("missing/out.csv"), {0}), CSVExporter::Failed);
    EXPECT_FALSE(exporter.errorString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    // An exporter that goes away while it writes stops and leaves the target as it was.
    {
        CSVExporter leaving;
        ASSERT_TRUE(leaving.start(table, target, {0, 1, 2, 3}));
    }
    // These checks follow the scope without any wait, so they rely on the destructor having
    // stopped the worker before it returns.
    EXPECT_EQ(readCsvFile(target), "earlier\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"frames.csv"});
}

} // namespace


#include "csvexporter_test.moc"
