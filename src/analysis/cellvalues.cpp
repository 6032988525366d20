/*
 * Reads the per-frame table's QVariant values as integers or durations. Chars and enumerations are
 * copied out of the variant's raw bytes at the size of their type and widened with the signedness
 * that the type's flags report. Durations are recognised only by an exact metatype match with
 * std::chrono::milliseconds.
 */
#include "analysis/cellvalues.h"

#include <QMetaType>

#include <chrono>
#include <cstdint>
#include <cstring>

std::optional<qint64> cellvalues::smallIntegerValue(const QVariant& value)
{
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::UChar:
        return qint64(value.value<uchar>());
    case QMetaType::Char:
        return qint64(value.value<char>());
    case QMetaType::SChar:
        return qint64(value.value<signed char>());
    default:
        break;
    }
    if (!type.flags().testFlag(QMetaType::IsEnumeration))
        return std::nullopt;
    const bool isUnsigned = type.flags().testFlag(QMetaType::IsUnsignedEnumeration);
    const void* data = value.constData();
    switch (type.sizeOf()) {
    case 1: {
        uint8_t v;
        std::memcpy(&v, data, 1);
        // For example, a 1-byte enumeration holding 0xFF gives -1 when signed and 255 when
        // unsigned.
        return isUnsigned ? qint64(v) : qint64(int8_t(v));
    }
    case 2: {
        uint16_t v;
        std::memcpy(&v, data, 2);
        return isUnsigned ? qint64(v) : qint64(int16_t(v));
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, data, 4);
        return isUnsigned ? qint64(v) : qint64(int32_t(v));
    }
    case 8: {
        int64_t v;
        std::memcpy(&v, data, 8);
        return qint64(v);
    }
    default:
        return std::nullopt;
    }
}

bool cellvalues::isDuration(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<std::chrono::milliseconds>();
}

qint64 cellvalues::durationMilliseconds(const QVariant& value)
{
    // Callers check isDuration first, so the value already holds this type and is read without a
    // conversion.
    return qint64(value.value<std::chrono::milliseconds>().count());
}
