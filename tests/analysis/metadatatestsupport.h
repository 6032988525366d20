#pragma once

#include "base/asyncmodel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace metadatatest {

// A clip with a video and an audio track: 4 s of 320x240 H.264 (GOP 12, two B-frames) and a
// 1 kHz stereo AAC track, generated once into the fixture folder.
QString avClip();

// Sets an environment variable while it lives, then restores the old value (or its absence).
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// Fake "mediainfo", "ffprobe" and "exiftool" first on PATH while it lives. Each appends its
// pid to "<media name>.pids" in its folder. On a media name containing "slow", or once after
// goSlowOnce(), it prints "early" and sleeps for 30 s (on a name containing "stubborn" it
// also ignores the request to stop, SIGTERM); otherwise it reads its standard input
// to the end (a tool must never wait on input that does not come) and writes
// "stderr of <tool>\n" to its error channel first, then "stdout of <tool> <arguments>\n".
class FakeTools
{
public:
    FakeTools();

    QString directory() const { return m_dir.path(); }
    // The next run of any fake sleeps, whatever the media name.
    void goSlowOnce() const;
    // The pids of the runs on `mediaName` so far, in start order.
    QList<qint64> pids(const QString& mediaName) const;

private:
    QTemporaryDir m_dir;
    std::optional<ScopedEnv> m_path;
};

// Waits (running the event loop) until `model` is in `state`.
bool waitForState(const AsyncModel& model, AsyncModel::State state, int timeoutMs = 30000);
// Waits until the run on `mediaName` number `index` has written its pid, and returns it.
qint64 waitForPid(const FakeTools& tools, const QString& mediaName, int index = 0);
// Waits until the process is gone and reaped.
bool waitForProcessGone(qint64 pid, int timeoutMs = 10000);

} // namespace metadatatest
