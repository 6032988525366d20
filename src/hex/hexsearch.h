#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class HexWidget;

enum class HexSearchMode { Text = 0, HexPattern = 1, Integer = 2, FloatingPoint = 3 };
enum class HexSearchDirection { WrapAround = 0, TowardEnd = 1, TowardStart = 2 };

namespace HexSearchOption {
enum : unsigned {
    MatchCase = 0x2,
    Width8 = 0x4,
    Width16 = 0x8,
    Width32 = 0x10,
    Width64 = 0x20,
    SinglePrecision = 0x40,
    DoublePrecision = 0x80,
    LittleEndian = 0x800,
};
}

// A search result: the offset (-1 for none) and the number of bytes matched or written.
struct HexMatch
{
    qint64 offset = -1;
    qint64 length = 0;
    friend bool operator==(const HexMatch&, const HexMatch&) = default;
};

// Search and replacement in a view's document. Offsets are 64-bit and the document is read in
// bounded chunks, so memory stays flat for any file size. GUI thread only.
namespace HexTools {

// Validates a hex pattern ("4F 5a ?? 00": hex pairs and "??" wildcards, spaces ignored),
// replaces it by its normalised form and gives its length in bytes. Valid patterns are cached.
bool normalizePattern(QString& pattern, qint64& length);
bool normalizePattern(QString pattern);
// Whether `data` starts with bytes that fit the normalised `pattern`.
bool matchesPattern(const QByteArray& data, const QString& pattern);
// The bytes a search value stands for; empty when it stands for none.
QByteArray valueToBytes(const QVariant& value, HexSearchMode mode, unsigned options);
HexMatch search(HexWidget* view, const QVariant& value, qint64 offset, HexSearchMode mode, unsigned options,
                HexSearchDirection direction);
// Replaces the match as two undoable steps (removal, insertion). A read-only view, a replacement
// that stands for no bytes, or a document that cannot change gives {-1, 0} and changes nothing.
HexMatch searchAndReplace(HexWidget* view, const QVariant& value, const QVariant& replacement, qint64 offset,
                          HexSearchMode mode, unsigned options, HexSearchDirection direction);

} // namespace HexTools
