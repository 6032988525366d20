/*
 * Formats hex dump lines into caller-owned memory using tables built at compile time, so each byte
 * costs one two-byte copy and one character lookup. formatLine writes a whole line; fillFullLine
 * rewrites only the fields of a full line over memory that already holds the separators. A line's
 * length depends only on the address width.
 */
#include "hex/hexdumpformat.h"

#include <algorithm>
#include <cstring>

namespace HexDumpFormat {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

// Both digits of every byte value, so a cell is one two-byte copy.
struct PairTable
{
    char pairs[256][2];
    constexpr PairTable()
        : pairs()
    {
        for (int b = 0; b < 256; ++b) {
            pairs[b][0] = kDigits[b >> 4];
            pairs[b][1] = kDigits[b & 15];
        }
    }
};
constexpr PairTable kPairs;

struct TextTable
{
    char chars[256];
    constexpr TextTable()
        : chars()
    {
        for (int b = 0; b < 256; ++b)
            chars[b] = b >= 0x20 && b <= 0x7e ? char(b) : '.';
    }
};
constexpr TextTable kText;

void writeAddress(char* p, quint64 offset, int width)
{
    // Fills from the right, so short values get leading zeros and digits beyond the width are
    // dropped. Example: offset 0x1A0 at width 8 gives 000001A0.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = kDigits[offset & 15];
        offset >>= 4;
    }
}
}

int addressWidth(qint64 fileSize)
{
    // The width covers the last offset, not the size: a file of 0x100000000 bytes ends at
    // 0xFFFFFFFF, 8 digits; one byte more needs 9.
    quint64 last = fileSize > 0 ? quint64(fileSize - 1) : 0;
    int digits = 1;
    while (last >>= 4)
        ++digits;
    return std::max(8, digits);
}

// Example: width 8 gives 8 + 3 + 48 + 2 + 16 + 1 = 78 bytes.
int lineLength(int addressWidth) { return addressWidth + 3 + 48 + 2 + 16 + 1; }

QByteArray header(int addressWidth)
{
    QByteArray h = QByteArray("address").leftJustified(addressWidth, ' ');
    h += " | ";
    for (int j = 0; j < 16; ++j) {
        h += kDigits[j >> 4];
        h += kDigits[j & 15];
        h += ' ';
    }
    h += "| 0123456789ABCDEF\n";
    return h;
}

void formatLine(char* line, quint64 offset, const uchar* bytes, int count, int addressWidth)
{
    char* p = line;
    writeAddress(p, offset, addressWidth);
    p += addressWidth;
    std::memcpy(p, " | ", 3);
    p += 3;
    char* text = p + 48 + 2;
    for (int j = 0; j < 16; ++j) {
        if (j < count) {
            std::memcpy(p, kPairs.pairs[bytes[j]], 2);
            text[j] = kText.chars[bytes[j]];
        } else {
            p[0] = p[1] = ' ';
            text[j] = ' ';
        }
        p[2] = ' ';
        p += 3;
    }
    std::memcpy(p, "| ", 2);
    text[16] = '\n';
}

void fillFullLine(char* line, quint64 offset, const uchar* bytes, int addressWidth)
{
    writeAddress(line, offset, addressWidth);
    char* cells = line + addressWidth + 3;
    char* text = cells + 48 + 2;
    for (int j = 0; j < 16; ++j) {
        std::memcpy(cells + 3 * j, kPairs.pairs[bytes[j]], 2);
        text[j] = kText.chars[bytes[j]];
    }
}

} // namespace HexDumpFormat
