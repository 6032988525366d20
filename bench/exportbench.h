#pragma once

#include "export/exportresult.h"
#include "fixtures.h"
#include "player/packetindex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

// What the export benchmarks share: indexing the fixture, timing one export task on this
// thread, and timing it against the command-line tool in alternating order.
namespace exportbench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The 1080p benchmark fixture with its first track indexed into index; empty (said on stderr)
// when it is missing or its index fails or holds fewer than 250 frames.
inline QString indexedFixture(PacketIndex& index)
{
    const QString media = fixtures::path(fixtures::Media::Benchmark1080p);
    if (media.isEmpty())
        return {};
    index.parse(media, 0);
    while (index.state() != AsyncModel::DONE && index.state() != AsyncModel::FAILED)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (index.state() != AsyncModel::DONE || index.framesCount() < 250) {
        std::fprintf(stderr, "indexing failed\n");
        return {};
    }
    return media;
}

// Milliseconds of one export task run on this thread; a failure is said on stderr.
template <typename Request>
double timedTask(void (*task)(QPromise<ExportResult>&, const Request&), const Request& request)
{
    QPromise<ExportResult> promise;
    promise.start();
    const double ms = timed([&] { task(promise, request); });
    promise.finish();
    const QList<ExportResult> results = promise.future().results();
    if (results.isEmpty() || !results.first().ok)
        std::fprintf(stderr, "export failed: %s\n", results.isEmpty() ? "" : qPrintable(results.first().reason));
    return ms;
}

// The medians of ours and theirs over the rounds, which of them goes first alternating.
inline std::pair<double, double> alternating(int rounds, const std::function<double()>& ours,
                                             const std::function<double()>& theirs)
{
    std::vector<double> a, b;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            b.push_back(theirs());
            a.push_back(ours());
        } else {
            a.push_back(ours());
            b.push_back(theirs());
        }
    }
    return {median(a), median(b)};
}

} // namespace exportbench
