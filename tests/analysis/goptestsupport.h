#pragma once

#include "analysis/gopanalysis.h"
#include "analysis/mediapacketmodel.h"
#include "fixtures.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// What the GOP analysis and page tests share: a small per-frame table fed batch by batch, an
// analysis that follows it, and the clips whose GOP structures the reports are checked on.
namespace goptest {

using Status = MediaPacketModel::ParseStatus;

// A per-frame table as the analysis reads it: a frame-number column and a "Pict Type" column
// (keys under Qt::UserRole), rows appended in batches with one notification each.
class FakeTable : public QAbstractTableModel
{
public:
    Status status = MediaPacketModel::Uninitialized;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(types.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(keys.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        if (keys[size_t(index.column())] == MediaPacketModel::PictType)
            return types[size_t(index.row())];
        return index.row();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::UserRole && section >= 0 && section < int(keys.size()))
            return int(keys[size_t(section)]);
        return {};
    }

    void addColumns(bool withPictType = true)
    {
        const std::vector<int> added = withPictType ? std::vector<int>{MediaPacketModel::FrameNumber, MediaPacketModel::PictType}
                                                    : std::vector<int>{MediaPacketModel::FrameNumber};
        beginInsertColumns({}, int(keys.size()), int(keys.size() + added.size()) - 1);
        keys.insert(keys.end(), added.begin(), added.end());
        endInsertColumns();
    }
    void append(const QStringList& batch)
    {
        if (batch.isEmpty())
            return;
        beginInsertRows({}, int(types.size()), int(types.size()) + int(batch.size()) - 1);
        types.insert(types.end(), batch.begin(), batch.end());
        endInsertRows();
    }
    // What a cancel or a new file does to the real table: no rows, no columns.
    void clear()
    {
        beginResetModel();
        types.clear();
        keys.clear();
        status = MediaPacketModel::Uninitialized;
        endResetModel();
    }

private:
    std::vector<int> keys;
    std::vector<QString> types;
};

class TestGop : public GopAnalysis
{
public:
    void follow(FakeTable& table)
    {
        followTable(&table, [&table] { return table.status; });
    }
    void setStatus(FakeTable& table, Status status)
    {
        table.status = status;
        tableStatusChanged(status);
    }
};

// The picture types of `gops`, one per letter ("_" an empty one); spaces only for reading.
inline QStringList letters(const QString& gops)
{
    QStringList types;
    for (const QChar c : gops)
        if (c != ' ')
            types << (c == '_' ? QString() : QString(c));
    return types;
}

// closed.mp4 with x264's open GOPs: B-frames before an I refer across it.
inline QString openGopClip()
{
    return fixtures::generate(QStringLiteral("analysis-open.mp4"),
                              {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "4", "-c:v", "libx264", "-g", "12", "-bf", "2",
                               "-sc_threshold", "0", "-b_strategy", "0", "-pix_fmt", "yuv420p", "-x264-params", "open-gop=1"});
}

// I- and P-frames only.
inline QString pOnlyClip()
{
    return fixtures::generate(QStringLiteral("analysis-ponly.mp4"),
                              {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "4", "-c:v", "libx264", "-g", "12", "-bf",
                               "0", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
}

} // namespace goptest
