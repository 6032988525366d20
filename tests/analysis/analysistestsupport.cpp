/*
 * Implements the analysis tests' helpers. They run ffprobe to get reference frames or packets and
 * read integer fields from its JSON. They also drive a MediaPacketModel until it is Parsed and
 * locate model columns by key rather than by position.
 */
#include "analysistestsupport.h"

#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace analysistest {

QJsonArray ffprobeEntries(const QString& file, const QString& selector, bool packets)
{
    QProcess ffprobe;
    // ffprobe is looked up on PATH; "-v error" keeps its diagnostics to errors, and "-of json"
    // gives one object holding a "frames" or "packets" array.
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", selector, packets ? "-show_packets" : "-show_frames", "-of",
                              "json", file});
    // A process that fails to start, runs past 60 s or exits non-zero all end here; ADD_FAILURE
    // marks the test failed but lets it go on with an empty array.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed on " << file.toStdString();
        return {};
    }
    // Output that is not a JSON object gives an empty object, so the lookup below yields an empty
    // array.
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    return root.value(packets ? "packets" : "frames").toArray();
}

std::optional<qint64> jsonInteger(const QJsonObject& entry, const QString& name)
{
    const QJsonValue value = entry.value(name);
    if (value.isDouble())
        return value.toInteger();
    // A string counts only when it parses wholly as a 64-bit integer; text such as "N/A" falls
    // through to nullopt.
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

bool parseToEnd(MediaPacketModel& model, std::chrono::milliseconds limit)
{
    model.parse();
    // Any status other than Parsed keeps the wait going, so a failed parse shows up as a timeout.
    return waitFor([&] { return model.status() == MediaPacketModel::Parsed; }, limit);
}

int columnOf(const MediaPacketModel& model, MediaPacketModel::Key key)
{
    // Each header's UserRole holds its key as an int; the first matching column wins.
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal, Qt::UserRole).toInt() == int(key))
            return c;
    return -1;
}

QVariant valueAt(const MediaPacketModel& model, int row, MediaPacketModel::Key key)
{
    const int column = columnOf(model, key);
    // A key without a column gives an invalid QVariant instead of querying an out-of-range index.
    return column < 0 ? QVariant() : model.data(model.index(row, column));
}

QStringList columnTitles(const MediaPacketModel& model)
{
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    return titles;
}

} // namespace analysistest
