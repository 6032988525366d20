#pragma once

#include "hex/hexoptions.h"

#include <QByteArray>

// Conversions shared by the hex widget family. A line length of 0 has no positions: the
// conversions then answer {-1, -1} and -1 instead of dividing by it.
namespace HexTools {

bool isHexDigit(char c);
// Two lower-case digits per byte, high digit first; a non-zero separator goes between bytes.
QByteArray toHexDigits(const QByteArray& data, char separator = 0);
HexPosition positionOf(const HexOptions* options, qint64 offset);
qint64 offsetOf(const HexOptions* options, HexPosition position);

} // namespace HexTools
