// Runs the real program binary: command line, settings written at exit, log pattern.
#include "fixtures.h"
#include "nonregularfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class ProgramTest : public ::testing::Test
{
protected:
    enum class Display { Offscreen, None };

    ProgramRun run(const QStringList& args, int autoQuitMs = 300, Display display = Display::Offscreen)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        if (display == Display::Offscreen) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            // A terminal with no display at all, and no platform chosen for the program.
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QLatin1String(name));
        }
        // Routine events log at debug level, off by default; the runs assert on some of them.
        env.insert("QT_LOGGING_RULES", "holvik.*.debug=true");
        if (autoQuitMs >= 0)
            env.insert("HOLVIK_AUTOQUIT_MS", QString::number(autoQuitMs));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HOLVIK_BINARY), args);
        ProgramRun result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "program did not end";
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QVariant storedSetting(const QString& key)
    {
        QSettings settings(home.filePath("config/Ardentis/Holvik.conf"), QSettings::IniFormat);
        return settings.value(key);
    }

    QTemporaryDir home;
};

TEST_F(ProgramTest, VersionAndHelp)
{
    const ProgramRun version = run({"--version"}, -1);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("Holvik 1.0.25.0"));

    const ProgramRun help = run({"--help"}, -1);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"Media or session to open", "Session to open", "Video file to read",
                             "Enable hardware acceleration", "Disable hardware acceleration", "--no-hw", "--session <session>",
                             "--video <video>"})
        EXPECT_TRUE(help.out.contains(QLatin1String(text))) << text;
}

TEST_F(ProgramTest, VersionAndHelpNeedNoDisplay)
{
    const ProgramRun version = run({"--version"}, -1, Display::None);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("Holvik 1.0.25.0"));

    for (const char* option : {"--help", "-h"}) {
        const ProgramRun help = run({QString::fromLatin1(option)}, -1, Display::None);
        EXPECT_EQ(help.exitCode, 0) << option << help.err.toStdString();
        EXPECT_TRUE(help.out.contains(QLatin1String("Media or session to open"))) << option;
    }

    // With a path of spaces and non-ASCII letters beside it, the request still wins.
    const ProgramRun withFile = run({QStringLiteral("/tmp/no such ålbum/clip é.mp4"), "--version"}, -1, Display::None);
    EXPECT_EQ(withFile.exitCode, 0) << withFile.err.toStdString();
    EXPECT_EQ(withFile.out.trimmed(), QStringLiteral("Holvik 1.0.25.0"));

    // Anything else still needs the display, and says so as before.
    const ProgramRun window = run({}, -1, Display::None);
    EXPECT_NE(window.exitCode, 0);
    EXPECT_TRUE(window.err.contains(QLatin1String("could not connect to display"))) << window.err.toStdString();
}

TEST_F(ProgramTest, BadCommandLinesEndWithTheParsersMessage)
{
    const ProgramRun unknown = run({"--frobnicate"}, -1);
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.err.contains("Unknown option 'frobnicate'")) << unknown.err.toStdString();

    const ProgramRun missing = run({"--video"}, -1);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.err.contains("Missing value after '--video'")) << missing.err.toStdString();
}

TEST_F(ProgramTest, HardwareSwitchIsStoredAtExit)
{
    ProgramRun r = run({"--hw"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(storedSetting("Configuration/HardwareAccelerationEnabled").toBool(), true);
    EXPECT_EQ(storedSetting("Misc/InstalledVersion").toInt(), 16777241);

    r = run({}); // neither switch: the stored value stays
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(storedSetting("Configuration/HardwareAccelerationEnabled").toBool(), true);

    r = run({"--hw", "--no-hw"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(storedSetting("Configuration/HardwareAccelerationEnabled").toBool(), false);
}

TEST_F(ProgramTest, SettingsThatCannotBeWrittenAreReportedAtExit)
{
    // A file where the configuration folder belongs.
    QFile blocker(home.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ProgramRun r = run({"--hw"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("] holvik.context: failed to write settings to " + home.filePath("config/Ardentis/Holvik.conf")))
        << r.err.toStdString();
}

TEST_F(ProgramTest, UpdateNoticeAfterAnOlderReleaseHoldsUpNeitherStartNorQuit)
{
    {
        QSettings settings(home.filePath("config/Ardentis/Holvik.conf"), QSettings::IniFormat);
        settings.setValue("Misc/InstalledVersion", 16777239); // an older release
    }
    const ProgramRun r = run({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Exit stores this release, so the next start has nothing to announce.
    EXPECT_EQ(storedSetting("Misc/InstalledVersion").toInt(), 16777241);
}

TEST_F(ProgramTest, MissingFileLeavesTheProgramRunningWithNothingLoaded)
{
    const ProgramRun r = run({"/nonexistent/folder/clip.mp4"});
    // Still running when the quit hook fired, and with nothing loaded the quit does not wait.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("] holvik.app: about to quit")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("stop player")) << r.err.toStdString();
}

// A named pipe would block any thread that opens it until a writer comes, and quitting would
// wait for that thread. A pipe, a socket and a folder are refused at open, and the program
// quits at once.
TEST_F(ProgramTest, WhatIsNotARegularFileLeavesTheProgramFreeToQuit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const NonRegularFiles files(dir.path(), QStringLiteral(".ts"));
    ASSERT_TRUE(files.isValid());

    for (const QString& path : {files.pipe(), files.socket(), files.folder()}) {
        SCOPED_TRACE(path.toStdString());
        const ProgramRun r = run({path}); // fails when the program does not end
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("] holvik.app: about to quit")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("stop player")) << r.err.toStdString(); // nothing was loaded
    }
}

TEST_F(ProgramTest, LogLinesFollowThePatternWithThreadNames)
{
    const ProgramRun r = run({"--video", "/nonexistent/clip.mp4"});
    ASSERT_EQ(r.exitCode, 0);
    // The GUI thread's log line: type, [thread name#id], category, message.
    EXPECT_TRUE(QRegularExpression(R"(^info\[[^#\]]+#\d+\] holvik.app: restore video /nonexistent/clip\.mp4$)",
                                   QRegularExpression::MultilineOption)
                    .match(r.err)
                    .hasMatch())
        << r.err.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^debug\[[^#\]]+#\d+\] holvik.app: about to quit$)", QRegularExpression::MultilineOption)
                    .match(r.err)
                    .hasMatch())
        << r.err.toStdString();
}

TEST_F(ProgramTest, QuitsCleanlyWithMediaLoaded)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264WithAac);
    const ProgramRun r = run({media}, 1500);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("stop player")) << r.err.toStdString();
    // A line logged on an engine thread carries that thread's name.
    EXPECT_TRUE(QRegularExpression(R"(^debug\[demuxer#\d+\] holvik.player: start playback thread$)",
                                   QRegularExpression::MultilineOption)
                    .match(r.err)
                    .hasMatch())
        << r.err.toStdString();
}

// Starting and opening an ordinary file are routine: the program warns of nothing. (A file
// without sound, so that a machine without a sound device has nothing to warn of either; what
// Qt itself says of the machine is not the program's.)
TEST_F(ProgramTest, StartAndOpenOfAnOrdinaryFileLogNoWarning)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    const ProgramRun r = run({media}, 1500);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(r.err.contains("stop player")) << r.err.toStdString(); // the file was loaded
    const QRegularExpression warning(R"(^(warning|critical)\[[^\]]*\] holvik\.)");
    QStringList warnings;
    for (const QString& line : r.err.split(u'\n'))
        if (warning.match(line).hasMatch())
            warnings << line;
    EXPECT_EQ(warnings.size(), 0) << warnings.join(u'\n').toStdString();
}

} // namespace
