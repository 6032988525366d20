#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Streams a file through a digest in blocks, so memory stays flat for any size. The answer is
// empty when the file cannot be opened or read to its end, or when `stop` asks to stop.
// `algorithm`: 0 MD5, 1 SHA-1, anything else SHA-256.
std::optional<QByteArray> fileDigest(const QString& path, int algorithm, const std::function<bool()>& stop = {});
