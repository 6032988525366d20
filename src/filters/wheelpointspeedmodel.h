#pragma once

#include <QAbstractTableModel>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class WheelPointSpeedModelPrivate;

// The wheel positions of one vehicle marked on chosen frames: rear and front contact points
// in source-image pixels, with the frame's number and presentation time.
struct KeyPoint {
    int64_t frame = 0;
    std::chrono::milliseconds time{0};
    double frontX = 0.0;
    double frontY = 0.0;
    double rearX = 0.0;
    double rearY = 0.0;

    bool operator==(const KeyPoint&) const = default;
};

// Where a frame falls among the key points: the last key point at or before it.
struct KeyPointIndex {
    int index = 0;
    bool exact = false;

    bool operator==(const KeyPointIndex&) const = default;
};

// The key-point table of the speed measurement. Row 2i is key point i; row 2i+1 is the
// interval from key point i to key point i+1, whose distance comes from the cross ratio of
// the four wheel points on the line of travel, scaled by the real wheel base. Every derived
// value is computed when asked for; nothing derived is stored. Distances are in metres when
// useMetrics is set, in feet otherwise; switching converts no stored number.
//
// GUI thread only: no lock. Every change is announced as a model reset.
class WheelPointSpeedModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool useMetrics READ useMetrics WRITE setUseMetrics NOTIFY useMetricsChanged)
    Q_PROPERTY(float wheelBase READ wheelBase WRITE setWheelBase NOTIFY wheelBaseChanged)

public:
    enum Columns {
        POS = 0,
        FRAME,
        TIME,
        DELTA_T,
        WHEEL_REAR_X,
        WHEEL_REAR_Y,
        WHEEL_FRONT_X,
        WHEEL_FRONT_Y,
        LEG_DIST_FT_M,
        SPEED_FTPS_MPS,
        SPEED_MPH_PKH,
        ACCEL_G,
        MODIFY_ROW,
        DELETE_ROW,
    };
    Q_ENUM(Columns)

    explicit WheelPointSpeedModel(QObject* parent = nullptr);
    ~WheelPointSpeedModel() override;

    bool useMetrics() const;
    void setUseMetrics(bool useMetrics);
    // NaN while no wheel base was given.
    float wheelBase() const;
    void setWheelBase(float wheelBase);

    // One key point per frame: an existing frame's record is replaced.
    void setKeyPoint(const KeyPoint& point);
    // After every key point of an equal or lower frame (a saved list is read back with it).
    void insertKeyPoint(const KeyPoint& point);
    bool removeKeyPoint(int64_t frame);
    // Removes every key point; the unit and the wheel base stay.
    void clear();
    std::optional<KeyPoint> keyPointAt(int64_t frame) const;
    std::optional<KeyPointIndex> indexAtOrBefore(int64_t frame) const;
    int keyPointCount() const;
    // The key points in frame order.
    QList<KeyPoint> keyPoints() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void useMetricsChanged(bool useMetrics);
    void wheelBaseChanged(float wheelBase);

private:
    void resetModel();

    std::unique_ptr<WheelPointSpeedModelPrivate> d;
};
