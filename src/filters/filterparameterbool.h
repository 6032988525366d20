/*
 * Declares the boolean parameter, whose value is read and written under the base class lock while
 * the default stays fixed after construction.
 */
#pragma once

#include "filters/filterparameter.h"

// A boolean parameter; JSON "value" is true or false.
class FilterParameterBool : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)

public:
    FilterParameterBool(QStringView name, bool defaultValue);

    bool value() const;
    void setValue(bool value);
    // Needs no lock, since m_default is const.
    bool defaultValue() const { return m_default; }

    void reset() override;
    void valueToJson(QJsonObject& out) const override;
    bool valueFromJson(const QJsonObject& in) override;

signals:
    void valueChanged(bool value);

private:
    const bool m_default;
    bool m_value; // guarded by m_mutex
};
