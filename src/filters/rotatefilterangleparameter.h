#pragma once

#include "filters/filterparameterfloatrange.h"

// The rotate filter's angle in degrees, with the flag its editor sets while the on-picture
// rotation tool is active. The filter never reads the flag.
class RotateFilterAngleParameter : public FilterParameterFloatRange
{
    Q_OBJECT
    Q_PROPERTY(bool edit READ edit WRITE setEdit NOTIFY editChanged)

public:
    RotateFilterAngleParameter(QStringView name, float defaultValue, float min, float max, float step);

    bool edit() const { return m_edit; }
    void setEdit(bool edit);

signals:
    void editChanged(bool edit);

private:
    bool m_edit = false; // GUI thread only
};
