/*
 * Writes the wheel-point model's key points, unit flag and wheel base into a session JSON object
 * and reads them back into the same model. Reading checks "values" and "metrics" before changing
 * anything, then applies the unit flag and wheel base, then clears the key points and inserts each
 * parsed one. Every model reset is passed on as the parameter's updated signal, so loading and
 * clearing both mark the session changed.
 */
#include "filters/wheelpointfiltermodelparam.h"

#include "filters/filterparameterfloatrange.h"
#include "filters/wheelpointspeedmodel.h"

#include <QDebug>

#include <cmath>
#include <limits>
#include <utility>

namespace {

const QString kValues = QStringLiteral("values");
const QString kMetrics = QStringLiteral("metrics");
const QString kWheelBase = QStringLiteral("wheelbase");

} // namespace

WheelPointFilterModelParam::WheelPointFilterModelParam(QStringView name)
    : FilterParameter(name)
    , m_model(std::make_shared<WheelPointSpeedModel>())
{
    // Every change of the table is a model reset; a changed table is a changed session.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &FilterParameter::updated, Qt::DirectConnection);
}

WheelPointFilterModelParam::~WheelPointFilterModelParam() = default;

void WheelPointFilterModelParam::reset()
{
    m_model->clear();
}

void WheelPointFilterModelParam::valueToJson(QJsonObject& out) const
{
    QJsonArray values;
    for (const KeyPoint& p : m_model->keyPoints()) {
        QJsonObject point;
        point.insert(QStringLiteral("Fx"), p.frontX);
        point.insert(QStringLiteral("Fy"), p.frontY);
        point.insert(QStringLiteral("Rx"), p.rearX);
        point.insert(QStringLiteral("Ry"), p.rearY);
        point.insert(QStringLiteral("frame"), qint64(p.frame));
        // The time is stored as a whole count of milliseconds, which valueFromJson reads back the
        // same way.
        point.insert(QStringLiteral("time"), qint64(p.time.count()));
        values.append(point);
    }
    out.insert(kValues, values);
    out.insert(kMetrics, m_model->useMetrics());
    const float wheelBase = m_model->wheelBase();
    out.insert(kWheelBase, std::isfinite(wheelBase) ? QJsonValue(double(wheelBase)) : QJsonValue(QJsonValue::Null));
}

bool WheelPointFilterModelParam::valueFromJson(const QJsonObject& in)
{
    const std::optional<QJsonArray> values = readJsonArray(in, kValues);
    // A missing or non-array "values" returns here, before the model is touched.
    if (!values) {
        qWarning() << "json parse error" << kValues << "for" << in;
        return false;
    }
    const std::optional<bool> metrics = readJsonBool(in, kMetrics);
    if (!metrics) {
        qWarning() << "json parse error" << kMetrics << "for" << in;
        return false;
    }
    // From here on a later failure returns false with the unit flag already set.
    m_model->setUseMetrics(*metrics);

    // A session saved before the wheel base was typed holds null (or, from older writers,
    // nothing): the wheel base is then unset, and the key points must still come back.
    const QJsonValue wheelBase = in.value(kWheelBase);
    if (wheelBase.isDouble()) {
        m_model->setWheelBase(filterJsonNumberToFloat(wheelBase.toDouble()));
    } else if (wheelBase.isNull() || wheelBase.isUndefined()) {
        m_model->setWheelBase(std::numeric_limits<float>::quiet_NaN());
    } else {
        qWarning() << "json parse error" << kWheelBase << "for" << in;
        return false;
    }

    // Loading replaces the key points rather than adding to them.
    m_model->clear();
    for (const QJsonValue& value : *values) {
        if (!value.isObject()) {
            qWarning() << "json parse error" << "not an obect";
            return false;
        }
        const QJsonObject object = value.toObject();
        KeyPoint point;
        // Each key is paired with the field it fills, so the four coordinates share one read and
        // one error path.
        for (const auto& [key, field] : {std::pair{"Fx", &point.frontX}, std::pair{"Fy", &point.frontY},
                                         std::pair{"Rx", &point.rearX}, std::pair{"Ry", &point.rearY}}) {
            const QString name = QLatin1StringView(key);
            const std::optional<double> number = readJsonDouble(object, name);
            if (!number) {
                qWarning() << "json parse error" << name << "for" << object;
                return false;
            }
            *field = *number;
        }
        // Frame and time must read as 64-bit integers; a missing one rejects the whole entry with
        // false.
        const std::optional<int64_t> frame = readJsonInt64(object, QStringLiteral("frame"));
        if (!frame) {
            qWarning() << "json parse error" << QStringLiteral("frame") << "for" << object;
            return false;
        }
        const std::optional<int64_t> time = readJsonInt64(object, QStringLiteral("time"));
        if (!time) {
            qWarning() << "json parse error" << QStringLiteral("time") << "for" << object;
            return false;
        }
        point.frame = *frame;
        point.time = std::chrono::milliseconds(*time);
        m_model->insertKeyPoint(point);
    }
    return true;
}
