#include "filters/wheelpointspeedmodel.h"

WheelPointSpeedModel::WheelPointSpeedModel(QObject* parent)
    : QObject(parent)
{
}

WheelPointSpeedModel::~WheelPointSpeedModel() = default;
