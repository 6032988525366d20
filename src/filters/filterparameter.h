#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// A named, typed value of a filter, with a default, an enabled flag and a lock of its own.
//
// Threads: editors and session restore write on the GUI thread, export tasks write the clones
// they fill; the display thread and export tasks read. Every getter and setter holds m_mutex
// for one read or one compare-and-store only, and change signals are emitted after it is
// released, so a slot connected directly may read the parameter again. Code never holds two
// parameter locks at once.
class FilterParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit FilterParameter(QStringView name);
    ~FilterParameter() override;

    QString name() const { return m_name; }
    bool enabled() const;
    void setEnabled(bool enabled);

    // Back to the default value; emits only when the value changes.
    virtual void reset() = 0;
    // Adds "value" to the parameter's JSON object.
    virtual void valueToJson(QJsonObject& out) const = 0;
    // Reads "value"; false (value unchanged) when it is missing or of the wrong type.
    virtual bool valueFromJson(const QJsonObject& in) = 0;

    // {"name", "enabled", "value"}.
    QJsonObject toJson() const;
    bool fromJson(const QJsonObject& parameter);

    // Typed readers: empty for a missing key or a value of another JSON type.
    static std::optional<bool> readJsonBool(const QJsonObject& object, const QString& key);
    static std::optional<double> readJsonDouble(const QJsonObject& object, const QString& key);
    // A whole number within the 32-bit signed range, else 0 (still present).
    static std::optional<int> readJsonInt(const QJsonObject& object, const QString& key);
    // The same 32-bit range test, widened to 64 bits.
    static std::optional<int64_t> readJsonInt64(const QJsonObject& object, const QString& key);
    static std::optional<QString> readJsonString(const QJsonObject& object, const QString& key);
    static std::optional<QJsonArray> readJsonArray(const QJsonObject& object, const QString& key);
    static std::optional<QJsonObject> readJsonObject(const QJsonObject& object, const QString& key);

signals:
    void nameChanged(const QString& name); // declared for the property; the name never changes
    void enabledChanged(bool enabled);
    void updated();

protected:
    // Compare-and-store under the lock; true when the value changed (the caller then emits,
    // after this has returned and the lock is released).
    template <typename T, typename Differs>
    bool storeIfChanged(T& field, const T& value, Differs differs)
    {
        QMutexLocker lock(&m_mutex);
        if (!differs(field, value))
            return false;
        field = value;
        return true;
    }
    template <typename T>
    T load(const T& field) const
    {
        QMutexLocker lock(&m_mutex);
        return field;
    }

    mutable QMutex m_mutex; // guards m_enabled and the value fields of the subclasses

private:
    const QString m_name;
    bool m_enabled = true;
};

// 32-bit integer from a JSON double: whole numbers within range, anything else 0.
int filterJsonNumberToInt(double value);
