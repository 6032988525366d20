#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <vector>

#include <unistd.h>

// Benchmarks that need an X display run themselves again under xvfb-run on a headless
// machine (once: the marker variable stops a second round). Returns only when no new run
// was started: there is a display, xvfb-run is missing, or it could not be started.
inline void rerunUnderXvfbWhenHeadless(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("HOLVIK_BENCH_IN_XVFB"))
        return;
    const QByteArray xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).toLocal8Bit();
    if (xvfbRun.isEmpty())
        return;
    setenv("HOLVIK_BENCH_IN_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1920x1080x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(xvfbRun.constData(), args.data());
}
