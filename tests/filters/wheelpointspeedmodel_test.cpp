/*
 * Tests the table model of wheel key points. Each key point marked on a frame gets a row, and an
 * interval row sits between each pair of neighbours. An interval row carries the time midpoint,
 * the span, a leg distance found by cross ratio from the rear and front wheel pixels and the wheel
 * base, and speeds. With n key points there are 2n-1 rows, with key points on even rows, and only
 * inner key points get an acceleration. The tests cover lookups by frame, accepted edits and
 * removals, the signals each change emits, and how a unit switch relabels headers but changes only
 * the per-hour speed and acceleration cells.
 */
#include "filters/wheelpointspeedmodel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using std::chrono::milliseconds;
using M = WheelPointSpeedModel;

KeyPoint point(int64_t frame, int64_t ms, double rx, double ry, double fx, double fy)
{
    // KeyPoint's aggregate order puts the front point before the rear, so this helper, which takes
    // rear first, swaps them here.
    return KeyPoint{frame, milliseconds(ms), fx, fy, rx, ry};
}

// A car marked on three frames, its wheel base 2 (metres or feet). The rear and front points
// lie on one line seen in perspective: the cross ratio gives legs of 4 and 3, where scaling
// the pixels by the wheel base would give 3.2.
void addWorkedExample(M& model)
{
    model.setWheelBase(2.0f);
    // Frames 10, 16 and 25 at 400, 640 and 1000 ms give spans of 240 and 360 ms. All six pixels
    // lie on one line of slope 4/3; for example, (100,100) to (250,300) is a step of (150,200).
    model.setKeyPoint(point(10, 400, 100, 100, 250, 300));
    model.setKeyPoint(point(16, 640, 340, 420, 400, 500));
    model.setKeyPoint(point(25, 1000, 430, 540, 490, 620));
}

// Reads one cell by row and column in display role unless another role is asked for.
QVariant cell(const M& model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role);
}

double number(const M& model, int row, int column)
{
    return cell(model, row, column).toDouble();
}

// Time cells must hold a std::chrono::milliseconds rather than a plain number; a mismatch is
// reported with its row and column.
milliseconds duration(const M& model, int row, int column)
{
    const QVariant v = cell(model, row, column);
    EXPECT_EQ(v.metaType(), QMetaType::fromType<milliseconds>()) << row << "," << column;
    return v.value<milliseconds>();
}

TEST(WheelPointSpeedModel, WorkedExampleInBothUnitSystems)
{
    M model;
    addWorkedExample(model);
    // Three key points give 5 rows: key points at rows 0, 2 and 4, and intervals at rows 1 and 3.
    ASSERT_EQ(model.rowCount(), 5);
    ASSERT_EQ(model.columnCount(), 14);

    struct Expected {
        bool metric;
        double fastPerHour, slowPerHour, accel;
    };
    // The first leg is 4 units in 240 ms, or 16.667 per second, which is 60 km/h or 16.667 x 3600
    // / 5280 = 11.364 mph. The second leg is 3 units in 360 ms, or 8.333 per second. At the middle
    // key point the change is (8.333 - 16.667) / 0.3 s, where 0.3 s is the 300 ms between the
    // midpoints 520 and 820. That gives -27.78 per s squared, which is -2.832 g in metres and
    // -0.863 g in feet.
    for (const Expected& e : {Expected{true, 60.0, 30.0, -2.832}, Expected{false, 11.364, 5.682, -0.863}}) {
        SCOPED_TRACE(e.metric ? "metric" : "imperial");
        model.setUseMetrics(e.metric);
        // Key-point rows.
        EXPECT_EQ(cell(model, 0, M::POS).toInt(), 1);
        EXPECT_EQ(cell(model, 4, M::POS).toInt(), 3);
        EXPECT_EQ(cell(model, 2, M::FRAME).toLongLong(), 16);
        EXPECT_EQ(duration(model, 2, M::TIME), milliseconds(640));
        EXPECT_DOUBLE_EQ(number(model, 2, M::WHEEL_REAR_X), 340.0);
        EXPECT_DOUBLE_EQ(number(model, 2, M::WHEEL_REAR_Y), 420.0);
        EXPECT_DOUBLE_EQ(number(model, 2, M::WHEEL_FRONT_X), 400.0);
        EXPECT_DOUBLE_EQ(number(model, 2, M::WHEEL_FRONT_Y), 500.0);
        // Acceleration comes back as a float.
        EXPECT_EQ(cell(model, 2, M::ACCEL_G).metaType(), QMetaType::fromType<float>());
        EXPECT_NEAR(number(model, 2, M::ACCEL_G), e.accel, 0.0005);
        // The first and last key points have an interval on one side only, so they get no
        // acceleration. Key-point rows leave the interval columns empty.
        EXPECT_FALSE(cell(model, 0, M::ACCEL_G).isValid());
        EXPECT_FALSE(cell(model, 4, M::ACCEL_G).isValid());
        EXPECT_FALSE(cell(model, 0, M::DELTA_T).isValid());
        EXPECT_FALSE(cell(model, 0, M::LEG_DIST_FT_M).isValid());
        // Interval rows: distances and speeds per second keep their numbers in either unit.
        EXPECT_EQ(duration(model, 1, M::TIME), milliseconds(520));
        EXPECT_EQ(duration(model, 3, M::TIME), milliseconds(820));
        EXPECT_EQ(duration(model, 1, M::DELTA_T), milliseconds(240));
        EXPECT_EQ(duration(model, 3, M::DELTA_T), milliseconds(360));
        EXPECT_NEAR(number(model, 1, M::LEG_DIST_FT_M), 4.0, 1e-9);
        EXPECT_NEAR(number(model, 3, M::LEG_DIST_FT_M), 3.0, 1e-9);
        EXPECT_NEAR(number(model, 1, M::SPEED_FTPS_MPS), 16.667, 0.0005);
        EXPECT_NEAR(number(model, 3, M::SPEED_FTPS_MPS), 8.333, 0.0005);
        EXPECT_NEAR(number(model, 1, M::SPEED_MPH_PKH), e.fastPerHour, 0.0005);
        EXPECT_NEAR(number(model, 3, M::SPEED_MPH_PKH), e.slowPerHour, 0.0005);
        // Interval rows leave the key-point columns and both button columns empty.
        for (int column : {M::POS, M::FRAME, M::WHEEL_REAR_X, M::WHEEL_FRONT_Y, M::ACCEL_G, M::MODIFY_ROW, M::DELETE_ROW})
            EXPECT_FALSE(cell(model, 1, column).isValid()) << column;
        // Every cell is centred, the button columns included; edit and display agree.
        EXPECT_EQ(cell(model, 1, M::DELETE_ROW, Qt::TextAlignmentRole).toInt(), 0x84);
        EXPECT_EQ(cell(model, 3, M::SPEED_MPH_PKH, Qt::EditRole), cell(model, 3, M::SPEED_MPH_PKH));
        // No tooltip is offered for cells.
        EXPECT_FALSE(cell(model, 0, M::POS, Qt::ToolTipRole).isValid());
    }
}

TEST(WheelPointSpeedModel, RowsAndEmptyCellsForFewKeyPoints)
{
    M model;
    // In an empty model there are no rows, every lookup by frame fails and cells read as invalid.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.removeKeyPoint(3));
    EXPECT_FALSE(model.keyPointAt(3));
    EXPECT_FALSE(model.indexAtOrBefore(3));
    EXPECT_FALSE(cell(model, 0, 0).isValid());

    model.setKeyPoint(point(3, 100, 0, 0, 1, 1));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(cell(model, 0, M::ACCEL_G).isValid());
    model.setKeyPoint(point(5, 200, 1, 1, 2, 2));
    // Two key points give rows 0 and 2 plus the interval between them. With no inner key point, no
    // row has an acceleration.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(cell(model, 0, M::ACCEL_G).isValid());
    EXPECT_FALSE(cell(model, 2, M::ACCEL_G).isValid());
    EXPECT_TRUE(cell(model, 1, M::DELTA_T).isValid());
    // Rows and columns out of range, including negatives and column 14, read as invalid.
    EXPECT_FALSE(cell(model, 3, 0).isValid());
    EXPECT_FALSE(cell(model, 0, 14).isValid());
    EXPECT_FALSE(cell(model, -1, 0).isValid());
    // The model is a flat table, so no item has children.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
}

TEST(WheelPointSpeedModel, LookupsByFrame)
{
    M model;
    // Key points are kept sorted by frame whatever the insertion order. Each time here is 40 ms
    // per frame.
    for (int64_t frame : {30, 10, 20})
        model.setKeyPoint(point(frame, frame * 40, 0, 0, 1, 1));
    ASSERT_EQ(model.keyPointCount(), 3);
    EXPECT_EQ(model.keyPoints()[0].frame, 10);
    EXPECT_EQ(model.keyPoints()[2].frame, 30);

    struct Case {
        int64_t frame;
        std::optional<KeyPointIndex> expected;
    };
    // indexAtOrBefore gives the last key point at or before the frame and flags it exact when the
    // frame matches. Before the first key point it gives nothing, and past the last it gives the
    // last one, marked inexact. keyPointAt succeeds only on exact matches.
    for (const Case& c : {Case{5, std::nullopt}, Case{10, KeyPointIndex{0, true}}, Case{20, KeyPointIndex{1, true}},
                          Case{25, KeyPointIndex{1, false}}, Case{99, KeyPointIndex{2, false}}}) {
        EXPECT_EQ(model.indexAtOrBefore(c.frame), c.expected) << c.frame;
        EXPECT_EQ(model.keyPointAt(c.frame).has_value(), c.expected && c.expected->exact) << c.frame;
    }

    // The same frame replaces its record; a new one goes in frame order.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Replacing frame 20 keeps three key points and five rows, and announces the change as one
    // model reset.
    model.setKeyPoint(point(20, 7, 1, 2, 3, 4));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(*model.keyPointAt(20), point(20, 7, 1, 2, 3, 4));
    // Frame 15 falls between 10 and 20, so it becomes the second key point, at row 2.
    model.setKeyPoint(point(15, 0, 0, 0, 1, 1));
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(cell(model, 2, M::FRAME).toLongLong(), 15);
    // A saved list read back may hold one frame twice: the later record goes after.
    model.insertKeyPoint(point(15, 1, 0, 0, 1, 1));
    EXPECT_EQ(model.keyPoints()[1].time, milliseconds(0));
    EXPECT_EQ(model.keyPoints()[2].time, milliseconds(1));
    EXPECT_EQ(model.keyPoints()[3].frame, 20);

    // Removing by frame reports whether a record was there, so the second call finds none.
    EXPECT_TRUE(model.removeKeyPoint(30));
    EXPECT_FALSE(model.removeKeyPoint(30));
    EXPECT_EQ(model.keyPointCount(), 4);
    model.setUseMetrics(true);
    model.setWheelBase(1.5f);
    // clear drops the key points but keeps the unit system and the wheel base. It resets the model
    // even when already empty.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.useMetrics());
    EXPECT_EQ(model.wheelBase(), 1.5f);
    const int before = resets.count();
    model.clear();
    EXPECT_EQ(resets.count(), before + 1);
}

TEST(WheelPointSpeedModel, OnlyKeyPointTimesAreEditedAndOnlySingleKeyPointRowsRemoved)
{
    M model;
    addWorkedExample(model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // 700 ms wrapped as a duration, the only value type the time column takes.
    const QVariant later = QVariant::fromValue(milliseconds(700));

    struct Refused {
        const char* what;
        int row, column, role;
        QVariant value;
    };
    // An edit is taken only for the time of a key-point row, in edit role, within the rows, with a
    // milliseconds value. Each case below breaks one of these conditions.
    const std::vector<Refused> refused = {
        {"interval row", 1, M::TIME, Qt::EditRole, later},
        {"another column", 0, M::FRAME, Qt::EditRole, later},
        {"display role", 0, M::TIME, Qt::DisplayRole, later},
        {"past the end", 6, M::TIME, Qt::EditRole, later},
        {"a number, not a duration", 0, M::TIME, Qt::EditRole, QVariant(700)},
        {"a text", 0, M::TIME, Qt::EditRole, QVariant(QStringLiteral("0.7"))},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(model.setData(model.index(r.row, r.column), r.value, r.role)) << r.what;
    // An invalid index is refused too, and none of these refusals resets the model.
    EXPECT_FALSE(model.setData(QModelIndex(), later));
    EXPECT_EQ(resets.count(), 0);

    // Row 2 is the second key point. Setting its present time of 640 ms is accepted but changes
    // nothing, so there is no reset.
    EXPECT_TRUE(model.setData(model.index(2, M::TIME), QVariant::fromValue(milliseconds(640))));
    EXPECT_EQ(resets.count(), 0); // unchanged: no reset
    // A new time replaces the record's time and keeps its frame, with one reset.
    EXPECT_TRUE(model.setData(model.index(2, M::TIME), later));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.keyPoints()[1].time, milliseconds(700));
    EXPECT_EQ(model.keyPoints()[1].frame, 16);

    // Flags agree with setData: only key-point time cells are editable, while other cells stay
    // selectable.
    EXPECT_TRUE(model.flags(model.index(2, M::TIME)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(1, M::TIME)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(2, M::FRAME)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(2, M::FRAME)).testFlag(Qt::ItemIsSelectable));

    // removeRows takes exactly one row, which must be a key-point row, in range and at the top
    // level. Interval rows, pairs of rows, a count of zero, negative or past-end rows and a child
    // parent are all refused.
    EXPECT_FALSE(model.removeRows(1, 1));
    EXPECT_FALSE(model.removeRows(0, 2));
    EXPECT_FALSE(model.removeRows(0, 0));
    EXPECT_FALSE(model.removeRows(-2, 1));
    EXPECT_FALSE(model.removeRows(6, 1));
    EXPECT_FALSE(model.removeRows(0, 1, model.index(0, 0)));
    EXPECT_EQ(model.keyPointCount(), 3);
    // Removing row 2 drops frame 16.
    EXPECT_TRUE(model.removeRows(2, 1));
    EXPECT_EQ(model.keyPointCount(), 2);
    EXPECT_FALSE(model.keyPointAt(16));
}

TEST(WheelPointSpeedModel, UnitsChangeHeadersAndConvertNoStoredNumber)
{
    M model;
    addWorkedExample(model);
    QSignalSpy units(&model, &M::useMetricsChanged);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Imperial is the default; the metric headers differ only in columns 8, 9 and 10.
    const QStringList imperial = {"Pos.", "Frame", "Time (s)", "ΔT (s)", "Rx (pix)", "Ry (pix)", "Fx (pix)",
                                  "Fy (pix)", "Leg Dist. (ft)", "V (ft/s)", "V (mph)", "Accel (g)", "Edit", "Delete"};
    QStringList metric = imperial;
    metric[8] = "Leg Dist. (m)";
    metric[9] = "V (m/s)";
    metric[10] = "V (km/h)";
    const auto headerTexts = [&] {
        QStringList out;
        for (int c = 0; c < model.columnCount(); ++c)
            out << model.headerData(c, Qt::Horizontal).toString();
        return out;
    };
    EXPECT_EQ(headerTexts(), imperial);
    // A unit switch announces new horizontal headers for columns 0 to 13, resets the model once
    // and emits useMetricsChanged. Setting the same unit again does nothing. The wheel base keeps
    // its number and is not converted.
    model.setUseMetrics(true);
    EXPECT_EQ(headerTexts(), metric);
    ASSERT_EQ(headers.count(), 1);
    EXPECT_EQ(headers[0][0].value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(headers[0][1].toInt(), 0);
    EXPECT_EQ(headers[0][2].toInt(), 13);
    EXPECT_EQ(resets.count(), 1);
    model.setUseMetrics(true);
    EXPECT_EQ(units.count(), 1);
    EXPECT_EQ(model.wheelBase(), 2.0f);

    // Horizontal headers outside the 14 columns are invalid. Vertical headers give the row number
    // itself, in tooltip role too.
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(14, Qt::Horizontal).isValid());
    EXPECT_EQ(model.headerData(7, Qt::Vertical).toInt(), 7);
    EXPECT_EQ(model.headerData(3, Qt::Vertical, Qt::ToolTipRole).toInt(), 3);

    // The wheel base: an equal value is no change, NaN always is.
    QSignalSpy bases(&model, &M::wheelBaseChanged);
    model.setWheelBase(2.0f);
    EXPECT_EQ(bases.count(), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN differs from itself, so setting it a second time counts as a change. Together with the
    // unit switch, that makes three resets.
    model.setWheelBase(nan);
    model.setWheelBase(nan);
    EXPECT_EQ(bases.count(), 2);
    EXPECT_EQ(resets.count(), 3);
    // A NaN wheel base carries through the cross ratio to a NaN leg distance.
    EXPECT_TRUE(std::isnan(number(model, 1, M::LEG_DIST_FT_M)));
}

TEST(WheelPointSpeedModel, CrossRatioOnAStraightLineAndDegenerateIntervals)
{
    // Rear and front at 0 and L, then at d and d + L, along a slanted image line.
    const double L = 2.5, dist = 7.0;
    // (0.6, 0.8) is a unit direction. At 40 pixels per unit the image is a plain scale with no
    // perspective, so the cross ratio must return the true distance of 7.
    const double ux = 0.6, uy = 0.8;
    M model;
    model.setUseMetrics(true);
    model.setWheelBase(float(L));
    const double s = 40; // pixels per unit
    model.setKeyPoint(point(0, 0, 10, 20, 10 + ux * L * s, 20 + uy * L * s));
    model.setKeyPoint(point(1, 1000, 10 + ux * dist * s, 20 + uy * dist * s, 10 + ux * (dist + L) * s, 20 + uy * (dist + L) * s));
    EXPECT_NEAR(number(model, 1, M::LEG_DIST_FT_M), dist, 1e-9);
    // The times are 0 and 1000 ms, so the speed per second equals the distance. 7 m/s is 25.2
    // km/h. In imperial the same 7 is read as ft/s, about 4.77 mph.
    EXPECT_NEAR(number(model, 1, M::SPEED_FTPS_MPS), dist, 1e-9);
    EXPECT_NEAR(number(model, 1, M::SPEED_MPH_PKH), dist * 3.6, 1e-9);
    model.setUseMetrics(false);
    EXPECT_NEAR(number(model, 1, M::SPEED_MPH_PKH), dist * 3600 / 5280, 1e-9);

    // Equal times give an infinite speed, shown as it comes.
    model.setData(model.index(2, M::TIME), QVariant::fromValue(milliseconds(0)));
    EXPECT_TRUE(std::isinf(number(model, 1, M::SPEED_FTPS_MPS)));
    EXPECT_EQ(duration(model, 1, M::DELTA_T), milliseconds(0));
    // The same points twice: no distance over no time.
    M still;
    still.setWheelBase(2.0f);
    // Identical pixels and times make both the leg and the span zero, and 0/0 gives NaN.
    still.setKeyPoint(point(0, 0, 0, 0, 10, 0));
    still.setKeyPoint(point(1, 0, 0, 0, 10, 0));
    EXPECT_TRUE(std::isnan(number(still, 1, M::SPEED_FTPS_MPS)));

    // Midpoints and half spans truncate to whole milliseconds.
    M mid;
    mid.setUseMetrics(true);
    mid.setWheelBase(1.0f);
    mid.setKeyPoint(point(0, 0, 0, 0, 10, 0));
    mid.setKeyPoint(point(1, 33, 10, 0, 20, 0));   // 1 unit in 33 ms
    mid.setKeyPoint(point(2, 33, 30, 0, 40, 0));   // 2 units in 0 ms
    // The first midpoint is 33 / 2 = 16.5, truncated to 16 ms.
    EXPECT_EQ(duration(mid, 1, M::TIME), milliseconds(16));
    // Row 4 is the third key point. Moving it to 66 ms puts the second midpoint at 49 (49.5
    // truncated), 33 ms after 16, which is the span the acceleration uses.
    mid.setData(mid.index(4, M::TIME), QVariant::fromValue(milliseconds(66)));
    const double before = 1.0 / 0.033, after = 2.0 / 0.033;
    // The expected value is (60.6 - 30.3) / 0.033 / 9.81, about 93.6 g, compared after rounding to
    // float.
    EXPECT_NEAR(number(mid, 2, M::ACCEL_G), float((after - before) / 0.033 / 9.81), 1e-3);
}

} // namespace
