/*
 * Holds the name and enabled flag every filter parameter shares, and its JSON form: toJson writes
 * name, enabled and the subclass's value fields into one object, and fromJson checks the first two
 * before passing the object to valueFromJson. The readJson helpers return nullopt when a key is
 * missing or holds another JSON type, and never convert between types.
 */
#include "filters/filterparameter.h"

#include "filters/logging.h"

#include <QDebug>

#include <cmath>
#include <limits>

FilterParameter::FilterParameter(QStringView name)
    : m_name(name.toString())
{
}

FilterParameter::~FilterParameter() = default;

bool FilterParameter::enabled() const
{
    return load(m_enabled);
}

void FilterParameter::setEnabled(bool enabled)
{
    // Emits only when the stored flag actually changes, so setting the same value twice signals
    // once.
    if (storeIfChanged(m_enabled, enabled, [](bool a, bool b) { return a != b; }))
        emit enabledChanged(enabled);
}

QJsonObject FilterParameter::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("name"), m_name);
    out.insert(QStringLiteral("enabled"), enabled());
    valueToJson(out);
    return out;
}

bool FilterParameter::fromJson(const QJsonObject& parameter)
{
    const std::optional<QString> name = readJsonString(parameter, QStringLiteral("name"));
    if (!name) {
        qCWarning(lcFilters) << "json parser, missing name field in" << parameter;
        return false;
    }
    // The name must match exactly, so JSON written for another parameter is refused.
    if (*name != m_name) {
        qCWarning(lcFilters) << "json parser, expected name" << m_name << "got" << *name << "in" << parameter;
        return false;
    }
    const std::optional<bool> enabled = readJsonBool(parameter, QStringLiteral("enabled"));
    if (!enabled) {
        qCWarning(lcFilters) << "json parser, missing enabled field in" << parameter;
        return false;
    }
    // The flag is applied before the value is read, so it stays set even when valueFromJson fails.
    setEnabled(*enabled);
    return valueFromJson(parameter);
}

// Only whole numbers within int range pass; anything else gives 0: 3.0 gives 3, while 2.5, NaN and
// 3e9 give 0.
int filterJsonNumberToInt(double value)
{
    if (!std::isfinite(value) || value != std::trunc(value))
        return 0;
    if (value < double(std::numeric_limits<int>::min()) || value > double(std::numeric_limits<int>::max()))
        return 0;
    return int(value);
}

std::optional<bool> FilterParameter::readJsonBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<double> FilterParameter::readJsonDouble(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

// A number that is not a whole int reads as 0 rather than nullopt, so a caller cannot tell it from
// a stored 0.
std::optional<int> FilterParameter::readJsonInt(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return filterJsonNumberToInt(v.toDouble());
}

std::optional<int64_t> FilterParameter::readJsonInt64(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return int64_t(filterJsonNumberToInt(v.toDouble()));
}

std::optional<QString> FilterParameter::readJsonString(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QJsonArray> FilterParameter::readJsonArray(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isArray())
        return std::nullopt;
    return v.toArray();
}

std::optional<QJsonObject> FilterParameter::readJsonObject(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}
