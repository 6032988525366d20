/*
 * Keeps a QColor under the base class lock and signals valueChanged, plus updated through the
 * constructor's direct connection, only when QColor's inequality reports a change.
 */
#include "filters/filterparametercolor.h"

FilterParameterColor::FilterParameterColor(QStringView name, const QColor& defaultValue)
    : FilterParameter(name)
    , m_default(defaultValue)
    , m_value(defaultValue)
{
    connect(this, &FilterParameterColor::valueChanged, this, &FilterParameter::updated, Qt::DirectConnection);
}

QColor FilterParameterColor::value() const
{
    return load(m_value);
}

void FilterParameterColor::setValue(const QColor& value)
{
    if (storeIfChanged(m_value, value, [](const QColor& a, const QColor& b) { return a != b; }))
        emit valueChanged(value);
}

void FilterParameterColor::reset()
{
    setValue(m_default);
}

void FilterParameterColor::valueToJson(QJsonObject& out) const
{
    // HexArgb keeps the alpha channel, so the colour reads back with its transparency.
    out.insert(QStringLiteral("value"), value().name(QColor::HexArgb));
}

bool FilterParameterColor::valueFromJson(const QJsonObject& in)
{
    const std::optional<QString> text = readJsonString(in, QStringLiteral("value"));
    if (!text)
        return false;
    const QColor color = QColor::fromString(*text);
    // Unparsable text is refused like a non-string, leaving the colour as it was.
    if (!color.isValid())
        return false;
    setValue(color);
    return true;
}
