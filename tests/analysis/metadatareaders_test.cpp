/*
 * Tests the three metadata readers that run an external tool, through the shared
 * ExternalProcessParser calls: setUrl, then parse, then wait for a final state and read text().
 * RealToolsTest runs the installed tools on a generated clip, copied into a temporary folder under
 * awkward names, and checks how each report begins. FakeToolsTest puts shell scripts first on
 * PATH. It then checks output order, arguments, the sequence of signals, and the stopping of slow
 * or stubborn runs, using the pid files the scripts write. A last test empties PATH so that each
 * reader must fail with a reason naming its program.
 */
#include "analysis/exifparser.h"
#include "analysis/ffprobeparser.h"
#include "analysis/mediainfoparser.h"
#include "base/childprocessreaper.h"
#include "metadatatestsupport.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>


namespace {

using ReaderFactory = std::function<std::unique_ptr<ExternalProcessParser>()>;

// One reader under test: the name used in messages and in the expected failure reason, a factory
// that makes a fresh reader, and the text its report must start with on a readable file.
struct ToolCase {
    const char* name;
    ReaderFactory make;
    QString reportStart;
};

// The order is relied on: the fake-tool test takes the factories by index, with 0, 1 and 2 as
// mediainfo, ffprobe and exiftool.
const ToolCase kTools[] = {
    {"mediainfo", [] { return std::make_unique<MediaInfoParser>(); }, QStringLiteral("General\n")},
    {"ffprobe", [] { return std::make_unique<FFProbeParser>(); }, QStringLiteral("[STREAM]\n")},
    {"exiftool", [] { return std::make_unique<ExifParser>(); }, QStringLiteral("ExifTool Version Number         : 12.57\n")},
};

// The url is set before parse, because parse with no url runs nothing. The wait uses
// waitForState's 30 s default. On timeout the failure message shows failedReason, and the text is
// still returned so that callers can print what did arrive.
QString runToEnd(ExternalProcessParser& reader, const QString& url)
{
    reader.setUrl(url);
    reader.parse();
    EXPECT_TRUE(metadatatest::waitForState(reader, AsyncModel::DONE)) << reader.failedReason().toStdString();
    return reader.text();
}

// The real tools on the clip, under names that a shell, an option parser, a protocol
// prefix or a C locale would each get wrong.
class RealToolsTest : public ::testing::Test
{
protected:
    // ASSERT here ends the test before its body if the clip could not be generated or the
    // temporary folder could not be made.
    void SetUp() override
    {
        clip = metadatatest::avClip();
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(dir.isValid());
    }

    // Returns the full target path even if the copy failed. QFile::copy does not overwrite an
    // existing file, so callers that may repeat a name check for it first.
    QString copyAs(const QString& name)
    {
        const QString target = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(clip, target)) << name.toStdString();
        return target;
    }

    // Path of the shared generated clip. The folder and every copy in it are removed with the
    // fixture.
    QString clip;
    QTemporaryDir dir;
};

TEST_F(RealToolsTest, EachToolReportsOnTheClip)
{
    for (const ToolCase& tool : kTools) {
        auto reader = tool.make();
        const QString text = runToEnd(*reader, clip);
        // Only the start of each report is checked; the first 200 characters are shown on failure.
        EXPECT_TRUE(text.startsWith(tool.reportStart)) << tool.name << ": " << text.left(200).toStdString();
    }
}

// The clip has one video and one audio track, so two complete stream blocks are expected.
// ASSERT_GT(banner, 0) requires the banner to be found and not to open the text, and the last
// block must close before it.
TEST_F(RealToolsTest, FfprobeStreamsComeBeforeItsBanner)
{
    FFProbeParser reader;
    const QString text = runToEnd(reader, clip);
    const qsizetype banner = text.indexOf(QStringLiteral("ffprobe version 5.1"));
    ASSERT_GT(banner, 0);
    EXPECT_EQ(text.count(QStringLiteral("[STREAM]")), 2);
    EXPECT_EQ(text.count(QStringLiteral("[/STREAM]")), 2);
    EXPECT_LT(text.lastIndexOf(QStringLiteral("[/STREAM]")), banner);
    EXPECT_TRUE(text.contains(QStringLiteral("codec_name=h264")));
    EXPECT_TRUE(text.contains(QStringLiteral("codec_name=aac")));
}

TEST_F(RealToolsTest, MediaInfoSectionsOfTheClip)
{
    MediaInfoParser reader;
    const QStringList lines = runToEnd(reader, clip).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("General")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Video")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Audio")));
}

// The second locale pass reuses the files copied in the first, because the folder lives for the
// whole test. ScopedEnv restores LC_ALL at the end of each outer iteration.
TEST_F(RealToolsTest, PathsWithSpacesAndNonAsciiNamesReachEveryTool)
{
    // A C locale in the program's environment must not hide a non-ASCII name from a tool.
    for (const char* locale : {"C.UTF-8", "C"}) {
        metadatatest::ScopedEnv all("LC_ALL", locale);
        for (const QString& name : {QStringLiteral("case 7 clip.mp4"), QStringLiteral("Überwachung ø 監視.mp4")}) {
            const QString path = dir.filePath(name);
            if (!QFile::exists(path))
                copyAs(name);
            for (const ToolCase& tool : kTools) {
                auto reader = tool.make();
                const QString text = runToEnd(*reader, path);
                EXPECT_TRUE(text.startsWith(tool.reportStart)) << tool.name << " " << locale << " " << name.toStdString()
                                                               << ": " << text.left(300).toStdString();
                // tool.name is a const char*, so one side is wrapped in std::string to compare
                // contents rather than pointers.
                if (tool.name != std::string("ffprobe")) { // ffprobe names the file only in its banner
                    EXPECT_TRUE(text.contains(name)) << tool.name << " " << locale;
                }
            }
        }
    }
}

// A relative name is passed as given, so the working folder is switched to the one holding the
// copies and restored at the end.
TEST_F(RealToolsTest, RelativeNamesThatLookLikeOptionsOrProtocolsAreReadAsFiles)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // "-x.mp4" begins like an option and "a:b.mp4" has a colon like a protocol prefix; both must
    // still be read as plain files.
    for (const QString& name : {QStringLiteral("-x.mp4"), QStringLiteral("a:b.mp4")}) {
        copyAs(name);
        for (const ToolCase& tool : kTools) {
            auto reader = tool.make();
            const QString text = runToEnd(*reader, name);
            EXPECT_TRUE(text.startsWith(tool.reportStart)) << tool.name << " " << name.toStdString() << ": "
                                                           << text.left(300).toStdString();
        }
    }
    QDir::setCurrent(previous);
}

// Real ffprobe rejects a text file. The reader still ends DONE rather than FAILED, and the tool's
// error message is carried in the text.
TEST_F(RealToolsTest, ToolThatFailsOnTheFileEndsDoneWithItsOwnMessage)
{
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video\n");
    file.close();
    FFProbeParser reader;
    const QString text = runToEnd(reader, path);
    EXPECT_EQ(reader.state(), AsyncModel::DONE);
    EXPECT_TRUE(text.contains(QStringLiteral("Invalid data found when processing input"))) << text.toStdString();
}

// The fake tools for what the real ones cannot be made to do on demand.
class FakeToolsTest : public ::testing::Test
{
protected:
    // Built afresh for each test; the fakes stay first on PATH while it lives.
    metadatatest::FakeTools tools;
};

// The fakes echo their arguments with "$*", so the expected line shows the path after the tool
// name and, for ffprobe, after -show_streams. Each fake writes stderr first and then sleeps 0.05 s
// before stdout. The expected text lists stdout first, so the reader orders the report by channel,
// not by time of arrival.
TEST_F(FakeToolsTest, StandardOutputComesBeforeStandardErrorAndThePathIsOneAbsoluteArgument)
{
    const QString url = QStringLiteral("/media/case 7/-x.mp4");
    struct Case {
        const char* name;
        ReaderFactory make;
        QString expected;
    };
    const Case cases[] = {
        {"mediainfo", kTools[0].make, QStringLiteral("stdout of mediainfo /media/case 7/-x.mp4\nstderr of mediainfo\n")},
        {"ffprobe", kTools[1].make, QStringLiteral("stdout of ffprobe -show_streams /media/case 7/-x.mp4\nstderr of ffprobe\n")},
        {"exiftool", kTools[2].make, QStringLiteral("stdout of exiftool /media/case 7/-x.mp4\nstderr of exiftool\n")},
    };
    for (const Case& c : cases) {
        auto reader = c.make();
        QSignalSpy states(reader.get(), &AsyncModel::stateChanged);
        QSignalSpy texts(reader.get(), &ExternalProcessParser::textChanged);
        EXPECT_EQ(runToEnd(*reader, url), c.expected) << c.name;
        // The first signal, from setUrl, is not checked for its value; only the later two are.
        ASSERT_EQ(states.count(), 3) << c.name; // reset on the url, then PROCESSING, DONE
        EXPECT_EQ(states.at(1).at(0).value<AsyncModel::State>(), AsyncModel::PROCESSING);
        EXPECT_EQ(states.at(2).at(0).value<AsyncModel::State>(), AsyncModel::DONE);
        ASSERT_EQ(texts.count(), 2) << c.name; // emptied by the url, then the report
        EXPECT_EQ(texts.at(1).at(0).toString(), c.expected);
    }
}

// Three phases on one reader: parse without a url, the same url set again after a finished run,
// and an empty url. The pid count at the end shows that only the one runToEnd call ever started a
// tool.
TEST_F(FakeToolsTest, EmptyUrlRunsNothingAndTheSameUrlAgainChangesNothing)
{
    MediaInfoParser reader;
    QSignalSpy states(&reader, &AsyncModel::stateChanged);
    reader.parse();
    EXPECT_EQ(reader.state(), AsyncModel::UNINITIALIZED);
    EXPECT_EQ(states.count(), 0);

    const QString text = runToEnd(reader, QStringLiteral("/media/one.mp4"));
    // These spies are created after the run so that they see only the repeated setUrl.
    QSignalSpy urls(&reader, &ExternalProcessParser::urlChanged);
    QSignalSpy texts(&reader, &ExternalProcessParser::textChanged);
    states.clear();
    reader.setUrl(QStringLiteral("/media/one.mp4"));
    EXPECT_EQ(urls.count(), 0);
    EXPECT_EQ(texts.count(), 0);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(reader.text(), text);
    EXPECT_EQ(reader.state(), AsyncModel::DONE);

    // An empty url empties the text and runs nothing.
    reader.setUrl(QString());
    EXPECT_EQ(reader.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(reader.text().isEmpty());
    reader.parse();
    EXPECT_EQ(reader.state(), AsyncModel::UNINITIALIZED);
    // The fake names its pid file after the base name of its last argument, here "one.mp4".
    EXPECT_EQ(tools.pids(QStringLiteral("one.mp4")).size(), 1);
}

// The slow run is the second on one.mp4, hence pid index 1, and it removes the slow marker, so the
// run started by the next parse is fast. The final text equals first + first. A new parse
// therefore keeps the old text and appends only the new report; the killed run's "early" line
// never reaches it.
TEST_F(FakeToolsTest, SecondParseKillsTheFirstRunAndAppendsOnlyItsOwnReport)
{
    FFProbeParser reader;
    const QString first = runToEnd(reader, QStringLiteral("/media/one.mp4"));
    tools.goSlowOnce();
    reader.parse();
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("one.mp4"), 1);
    ASSERT_GT(slow, 0);
    EXPECT_EQ(reader.state(), AsyncModel::PROCESSING);
    reader.parse();
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
    ASSERT_TRUE(metadatatest::waitForState(reader, AsyncModel::DONE));
    EXPECT_EQ(reader.text(), first + first);
    EXPECT_FALSE(reader.text().contains(QStringLiteral("early")));
}

TEST_F(FakeToolsTest, CancelKillsTheRunEmptiesTheTextAndNothingIsAddedLater)
{
    ExifParser reader;
    runToEnd(reader, QStringLiteral("/media/one.mp4"));
    QSignalSpy texts(&reader, &ExternalProcessParser::textChanged);
    tools.goSlowOnce();
    reader.parse();
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("one.mp4"), 1);
    ASSERT_GT(slow, 0);
    // cancel returns with the state and text already reset, before the tool is gone.
    reader.cancel();
    EXPECT_EQ(reader.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(reader.text().isEmpty());
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
    // Delivers any queued output or finish signal from the killed process, so that a late change
    // would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(reader.text().isEmpty());
    EXPECT_EQ(texts.count(), 0); // emptied without an announcement
}

// The name contains "slow", so the fake sleeps 30 s until it is stopped. The later parse must use
// the new url: its report names next.mp4.
TEST_F(FakeToolsTest, UrlChangeKillsTheRunOfThePreviousFile)
{
    MediaInfoParser reader;
    reader.setUrl(QStringLiteral("/media/previous-slow.mp4"));
    reader.parse();
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("previous-slow.mp4"));
    ASSERT_GT(slow, 0);
    reader.setUrl(QStringLiteral("/media/next.mp4"));
    EXPECT_EQ(reader.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.state(), AsyncModel::UNINITIALIZED);
    EXPECT_TRUE(reader.text().isEmpty());
    reader.parse();
    ASSERT_TRUE(metadatatest::waitForState(reader, AsyncModel::DONE));
    EXPECT_EQ(reader.text(), QStringLiteral("stdout of mediainfo /media/next.mp4\nstderr of mediainfo\n"));
}

// Deleting the reader while its tool runs must end the tool. The reaper's pending count returning
// to 0 shows that nothing handed to it is left unreaped.
TEST_F(FakeToolsTest, DestroyingTheReaderKillsItsTool)
{
    auto reader = std::make_unique<FFProbeParser>();
    reader->setUrl(QStringLiteral("/media/slow.mp4"));
    reader->parse();
    const qint64 slow = metadatatest::waitForPid(tools, QStringLiteral("slow.mp4"));
    ASSERT_GT(slow, 0);
    reader.reset();
    EXPECT_TRUE(metadatatest::waitForProcessGone(slow));
    EXPECT_TRUE(QTest::qWaitFor([] { return ChildProcessReaper::instance().pending() == 0; }, 10000));
}

// Each media name contains "stubborn", so the fake ignores SIGTERM and would otherwise sleep 30 s.
// Its end within 20 s therefore comes from the reaper's kill, not from the sleep running out.
TEST_F(FakeToolsTest, NoStopWaitsForAToolThatIgnoresTheRequest)
{
    // Every way a run is stopped returns at once; the reaper kills the tool after its grace.
    const std::function<void(std::unique_ptr<ExternalProcessParser>&)> stops[] = {
        [](std::unique_ptr<ExternalProcessParser>& reader) { reader.reset(); },
        [](std::unique_ptr<ExternalProcessParser>& reader) { reader->cancel(); },
        [](std::unique_ptr<ExternalProcessParser>& reader) { reader->setUrl(QStringLiteral("/media/next.mp4")); },
        [](std::unique_ptr<ExternalProcessParser>& reader) { reader->parse(); },
    };
    int index = 0;
    for (const auto& stop : stops) {
        SCOPED_TRACE(index);
        std::unique_ptr<ExternalProcessParser> reader = std::make_unique<MediaInfoParser>();
        // Post-increment gives the four stop cases the distinct pid files stubborn-0.mp4 to
        // stubborn-3.mp4.
        const QString media = QStringLiteral("stubborn-%1.mp4").arg(index++);
        reader->setUrl(QStringLiteral("/media/") + media);
        reader->parse();
        const qint64 pid = metadatatest::waitForPid(tools, media);
        ASSERT_GT(pid, 0);
        stop(reader);
        // Reads the Linux /proc entry; it is still present right after the stop, so the stop did
        // not wait for the tool.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))); // not waited for
        EXPECT_GE(ChildProcessReaper::instance().pending(), 1);
        EXPECT_TRUE(metadatatest::waitForProcessGone(pid, 20000));
        // A second parse started a new run: it goes with the reader.
        reader.reset();
        // For the parse case a second stubborn run on the same url is going, so the reader's
        // destruction again leaves a tool for the reaper to kill after its grace.
        EXPECT_TRUE(QTest::qWaitFor([] { return ChildProcessReaper::instance().pending() == 0; }, 20000));
    }
}

// A plain TEST with no FakeTools, and PATH pointing at an empty folder, so no tool can be found.
TEST(MetadataReaderStart, ProgramNotFoundEndsFailedNamingIt)
{
    QTemporaryDir empty;
    // ScopedEnv takes bytes, so the folder path is converted with the local 8-bit file name
    // encoding.
    metadatatest::ScopedEnv path("PATH", QFile::encodeName(empty.path()));
    for (const ToolCase& tool : kTools) {
        auto reader = tool.make();
        reader->setUrl(QStringLiteral("/media/one.mp4"));
        QSignalSpy states(reader.get(), &AsyncModel::stateChanged);
        reader->parse();
        ASSERT_TRUE(metadatatest::waitForState(*reader, AsyncModel::FAILED, 10000)) << tool.name;
        // The reason must begin with the tool's own name followed by " could not be started: ";
        // the rest is not checked.
        EXPECT_TRUE(reader->failedReason().startsWith(QString::fromLatin1(tool.name) + QStringLiteral(" could not be started: ")))
            << reader->failedReason().toStdString();
        EXPECT_TRUE(reader->text().isEmpty());
        // A new url returns it to UNINITIALIZED without a reason.
        reader->setUrl(QStringLiteral("/media/two.mp4"));
        EXPECT_EQ(reader->state(), AsyncModel::UNINITIALIZED);
        EXPECT_TRUE(reader->failedReason().isEmpty());
    }
}

} // namespace
