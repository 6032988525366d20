#pragma once

#include "filters/filterparameter.h"

// An integer with a range that sizes the editors' controls; values are not clamped.
class FilterParameterIntRange : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)

public:
    FilterParameterIntRange(QStringView name, int defaultValue, int min, int max);

    int value() const;
    void setValue(int value);
    int defaultValue() const { return m_default; }

    void reset() override;
    void valueToJson(QJsonObject& out) const override;
    bool valueFromJson(const QJsonObject& in) override;

    // Advice for the editors; the owning filter may narrow them. GUI thread only.
    int min;
    int max;

signals:
    void valueChanged(int value);

private:
    const int m_default;
    int m_value; // guarded by m_mutex
};
