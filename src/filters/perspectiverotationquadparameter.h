#pragma once

#include "filters/filterparameter.h"

#include <QPolygonF>

// The visual guide of the rotation-and-perspective filter as the editor sees it: a polygon in
// output-picture pixels, and whether the editor is drawing it. Not saved: its JSON holds only
// the name and the enabled flag.
//
// Threads: the polygon is guarded by the parameter's mutex, since the filter may move it from
// the processing thread when the picture size changes; signals are emitted after unlocking.
// The edit flag belongs to the GUI thread.
class PerspectiveRotationQuadParameter : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(QPolygonF value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool edit READ edit WRITE setEdit NOTIFY editChanged)

public:
    explicit PerspectiveRotationQuadParameter(QStringView name);

    QPolygonF value() const;
    // Stores and emits unless every point equals the stored one (fuzzy comparison).
    void setValue(const QPolygonF& value);
    // The same store without the signal; true when the value changed. For the filter, which
    // emits once its own lock is released.
    bool storeValue(const QPolygonF& value);

    bool edit() const { return m_edit; }
    void setEdit(bool edit);

    // Empties the polygon; the edit flag stays.
    void reset() override;
    void valueToJson(QJsonObject& out) const override;
    bool valueFromJson(const QJsonObject& in) override;

signals:
    void valueChanged(const QPolygonF& value);
    void editChanged(bool edit);
    // The editor asks the filter to fit its parameters to the guide.
    void solve();

private:
    QPolygonF m_value; // guarded by m_mutex
    bool m_edit = false; // GUI thread only
};
