/*
 * Passes the name and range on to the float-range base and adds an edit flag that signals only
 * when it changes.
 */
#include "filters/rotatefilterangleparameter.h"

RotateFilterAngleParameter::RotateFilterAngleParameter(QStringView name, float defaultValue, float min, float max,
                                                       float step)
    : FilterParameterFloatRange(name, defaultValue, min, max, step)
{
}

void RotateFilterAngleParameter::setEdit(bool edit)
{
    if (edit == m_edit)
        return;
    m_edit = edit;
    emit editChanged(edit);
}
