#pragma once

#include "analysis/mediapacketmodel.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

extern "C" {
#include <libavcodec/defs.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

Q_DECLARE_METATYPE(AVAudioServiceType)

// One analysed frame (or packet): a value per key that the prober set, each of a fixed kind
// that tells the views how to show it (QString, bool, uchar, int, uint, qlonglong,
// qulonglong, double, std::chrono::milliseconds or AVAudioServiceType).
//
// A long file has hundreds of thousands of these, so the values are kept packed in one small
// byte buffer (numbers as variable-length integers, texts as Latin-1 when they can be) and
// turned back into a QVariant of their kind when read.
//
// Threading: filled by the prober's thread, which owns seenKeys; not changed after it has
// been reported, so any thread may then read it without a lock.
class PacketInfo
{
public:
    using Key = MediaPacketModel::Key;

    explicit PacketInfo(std::set<Key>* seenKeys);

    // Every key set so far in the parse (the prober's); not used after the parse.
    std::set<Key>* seenKeys;
    // The keys this record set first in its parse, in the order they were set.
    std::vector<Key> newKeys;

    // Records the key in seenKeys, and in newKeys when the parse had not seen it.
    void addKey(Key key);

    // Each stores the value under the key (a later value of the same key replaces it).
    void set(Key key, uchar value);
    void set(Key key, int value);
    void set(Key key, uint value);
    void set(Key key, double value);
    void set(Key key, qlonglong value);
    void set(Key key, qulonglong value);
    void set(Key key, bool value);
    void set(Key key, const QString& value);
    void set(Key key, AVAudioServiceType value);
    void set(Key key, std::chrono::milliseconds value);
    // "<num><separator><den>" as text.
    void set(Key key, AVRational value, char separator);
    // A string literal would otherwise be taken as a bool.
    void set(Key key, const char* value) = delete;

    void setColorRange(AVColorRange value);
    void setColorSpace(AVColorSpace value);
    void setColorPrimaries(AVColorPrimaries value);
    void setColorTransfer(AVColorTransferCharacteristic value);
    void setChromaLocation(AVChromaLocation value);

    bool contains(Key key) const;
    // The value of the key in its kind; invalid when the record has none.
    QVariant value(Key key) const;
    // The keys this record holds a value for, in key order.
    std::vector<Key> keys() const;

    // Gives back the spare room of the buffer; called once the record is complete.
    void squeeze();
    // Bytes of the packed values (for memory checks).
    size_t packedSize() const { return m_data.size(); }

private:
    enum class Kind : uint8_t {
        Latin1,
        Utf16,
        False,
        True,
        UChar,
        Int,
        UInt,
        LongLong,
        ULongLong,
        Double,
        Milliseconds,
        ServiceType,
    };

    void begin(Key key, Kind kind);
    void putVarint(uint64_t value);
    void putSigned(int64_t value);
    // Offset of the last entry of the key (its kind byte), or -1.
    ptrdiff_t find(Key key) const;

    std::vector<uint8_t> m_data; // entries: key, kind, payload
    uint64_t m_present[2] = {0, 0};
};
