#pragma once

#include <QString>

#include <expected>

// Operations whose failure the user must see return a value or the error text.
template <typename T>
using Expected = std::expected<T, QString>;

inline std::unexpected<QString> failure(const QString& message)
{
    return std::unexpected<QString>(message);
}
