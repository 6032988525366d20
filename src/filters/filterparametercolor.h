#pragma once

#include "filters/filterparameter.h"

#include <QColor>

// A colour parameter; JSON "value" is "#aarrggbb" in lower case, and reads any form QColor
// accepts.
class FilterParameterColor : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(QColor value READ value WRITE setValue NOTIFY valueChanged)

public:
    FilterParameterColor(QStringView name, const QColor& defaultValue);

    QColor value() const;
    void setValue(const QColor& value);
    QColor defaultValue() const { return m_default; }

    void reset() override;
    void valueToJson(QJsonObject& out) const override;
    bool valueFromJson(const QJsonObject& in) override;

signals:
    void valueChanged(const QColor& value);

private:
    const QColor m_default;
    QColor m_value; // guarded by m_mutex
};
