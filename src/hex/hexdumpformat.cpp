#include "hex/hexdumpformat.h"

#include <algorithm>
#include <cstring>

namespace HexDumpFormat {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

int addressWidth(qint64 fileSize)
{
    quint64 last = fileSize > 0 ? quint64(fileSize - 1) : 0;
    int digits = 1;
    while (last >>= 4)
        ++digits;
    return std::max(8, digits);
}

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
    for (int i = addressWidth - 1; i >= 0; --i) {
        p[i] = kDigits[offset & 15];
        offset >>= 4;
    }
    p += addressWidth;
    std::memcpy(p, " | ", 3);
    p += 3;
    char* text = p + 48 + 2;
    for (int j = 0; j < 16; ++j) {
        if (j < count) {
            p[0] = kDigits[bytes[j] >> 4];
            p[1] = kDigits[bytes[j] & 15];
            text[j] = bytes[j] >= 0x20 && bytes[j] <= 0x7e ? char(bytes[j]) : '.';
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

} // namespace HexDumpFormat
