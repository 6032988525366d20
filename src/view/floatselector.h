#pragma once

#include "widgets/hkcombobox.h"

class ParamLoopCtx;
class QStandardItemModel;

// A combo box whose items stand for float values (Qt::UserRole) and which always shows the
// value it was last given: the first item within 0.1 of it, or else one extra custom item
// (flagged in Qt::UserRole + 1, always the last row) that shows the value itself. Choosing an
// item sets the value; a custom item goes away once a preset is current again.
//
// GUI thread only.
class FloatSelector : public HKComboBox
{
    Q_OBJECT
    Q_PROPERTY(float actualValue READ actualValue WRITE setActualValue NOTIFY actualValueChanged)
public:
    explicit FloatSelector(QWidget* parent = nullptr);

    float actualValue() const { return m_actualValue; }
    void setActualValue(float value);

    static constexpr int CustomRole = Qt::UserRole + 1;

signals:
    void actualValueChanged(float value);

private:
    void onIndexChanged();
    void onValueChanged(float value);

    QStandardItemModel* m_model;
    // Shared by the two handlers, so neither runs inside the other.
    ParamLoopCtx* m_loop;
    float m_actualValue = 0.0f;
};
