#pragma once

#include "filters/filterparameter.h"

// A float with a range and step that size the editors' controls; values are not clamped.
// Storing NaN counts as a change every time.
class FilterParameterFloatRange : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)

public:
    FilterParameterFloatRange(QStringView name, float defaultValue, float min, float max, float step);

    float value() const;
    void setValue(float value);
    float defaultValue() const { return m_default; }

    void reset() override;
    // The float widened to double, so it reads back exactly.
    void valueToJson(QJsonObject& out) const override;
    bool valueFromJson(const QJsonObject& in) override;

    // Advice for the editors. logScale nonzero: sliders work on log10 of the value.
    // GUI thread only.
    float min;
    float max;
    float step;
    int logScale = 0;

signals:
    void valueChanged(float value);

private:
    const float m_default;
    float m_value; // guarded by m_mutex
};

// A JSON number narrowed to float; out-of-range magnitudes become infinities.
float filterJsonNumberToFloat(double value);
