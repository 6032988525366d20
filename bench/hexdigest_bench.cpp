// The digest and the hex dump of a large file next to the command-line tools, each pair in the
// same run in alternating order on a warm cache; prints the medians and their ratios.
//   build/bench/bench_hexdigest [GiB] [dump]
#include "hex/filedigest.h"
#include "hex/hexexporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QPromise>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Sorts a copy and takes the middle element; with five rounds that is v[2], the third smallest.
// For an even count it takes the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // Nanoseconds divided by 1e6, so the result is in milliseconds as a double.
    return timer.nsecsElapsed() / 1e6;
}

// Times the whole external process from start to exit, including process start-up. Standard output
// goes to the null device, so terminal output is not part of the figure.
double runTool(const QString& program, const QStringList& arguments)
{
    return timed([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, arguments);
        p.waitForFinished(-1);
    });
}

// Fills one 1 MiB block with bytes from a fixed-seed linear congruential generator, using the top
// byte of each state, so every run writes the same contents. That block is then written repeatedly
// until the size is reached.
bool makeFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, 0);
    quint32 x = 12345;
    for (char& c : block) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    // The last write is cut to what remains, e.g. 2.5 MiB is written as 1 MiB, 1 MiB, then 0.5
    // MiB.
    for (qint64 written = 0; written < size; written += block.size())
        f.write(block.constData(), std::min<qint64>(block.size(), size - written));
    return true;
}

// Runs five rounds, with ours first in even rounds (0, 2, 4) and the tool first in odd rounds. The
// speedup is the tool's median over ours: 1200 ms against 400 ms prints 3.00x.
void pair(const char* work, const std::function<void()>& ours, const QString& program, const QStringList& args,
          double goal, bool goalIsMinimum)
{
    std::vector<double> a, b;
    for (int round = 0; round < 5; ++round) {
        if (round % 2) {
            b.push_back(runTool(program, args));
            a.push_back(timed(ours));
        } else {
            a.push_back(timed(ours));
            b.push_back(runTool(program, args));
        }
    }
    const double ma = median(a), mb = median(b);
    const double speedup = mb / ma;
    // The label is the program plus its dash arguments, leaving out the last argument. For
    // example, openssl {dgst, -sha256, file} gives "openssl -sha256", and xxd gives "xxd".
    std::printf("%-28s holvik %8.1f ms   %-22s %8.1f ms   %5.2fx faster   goal %s %.1fx\n", work, ma,
                qPrintable(program + QLatin1Char(' ') + args.mid(0, args.size() - 1).filter(QRegularExpression(QStringLiteral("^-"))).join(QLatin1Char(' '))), mb,
                speedup, goalIsMinimum ? ">=" : "<=", goal);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 gib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1;
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    const QString dumpInput = dir.filePath(QStringLiteral("dump.bin"));
    if (!makeFile(big, gib << 30) || !makeFile(dumpInput, qint64(256) << 20))
        return 1;
    const bool dumpOnly = argc > 2 && QByteArray(argv[2]) == "dump";
    fileDigest(big, 2); // warm the cache
    // Each call returns a job that keeps the algorithm by value; the labels pair 2 with SHA-256, 1
    // with SHA-1 and 0 with MD5.
    const auto digest = [&](int algorithm) { return [&, algorithm] { fileDigest(big, algorithm); }; };
    if (!dumpOnly) {
        pair("SHA-256 1 GiB", digest(2), QStringLiteral("sha256sum"), {big}, 3.0, true);
        pair("SHA-256 1 GiB", digest(2), QStringLiteral("openssl"),
             {QStringLiteral("dgst"), QStringLiteral("-sha256"), big}, 0.9, true);
        pair("SHA-1 1 GiB", digest(1), QStringLiteral("sha1sum"), {big}, 1.0, true);
        pair("MD5 1 GiB", digest(0), QStringLiteral("md5sum"), {big}, 1.0, true);
    }
    const QString out = dir.filePath(QStringLiteral("dump.txt"));
    // Each timed run starts and finishes its own promise around the export.
    const auto dump = [&] {
        QPromise<HexExporter::Outcome> promise;
        promise.start();
        HexExporter::runExport(promise, dumpInput, out);
        promise.finish();
    };
    // Both write their dump to a file of the same folder.
    pair("hex dump 256 MiB", dump, QStringLiteral("xxd"), {dumpInput, dir.filePath(QStringLiteral("xxd.txt"))}, 4.0, true);
    return 0;
}
