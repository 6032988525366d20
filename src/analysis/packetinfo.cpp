/*
 * Packs each value set on a record as an appended entry (key byte, kind byte, payload) and marks
 * the key in a 128-bit presence bitmap. Signed numbers are zigzag-encoded, and all integers are
 * written as varints. Texts take one byte per character when every character fits, otherwise
 * little-endian UTF-16. Reading checks the bitmap, walks the entries to the key's last one and
 * decodes its payload by kind into a QVariant.
 */
#include "analysis/packetinfo.h"

#include "analysis/framefields.h"

#include <cstring>

namespace {

// Interleaves signs so small magnitudes stay small: 0→0, -1→1, 1→2, -2→3; value >> 63 is all ones
// for negatives.
uint64_t zigzag(int64_t value)
{
    return (uint64_t(value) << 1) ^ uint64_t(value >> 63);
}

int64_t unzigzag(uint64_t value)
{
    // Inverts zigzag: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
    return int64_t(value >> 1) ^ -int64_t(value & 1);
}

// Collects seven bits per byte, low group first, until a byte without the high bit, leaving p just
// past it: 0xAC 0x02 gives 44 + 2·128 = 300.
uint64_t readVarint(const uint8_t*& p)
{
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *p++;
        value |= uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

bool isLatin1(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

} // namespace

PacketInfo::PacketInfo(std::set<Key>* seenKeys)
    : seenKeys(seenKeys)
{
    m_data.reserve(256);
}

void PacketInfo::addKey(Key key)
{
    // insert reports true only for a key the parse has not seen, so just the record that first
    // sets a key lists it.
    if (seenKeys->insert(key).second)
        newKeys.push_back(key);
}

void PacketInfo::begin(Key key, Kind kind)
{
    addKey(key);
    const unsigned k = unsigned(key);
    // Key 70 sets bit 6 of m_present[1].
    m_present[k / 64] |= uint64_t(1) << (k % 64);
    // Entries are only appended, so a repeated key leaves its older entry in place and find()
    // takes the last.
    m_data.push_back(uint8_t(k));
    m_data.push_back(uint8_t(kind));
}

void PacketInfo::putVarint(uint64_t value)
{
    // Seven bits per byte, low group first, with the high bit meaning more follow: 300 becomes
    // 0xAC 0x02.
    while (value >= 0x80) {
        m_data.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    m_data.push_back(uint8_t(value));
}

void PacketInfo::putSigned(int64_t value)
{
    // Without zigzag, -1 as a uint64 would need ten varint bytes; zigzag makes it one.
    putVarint(zigzag(value));
}

void PacketInfo::set(Key key, uchar value)
{
    begin(key, Kind::UChar);
    m_data.push_back(value);
}

void PacketInfo::set(Key key, int value)
{
    begin(key, Kind::Int);
    putSigned(value);
}

void PacketInfo::set(Key key, uint value)
{
    begin(key, Kind::UInt);
    putVarint(value);
}

void PacketInfo::set(Key key, double value)
{
    begin(key, Kind::Double);
    // Eight raw bytes in host order, copied back the same way by value().
    uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    m_data.insert(m_data.end(), bytes, bytes + sizeof value);
}

void PacketInfo::set(Key key, qlonglong value)
{
    begin(key, Kind::LongLong);
    putSigned(value);
}

void PacketInfo::set(Key key, qulonglong value)
{
    begin(key, Kind::ULongLong);
    putVarint(value);
}

void PacketInfo::set(Key key, bool value)
{
    // The bool lives in the kind byte, so there is no payload.
    begin(key, value ? Kind::True : Kind::False);
}

void PacketInfo::set(Key key, const QString& value)
{
    if (isLatin1(value)) {
        begin(key, Kind::Latin1);
        // The length counts UTF-16 units and precedes the characters.
        putVarint(uint64_t(value.size()));
        for (QChar c : value)
            m_data.push_back(uint8_t(c.unicode()));
    } else {
        begin(key, Kind::Utf16);
        putVarint(uint64_t(value.size()));
        for (QChar c : value) {
            m_data.push_back(uint8_t(c.unicode() & 0xff));
            m_data.push_back(uint8_t(c.unicode() >> 8));
        }
    }
}

void PacketInfo::set(Key key, AVAudioServiceType value)
{
    begin(key, Kind::ServiceType);
    putVarint(uint64_t(value));
}

void PacketInfo::set(Key key, std::chrono::milliseconds value)
{
    begin(key, Kind::Milliseconds);
    putSigned(value.count());
}

void PacketInfo::set(Key key, AVRational value, char separator)
{
    set(key, framefields::rationalText(value, separator));
}

void PacketInfo::setColorRange(AVColorRange value)
{
    set(MediaPacketModel::ColorRange, framefields::colorRangeText(value));
}

void PacketInfo::setColorSpace(AVColorSpace value)
{
    set(MediaPacketModel::ColorSpace, framefields::colorSpaceText(value));
}

void PacketInfo::setColorPrimaries(AVColorPrimaries value)
{
    set(MediaPacketModel::ColorPrimaries, framefields::colorPrimariesText(value));
}

void PacketInfo::setColorTransfer(AVColorTransferCharacteristic value)
{
    set(MediaPacketModel::ColorTransfer, framefields::colorTransferText(value));
}

void PacketInfo::setChromaLocation(AVChromaLocation value)
{
    set(MediaPacketModel::ChromaLocation, framefields::chromaLocationText(value));
}

bool PacketInfo::contains(Key key) const
{
    const unsigned k = unsigned(key);
    return k < 128 && (m_present[k / 64] >> (k % 64) & 1);
}

std::vector<PacketInfo::Key> PacketInfo::keys() const
{
    std::vector<Key> result;
    // Scanning key numbers in order gives ascending keys whatever order they were set in.
    for (int k = 0; k < MediaPacketModel::KeyCount; ++k)
        if (contains(Key(k)))
            result.push_back(Key(k));
    return result;
}

void PacketInfo::squeeze()
{
    m_data.shrink_to_fit();
}

ptrdiff_t PacketInfo::find(Key key) const
{
    if (!contains(key))
        return -1;
    ptrdiff_t found = -1;
    const uint8_t* begin = m_data.data();
    const uint8_t* p = begin;
    const uint8_t* end = begin + m_data.size();
    // Every entry is visited because a later entry of the key replaces earlier ones; each kind's
    // payload length decides how far to skip.
    while (p < end) {
        const bool match = *p++ == uint8_t(key);
        const Kind kind = Kind(*p);
        if (match)
            found = p - begin;
        ++p;
        switch (kind) {
        case Kind::Latin1:
            p += readVarint(p);
            break;
        case Kind::Utf16:
            // A Utf16 text of 3 units skips 6 bytes after its length.
            p += 2 * readVarint(p);
            break;
        case Kind::False:
        case Kind::True:
            break;
        case Kind::UChar:
            ++p;
            break;
        case Kind::Double:
            p += sizeof(double);
            break;
        case Kind::Int:
        case Kind::UInt:
        case Kind::LongLong:
        case Kind::ULongLong:
        case Kind::Milliseconds:
        case Kind::ServiceType:
            readVarint(p);
            break;
        }
    }
    return found;
}

QVariant PacketInfo::value(Key key) const
{
    const ptrdiff_t at = find(key);
    if (at < 0)
        return {};
    const uint8_t* p = m_data.data() + at;
    const Kind kind = Kind(*p++);
    switch (kind) {
    case Kind::Latin1: {
        const auto n = qsizetype(readVarint(p));
        return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
    }
    case Kind::Utf16: {
        const auto n = qsizetype(readVarint(p));
        QString text(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            text[i] = QChar(char16_t(p[2 * i] | p[2 * i + 1] << 8));
        return text;
    }
    case Kind::False:
        return QVariant(false);
    case Kind::True:
        return QVariant(true);
    case Kind::UChar:
        return QVariant::fromValue<uchar>(*p);
    case Kind::Int:
        return QVariant::fromValue<int>(int(unzigzag(readVarint(p))));
    case Kind::UInt:
        return QVariant::fromValue<uint>(uint(readVarint(p)));
    case Kind::LongLong:
        return QVariant::fromValue<qlonglong>(unzigzag(readVarint(p)));
    case Kind::ULongLong:
        return QVariant::fromValue<qulonglong>(readVarint(p));
    case Kind::Double: {
        double value = 0;
        std::memcpy(&value, p, sizeof value);
        return QVariant::fromValue<double>(value);
    }
    case Kind::Milliseconds:
        return QVariant::fromValue(std::chrono::milliseconds(unzigzag(readVarint(p))));
    case Kind::ServiceType:
        return QVariant::fromValue(AVAudioServiceType(readVarint(p)));
    }
    // Reached only when the kind byte matches no enumerator.
    return {};
}
