/*
 * Keeps the wheel key points of one vehicle and shows them as a Qt table in which even rows are
 * key points and odd rows are the legs between neighbours. WheelPointSpeedModelPrivate holds the
 * points sorted by frame, together with the unit and wheel base, and turns pairs of points into
 * leg distance, speed and acceleration. The public editing methods change that vector inside a
 * model reset, and a change of unit or wheel base resets the whole table through resetModel.
 * data() picks the key point or the leg from the row's parity and computes each derived cell when
 * it is asked for.
 */
#include "filters/wheelpointspeedmodel.h"

#include <QList>
#include <QMetaEnum>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using std::chrono::milliseconds;

namespace {

constexpr double kMetresPerKilometre = 1000.0;
constexpr double kFeetPerMile = 5280.0;
constexpr double kGravityMetric = 9.81;   // m/s²
constexpr double kGravityImperial = 32.17; // ft/s²

} // namespace

class WheelPointSpeedModelPrivate
{
public:
    // Distance travelled from a to b: the rear point of a (R_a), its front point (F_a), the
    // rear point of b (R_b) and its front point (F_b) lie on the line of travel at 0, f, g and
    // e. The cross ratio of four collinear points survives the perspective of the camera, and
    // in the world the same four points lie at 0, L, d and d + L (L the wheel base, d the
    // distance sought), whose cross ratio is d² / L².
    double legDistance(const KeyPoint& a, const KeyPoint& b) const
    {
        const double rax = a.rearX, ray = a.rearY;
        const double fbx = b.frontX - rax, fby = b.frontY - ray;
        const double e = std::hypot(fbx, fby);
        // f and g project F_a and R_b onto the line from R_a to F_b, so e, f and g are positions
        // along that line measured from R_a.
        const double f = ((a.frontX - rax) * fbx + (a.frontY - ray) * fby) / e;
        const double g = ((b.rearX - rax) * fbx + (b.rearY - ray) * fby) / e;
        // Example without perspective, with R_a, F_a, R_b and F_b at x = 0, 1, 3, 4: e = 4, f = 1,
        // g = 3, and the ratio is (3·3)/(1·1) = 9. The square root gives 3, so with L = 2.5 m the
        // leg is 7.5 m.
        const double ratio = ((e - f) * g) / ((e - g) * f);
        // While the wheel base is still NaN, every distance, speed and acceleration comes out NaN.
        return std::sqrt(ratio) * double(wheelBase);
    }
    double legDistance(int a, int b) const { return legDistance(points[size_t(a)], points[size_t(b)]); }

    // Example: 1500 ms between the two times gives 1.5 s.
    static double seconds(milliseconds from, milliseconds to) { return double((to - from).count()) / 1000.0; }

    double speed(const KeyPoint& a, const KeyPoint& b) const { return legDistance(a, b) / seconds(a.time, b.time); }
    double speed(int a, int b) const { return speed(points[size_t(a)], points[size_t(b)]); }

    double speedPerHour(const KeyPoint& a, const KeyPoint& b) const
    {
        // Example: 10 m/s · 3600 / 1000 = 36 km/h, and 88 ft/s · 3600 / 5280 = 60 mph.
        return speed(a, b) * 3600.0 / (useMetrics ? kMetresPerKilometre : kFeetPerMile);
    }
    double speedPerHour(int a, int b) const { return speedPerHour(points[size_t(a)], points[size_t(b)]); }

    // In units of standard gravity, over the time between the midpoints of the two intervals.
    float acceleration(int before, int at, int after) const
    {
        const double vBefore = speed(before, at);
        const double vAfter = speed(at, after);
        // Example: points at 0, 1000 and 2000 ms with leg speeds of 10 and 12 m/s give h = 1 s, so
        // the result is (12 − 10) / 1 / 9.81 ≈ 0.20 g.
        const int64_t halfSpan = (points[size_t(after)].time - points[size_t(before)].time).count() / 2;
        const double h = double(halfSpan) / 1000.0;
        return float((vAfter - vBefore) / h / (useMetrics ? kGravityMetric : kGravityImperial));
    }

    // First key point whose frame is not below / above the given frame.
    std::vector<KeyPoint>::const_iterator lowerBound(int64_t frame) const
    {
        // Both searches need points sorted by frame. For frames [5, 5, 9], lowerBound(5) is index
        // 0 and upperBound(5) is index 2.
        return std::lower_bound(points.begin(), points.end(), frame,
                                [](const KeyPoint& p, int64_t f) { return p.frame < f; });
    }
    std::vector<KeyPoint>::const_iterator upperBound(int64_t frame) const
    {
        return std::upper_bound(points.begin(), points.end(), frame,
                                [](int64_t f, const KeyPoint& p) { return f < p.frame; });
    }

    // Example: with 3 points, rows 0, 2 and 4 are key points; row 6 is not, because 6/2 = 3 is out
    // of range.
    bool isKeyPointRow(int row) const { return row >= 0 && row % 2 == 0 && size_t(row / 2) < points.size(); }

    std::vector<KeyPoint> points; // ascending by frame
    // The default false means feet, ft/s and mph.
    bool useMetrics = false;
    // Stays NaN until setWheelBase gives a value.
    float wheelBase = std::numeric_limits<float>::quiet_NaN();
};

WheelPointSpeedModel::WheelPointSpeedModel(QObject* parent)
    : QAbstractTableModel(parent)
    , d(std::make_unique<WheelPointSpeedModelPrivate>())
{
    // Connected first, so the table has changed before any outside receiver hears of it.
    connect(this, &WheelPointSpeedModel::wheelBaseChanged, this, [this] { resetModel(); });
    // A unit change resets the table because every distance and speed cell changes its unit. The
    // header signal follows so that views fetch the new unit labels.
    connect(this, &WheelPointSpeedModel::useMetricsChanged, this, [this] { resetModel(); });
    connect(this, &WheelPointSpeedModel::useMetricsChanged, this,
            [this] { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
}

WheelPointSpeedModel::~WheelPointSpeedModel() = default;

void WheelPointSpeedModel::resetModel()
{
    // An empty reset: every derived cell changes while no row is added or removed.
    beginResetModel();
    endResetModel();
}

bool WheelPointSpeedModel::useMetrics() const
{
    return d->useMetrics;
}

void WheelPointSpeedModel::setUseMetrics(bool useMetrics)
{
    if (d->useMetrics == useMetrics)
        return;
    d->useMetrics = useMetrics;
    emit useMetricsChanged(useMetrics);
}

float WheelPointSpeedModel::wheelBase() const
{
    return d->wheelBase;
}

void WheelPointSpeedModel::setWheelBase(float wheelBase)
{
    // NaN never compares equal: setting it always counts as a change.
    if (d->wheelBase == wheelBase)
        return;
    d->wheelBase = wheelBase;
    emit wheelBaseChanged(wheelBase);
}

void WheelPointSpeedModel::setKeyPoint(const KeyPoint& point)
{
    // insertKeyPoint can leave several records with one frame; lowerBound finds the first of them,
    // and only that one is replaced.
    const auto at = d->lowerBound(point.frame);
    if (at == d->points.end() || at->frame != point.frame) {
        insertKeyPoint(point);
        return;
    }
    beginResetModel();
    d->points[size_t(at - d->points.begin())] = point;
    endResetModel();
}

void WheelPointSpeedModel::insertKeyPoint(const KeyPoint& point)
{
    // upperBound puts the new point after every equal frame, so the vector stays sorted by frame
    // and equal frames keep their order of arrival.
    const auto at = d->upperBound(point.frame);
    beginResetModel();
    d->points.insert(at, point);
    endResetModel();
}

bool WheelPointSpeedModel::removeKeyPoint(int64_t frame)
{
    const auto at = d->lowerBound(frame);
    if (at == d->points.end() || at->frame != frame)
        return false;
    // Key point i sits on row 2i, so the removal goes through removeRows with the same checks a
    // view would use.
    return removeRows(int(at - d->points.begin()) * 2, 1, QModelIndex());
}

void WheelPointSpeedModel::clear()
{
    beginResetModel();
    d->points.clear();
    endResetModel();
}

std::optional<KeyPoint> WheelPointSpeedModel::keyPointAt(int64_t frame) const
{
    const auto at = d->lowerBound(frame);
    if (at == d->points.end() || at->frame != frame)
        return std::nullopt;
    return *at;
}

std::optional<KeyPointIndex> WheelPointSpeedModel::indexAtOrBefore(int64_t frame) const
{
    const auto after = d->upperBound(frame);
    // No key point has a frame at or before the one asked for.
    if (after == d->points.begin())
        return std::nullopt;
    const auto at = std::prev(after);
    // Example: for frames [5, 9, 12], frame 10 gives index 1 with exact false, and frame 9 gives
    // index 1 with exact true.
    return KeyPointIndex{int(at - d->points.begin()), at->frame == frame};
}

int WheelPointSpeedModel::keyPointCount() const
{
    return int(d->points.size());
}

QList<KeyPoint> WheelPointSpeedModel::keyPoints() const
{
    return QList<KeyPoint>(d->points.begin(), d->points.end());
}

int WheelPointSpeedModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || d->points.empty())
        return 0;
    // n points give n rows plus n − 1 legs: 3 points give 5 rows, and 1 point gives 1 row.
    return int(d->points.size()) * 2 - 1;
}

int WheelPointSpeedModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The column count follows the Q_ENUM Columns, which has 14 keys; a new enumerator adds a
    // column and also needs a case in headerData.
    return QMetaEnum::fromType<Columns>().keyCount();
}

Qt::ItemFlags WheelPointSpeedModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the time of a key point row is editable, the same cells that setData accepts.
    if (index.isValid() && index.column() == TIME && d->isKeyPointRow(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool WheelPointSpeedModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != TIME || !d->isKeyPointRow(index.row()))
        return false;
    if (!value.canConvert<milliseconds>())
        return false;
    const milliseconds time = value.value<milliseconds>();
    KeyPoint& point = d->points[size_t(index.row() / 2)];
    // Returns true even when the time is unchanged, without any reset. The order needs no repair,
    // because it depends on frame and not on time.
    if (point.time != time) {
        beginResetModel();
        point.time = time;
        endResetModel();
    }
    return true;
}

bool WheelPointSpeedModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count != 1 || !d->isKeyPointRow(row))
        return false;
    beginResetModel();
    // Erasing key point row/2 also merges its two neighbouring legs into one leg.
    d->points.erase(d->points.begin() + row / 2);
    endResetModel();
    return true;
}

QVariant WheelPointSpeedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return section;
    if (section < 0 || section >= columnCount())
        return {};
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Columns(section)) {
    case POS: return tr("Pos.");
    case FRAME: return tr("Frame");
    case TIME: return tr("Time (s)");
    case DELTA_T: return tr("ΔT (s)");
    case WHEEL_REAR_X: return tr("Rx (pix)");
    case WHEEL_REAR_Y: return tr("Ry (pix)");
    case WHEEL_FRONT_X: return tr("Fx (pix)");
    case WHEEL_FRONT_Y: return tr("Fy (pix)");
    case LEG_DIST_FT_M: return d->useMetrics ? tr("Leg Dist. (m)") : tr("Leg Dist. (ft)");
    case SPEED_FTPS_MPS: return d->useMetrics ? tr("V (m/s)") : tr("V (ft/s)");
    case SPEED_MPH_PKH: return d->useMetrics ? tr("V (km/h)") : tr("V (mph)");
    case ACCEL_G: return tr("Accel (g)");
    case MODIFY_ROW: return tr("Edit");
    case DELETE_ROW: return tr("Delete");
    }
    return {};
}

QVariant WheelPointSpeedModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    // rowCount is asked once here and reused below to find the last row.
    const int rows = rowCount();
    if (!index.isValid() || row < 0 || row >= rows || column < 0 || column >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};

    // Even rows show key point row/2 and leave the leg columns empty.
    if (row % 2 == 0) {
        const int i = row / 2;
        const KeyPoint& p = d->points[size_t(i)];
        switch (Columns(column)) {
        case POS: return i + 1;
        case FRAME: return qint64(p.frame);
        case TIME: return QVariant::fromValue(p.time);
        case WHEEL_REAR_X: return p.rearX;
        case WHEEL_REAR_Y: return p.rearY;
        case WHEEL_FRONT_X: return p.frontX;
        case WHEEL_FRONT_Y: return p.frontY;
        case ACCEL_G:
            // The first and last key points lack a leg on one side, so they have no acceleration.
            if (row == 0 || row == rows - 1)
                return {};
            return d->acceleration(i - 1, i, i + 1);
        default: return {};
        }
    }

    // An odd row is the leg between points i and i + 1; for example, row 3 is the leg from point 1
    // to point 2.
    const int i = (row - 1) / 2;
    const KeyPoint& a = d->points[size_t(i)];
    const KeyPoint& b = d->points[size_t(i + 1)];
    switch (Columns(column)) {
    // The midpoint time uses integer division: 1000 and 2001 ms give 1500 ms.
    case TIME: return QVariant::fromValue(milliseconds((a.time.count() + b.time.count()) / 2));
    case DELTA_T: return QVariant::fromValue(b.time - a.time);
    case LEG_DIST_FT_M: return d->legDistance(i, i + 1);
    case SPEED_FTPS_MPS: return d->speed(i, i + 1);
    case SPEED_MPH_PKH: return d->speedPerHour(i, i + 1);
    default: return {};
    }
}
