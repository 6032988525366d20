/*
 * Stores the chosen integer under the base class lock, announcing a real change as valueChanged
 * and, by the constructor's direct connection, as updated; the options list is not consulted here.
 */
#include "filters/filterparameterenum.h"

FilterParameterEnum::FilterParameterEnum(QStringView name, int defaultValue, QList<Option> options)
    : FilterParameter(name)
    , m_default(defaultValue)
    , m_value(defaultValue)
    , m_options(std::move(options))
{
    connect(this, &FilterParameterEnum::valueChanged, this, &FilterParameter::updated, Qt::DirectConnection);
}

int FilterParameterEnum::value() const
{
    return load(m_value);
}

void FilterParameterEnum::setValue(int value)
{
    if (storeIfChanged(m_value, value, [](int a, int b) { return a != b; }))
        emit valueChanged(value);
}

void FilterParameterEnum::reset()
{
    setValue(m_default);
}

void FilterParameterEnum::valueToJson(QJsonObject& out) const
{
    out.insert(QStringLiteral("value"), value());
}

bool FilterParameterEnum::valueFromJson(const QJsonObject& in)
{
    // readJsonInt turns a fractional or out-of-range number into 0, which is stored rather than
    // refused.
    const std::optional<int> v = readJsonInt(in, QStringLiteral("value"));
    if (!v)
        return false;
    setValue(*v);
    return true;
}
