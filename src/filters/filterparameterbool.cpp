/*
 * Stores a boolean under the base class lock and relays each real change as valueChanged and,
 * through the direct connection made in the constructor, as updated.
 */
#include "filters/filterparameterbool.h"

FilterParameterBool::FilterParameterBool(QStringView name, bool defaultValue)
    : FilterParameter(name)
    , m_default(defaultValue)
    , m_value(defaultValue)
{
    connect(this, &FilterParameterBool::valueChanged, this, &FilterParameter::updated, Qt::DirectConnection);
}

bool FilterParameterBool::value() const
{
    return load(m_value);
}

void FilterParameterBool::setValue(bool value)
{
    if (storeIfChanged(m_value, value, [](bool a, bool b) { return a != b; }))
        emit valueChanged(value);
}

void FilterParameterBool::reset()
{
    setValue(m_default);
}

void FilterParameterBool::valueToJson(QJsonObject& out) const
{
    out.insert(QStringLiteral("value"), value());
}

bool FilterParameterBool::valueFromJson(const QJsonObject& in)
{
    // A missing or non-boolean entry returns false before setValue is reached, so the current
    // value stays.
    const std::optional<bool> v = readJsonBool(in, QStringLiteral("value"));
    if (!v)
        return false;
    setValue(*v);
    return true;
}
