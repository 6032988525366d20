/*
 * Stores an integer under the base class lock; a real change emits valueChanged and, via the
 * constructor's direct connection, updated. min and max are only kept as fields, so any int is
 * stored.
 */
#include "filters/filterparameterintrange.h"

FilterParameterIntRange::FilterParameterIntRange(QStringView name, int defaultValue, int min, int max)
    : FilterParameter(name)
    , min(min)
    , max(max)
    , m_default(defaultValue)
    , m_value(defaultValue)
{
    connect(this, &FilterParameterIntRange::valueChanged, this, &FilterParameter::updated, Qt::DirectConnection);
}

int FilterParameterIntRange::value() const
{
    return load(m_value);
}

void FilterParameterIntRange::setValue(int value)
{
    if (storeIfChanged(m_value, value, [](int a, int b) { return a != b; }))
        emit valueChanged(value);
}

void FilterParameterIntRange::reset()
{
    setValue(m_default);
}

void FilterParameterIntRange::valueToJson(QJsonObject& out) const
{
    out.insert(QStringLiteral("value"), value());
}

bool FilterParameterIntRange::valueFromJson(const QJsonObject& in)
{
    // A fractional or out-of-range JSON number arrives as 0 and is stored.
    const std::optional<int> v = readJsonInt(in, QStringLiteral("value"));
    if (!v)
        return false;
    setValue(*v);
    return true;
}
