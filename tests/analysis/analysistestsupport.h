#pragma once

#include "analysis/mediapacketmodel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <optional>

// Helpers of the analysis tests: ffprobe's view of a track and a model run to its end.
namespace analysistest {

// ffprobe's -show_frames (or -show_packets) of the stream chosen by `selector` ("v:0").
QJsonArray ffprobeEntries(const QString& file, const QString& selector, bool packets = false);
// An integer field of ffprobe's JSON (printed as a number or as a string); nullopt when absent.
std::optional<qint64> jsonInteger(const QJsonObject& entry, const QString& name);

// Parses the model's track of its url and waits (processing events) until it is Parsed;
// false when that takes longer than the limit.
bool parseToEnd(MediaPacketModel& model, std::chrono::milliseconds limit = std::chrono::seconds(60));
// Waits until the predicate holds, processing events; false at the limit.
template <typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(30));

// The column of a key (-1 when the model has none).
int columnOf(const MediaPacketModel& model, MediaPacketModel::Key key);
// The value of a key in a row, as data() gives it.
QVariant valueAt(const MediaPacketModel& model, int row, MediaPacketModel::Key key);
// Every column title, in order.
QStringList columnTitles(const MediaPacketModel& model);

} // namespace analysistest

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

template <typename Predicate>
bool analysistest::waitFor(Predicate predicate, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    // Blocks between events (a polling loop would take a core from the decoder); the tick
    // wakes it for predicates on time.
    QTimer tick;
    tick.start(20);
    while (!predicate()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
