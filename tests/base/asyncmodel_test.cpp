/*
 * Tests the signal contract of AsyncModel. SignalLog turns each notification into text so that
 * tests can compare the exact emission order. The cases cover reset, fail, setters that emit only
 * on change, and a model driven by a QFutureWatcher, which needs event processing because the
 * watcher's notifications arrive as posted events.
 */
#include "base/asyncmodel.h"

#include "logcapture.h"

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Records the names of AsyncModel's signals in emission order.
struct SignalLog {
    explicit SignalLog(AsyncModel& model)
    {
        // The State enum prints as its integer, so the expected state:1 follows fail and state:2
        // matches PROCESSING in the watcher test.
        QObject::connect(&model, &AsyncModel::stateChanged, [this](AsyncModel::State s) { names << QStringLiteral("state:%1").arg(s); });
        QObject::connect(&model, &AsyncModel::hasProgressChanged, [this](bool) { names << QStringLiteral("hasProgress"); });
        QObject::connect(&model, &AsyncModel::progressChanged, [this](int v) { names << QStringLiteral("progress:%1").arg(v); });
        QObject::connect(&model, &AsyncModel::progressMaxChanged, [this](int v) { names << QStringLiteral("max:%1").arg(v); });
        QObject::connect(&model, &AsyncModel::progressMinChanged, [this](int v) { names << QStringLiteral("min:%1").arg(v); });
        QObject::connect(&model, &AsyncModel::failedReasonChanged, [this](const QString& r) { names << QStringLiteral("reason:") + r; });
    }
    QStringList names;
};

TEST(AsyncModel, ResetOnFreshModelEmitsFourSignalsInOrder)
{
    AsyncModel model;
    SignalLog log(model);
    model.reset();
    // Even when every value is already at its default, reset emits state, progress, max and reason
    // once each, but never min or hasProgress.
    EXPECT_EQ(log.names, (QStringList{"state:0", "progress:0", "max:0", "reason:"}));
}

TEST(AsyncModel, FailStoresReasonBeforeStateAndWarnsOnce)
{
    AsyncModel model;
    SignalLog log(model);
    QString reasonSeenByStateHandler;
    // This extra handler reads failedReason inside stateChanged, which proves the reason is stored
    // before the state signal fires.
    QObject::connect(&model, &AsyncModel::stateChanged, [&](AsyncModel::State) { reasonSeenByStateHandler = model.failedReason(); });
    LogCapture capture;
    model.fail(QStringLiteral("disk full"));
    EXPECT_EQ(log.names, (QStringList{"reason:disk full", "state:1"}));
    EXPECT_EQ(reasonSeenByStateHandler, QStringLiteral("disk full"));
    EXPECT_EQ(capture.count(QtWarningMsg, QStringLiteral("failed \"disk full\"")), 1);

    log.names.clear();
    // A second identical failure changes nothing, so no signal and no log entry is expected.
    model.fail(QStringLiteral("disk full"));
    EXPECT_TRUE(log.names.isEmpty());
}

TEST(AsyncModel, SettersEmitOnlyOnChange)
{
    AsyncModel model;
    SignalLog log(model);
    model.setProgress(0);
    model.setHasProgress(false);
    model.setFailedReason(QString());
    EXPECT_TRUE(log.names.isEmpty());
    model.setProgress(5);
    model.setProgress(5);
    model.setHasProgress(true);
    EXPECT_EQ(log.names, (QStringList{"progress:5", "hasProgress"}));
}

TEST(AsyncModel, ResetKeepsHasProgress)
{
    AsyncModel model;
    // Reset clears progress, range and reason but keeps the hasProgress flag.
    model.setHasProgress(true);
    model.reset();
    EXPECT_TRUE(model.hasProgress());
}

TEST(AsyncModel, WatcherDrivesStateAndProgress)
{
    AsyncModel model;
    QFutureWatcher<void> watcher;
    model.connectWatcher(&watcher);
    SignalLog log(model);

    QFutureInterface<void> job;
    watcher.setFuture(job.future());
    job.reportStarted();
    // On a fresh model the range 0..0 equals the current min and max, so nothing is emitted; the
    // range 2..10 then emits min before max.
    job.setProgressRange(0, 0); // unchanged range on a fresh model: nothing
    job.setProgressRange(2, 10);
    job.setProgressValue(4);
    // Events are processed twice so that the watcher's posted notifications all reach the model.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.names, (QStringList{"state:2", "min:2", "max:10", "progress:4"}));
    EXPECT_EQ(model.state(), AsyncModel::PROCESSING);

    LogCapture capture;
    log.names.clear();
    job.cancel();
    job.reportFinished();
    QSignalSpy failed(&model, &AsyncModel::failedReasonChanged);
    // Canceling must end in FAILED with the reason canceled; the loop allows up to five event
    // passes for the cancel and finish notifications to arrive.
    for (int i = 0; i < 5 && model.state() != AsyncModel::FAILED; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(model.state(), AsyncModel::FAILED);
    EXPECT_EQ(model.failedReason(), QStringLiteral("canceled"));
    EXPECT_EQ(capture.count(QtWarningMsg, QStringLiteral("failed \"canceled\"")), 1);
}

} // namespace
