#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Write faults a writer must survive: a missing folder, a folder in place of the file, a
// file-size limit and a full file system. The last two are set in a child process, which
// runs one test of this binary: the limit with setrlimit, the full file system as a small
// tmpfs mounted over a folder in the child's own mount namespace. The child test is a
// disabled one ("Suite.DISABLED_Case"), so the normal run leaves it out.
namespace writefaults {

enum class Fault { FileSizeLimit, FullDisk };

// The limit the file-size case sets by default: larger than what the test process writes for
// itself, smaller than the writers' outputs in the tests.
constexpr long long kFileSizeLimit = 8 * 1024;

// How a child test ended.
struct ChildRun {
    bool supported = true; // false: this machine cannot set the fault up (the test is skipped)
    bool passed = false;   // ran to the end with every assertion met
    QString output;        // what it printed, for the failure message
};

// Runs `test` of this binary in a child process under the fault. For FullDisk, `folder`
// (which must exist) is the full file system in the child; for FileSizeLimit, no file may
// grow past `limit` bytes.
ChildRun runChild(const QString& test, Fault fault, const QString& folder, long long limit = kFileSizeLimit);

// In a child started by runChild: the folder it was given; empty in the normal run.
QString childFolder();
// In a child started by runChild: its folder, made ready for the fault (filled up for
// FullDisk). Empty, with the failure added, in the normal run or when it cannot be made ready.
QString preparedChildFolder(Fault fault);
// In a FullDisk child: fills the folder's file system, so every further write fails with
// ENOSPC. False when it could not be filled.
bool fillUp(const QString& folder);

// The system's words for the faults, as a writer must report them.
QString reasonOf(Fault fault);

// A file's digest and time of change: the media file under examination must keep both.
struct Stamp {
    QByteArray sha256;
    QDateTime modified;
    bool operator==(const Stamp& other) const { return sha256 == other.sha256 && modified == other.modified; }
};
Stamp stampOf(const QString& file);

// The media file under examination, placed beside the output folder: writers must refuse it
// and leave it as it was.
QString mediaBeside(const QString& folder, const QString& fileName = QStringLiteral("evidence.mp4"));

// The names in a folder (hidden ones included), sorted.
QStringList namesIn(const QString& folder);

} // namespace writefaults

// Runs the child test under the fault, skipping where the machine cannot set it up.
#define HOLVIK_RUN_WRITE_FAULT_CHILD(test, fault, folder, ...)                                                   \
    do {                                                                                                        \
        const writefaults::ChildRun run_ = writefaults::runChild(test, fault, folder __VA_OPT__(, ) __VA_ARGS__); \
        if (!run_.supported)                                                                                    \
            GTEST_SKIP() << "this machine cannot set the fault up: " << run_.output.toStdString();              \
        EXPECT_TRUE(run_.passed) << run_.output.toStdString();                                                  \
    } while (false)
