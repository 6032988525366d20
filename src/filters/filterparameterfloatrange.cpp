/*
 * Holds a float under the base class lock next to editor hints fixed at construction; a stored
 * change emits valueChanged and, through the direct connection, updated.
 */
#include "filters/filterparameterfloatrange.h"

#include <cmath>
#include <limits>

FilterParameterFloatRange::FilterParameterFloatRange(QStringView name, float defaultValue, float min, float max,
                                                     float step)
    : FilterParameter(name)
    , min(min)
    , max(max)
    , step(step)
    , m_default(defaultValue)
    , m_value(defaultValue)
{
    connect(this, &FilterParameterFloatRange::valueChanged, this, &FilterParameter::updated, Qt::DirectConnection);
}

float FilterParameterFloatRange::value() const
{
    return load(m_value);
}

void FilterParameterFloatRange::setValue(float value)
{
    // With NaN on either side a != b is already true, so any set involving NaN stores and emits.
    const auto differs = [](float a, float b) { return a != b || std::isnan(a) || std::isnan(b); };
    if (storeIfChanged(m_value, value, differs))
        emit valueChanged(value);
}

void FilterParameterFloatRange::reset()
{
    setValue(m_default);
}

void FilterParameterFloatRange::valueToJson(QJsonObject& out) const
{
    out.insert(QStringLiteral("value"), double(value()));
}

float filterJsonNumberToFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // E.g. 1e39 lies above the float maximum, about 3.4e38, and becomes +infinity; in-range values
    // go through the plain cast.
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

bool FilterParameterFloatRange::valueFromJson(const QJsonObject& in)
{
    const std::optional<double> v = readJsonDouble(in, QStringLiteral("value"));
    if (!v)
        return false;
    setValue(filterJsonNumberToFloat(*v));
    return true;
}
