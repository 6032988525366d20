#pragma once

#include <QObject>

// Stand-in for the key-point table of the wheel-point filter; the context only holds it.
class WheelPointSpeedModel : public QObject
{
    Q_OBJECT
public:
    explicit WheelPointSpeedModel(QObject* parent = nullptr);
    ~WheelPointSpeedModel() override;
};
