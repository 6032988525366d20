#pragma once

#include "filters/filterparameter.h"

#include <QList>

// An integer chosen from labelled options. The value is not checked against the options.
class FilterParameterEnum : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)

public:
    struct Option {
        int value;
        QString label;
    };

    FilterParameterEnum(QStringView name, int defaultValue, QList<Option> options);

    int value() const;
    void setValue(int value);
    int defaultValue() const { return m_default; }
    const QList<Option>& options() const { return m_options; }

    void reset() override;
    void valueToJson(QJsonObject& out) const override;
    bool valueFromJson(const QJsonObject& in) override;

signals:
    void valueChanged(int value);

private:
    const int m_default;
    int m_value; // guarded by m_mutex
    const QList<Option> m_options;
};
