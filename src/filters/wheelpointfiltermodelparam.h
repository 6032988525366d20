#pragma once

#include "filters/filterparameter.h"

#include <memory>

class WheelPointSpeedModel;

// Carries the key-point table of the wheel-point filter: the key points, the unit flag and the
// wheel base travel in session files as this parameter's JSON. The model is created with the
// parameter and never replaced; resetting clears the key points only.
//
// Threads: GUI thread only, like the model it holds (the display thread never reads it).
class WheelPointFilterModelParam : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<WheelPointSpeedModel> value READ value NOTIFY valueChanged)

public:
    explicit WheelPointFilterModelParam(QStringView name);
    ~WheelPointFilterModelParam() override;

    std::shared_ptr<WheelPointSpeedModel> value() const { return m_model; }

    void reset() override;
    // "values" (one object per key point, in frame order), "metrics" and "wheelbase"; an
    // unset wheel base is written as null, since JSON has no NaN.
    void valueToJson(QJsonObject& out) const override;
    // Stops at the first malformed entry with false; what was read before it stays. A null or
    // missing "wheelbase" reads as unset.
    bool valueFromJson(const QJsonObject& in) override;

signals:
    // Declared for the property; the pointer never changes.
    void valueChanged(std::shared_ptr<WheelPointSpeedModel> value);

private:
    const std::shared_ptr<WheelPointSpeedModel> m_model;
};
