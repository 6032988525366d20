#pragma once

#include <QByteArray>

// The text form of a hex dump: a header, then one line per 16 bytes with the offset, the bytes
// in upper-case hex and the bytes as characters ("." outside 0x20..0x7E), every line ending in
// LF. Addresses have 8 digits, more for a file whose last offset needs them, the same on every
// line, so offsets beyond 4 GiB never wrap.
namespace HexDumpFormat {

int addressWidth(qint64 fileSize);
QByteArray header(int addressWidth);
// The line of `count` (0..16) bytes at `offset`, written into `line`, which must hold
// lineLength(addressWidth) bytes.
void formatLine(char* line, quint64 offset, const uchar* bytes, int count, int addressWidth);
int lineLength(int addressWidth);
// The same for a full line of 16 bytes over a line that already holds a line's separators (any
// earlier line of the same width): only the address, the digits and the characters are written.
void fillFullLine(char* line, quint64 offset, const uchar* bytes, int addressWidth);

} // namespace HexDumpFormat
