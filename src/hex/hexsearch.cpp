/*
 * Finds byte sequences in a view's document and replaces them. A search value becomes a Needle
 * (bytes, an optional wildcard mask and a case-folding flag), either by compiling a normalised hex
 * pattern or through valueToBytes. scanOffsets turns the direction into one or two ranges of
 * candidate offsets. scanRange reads each range in chunks of at most kChunk candidates, and
 * scanChunk jumps between occurrences of an anchor byte before testing a full match. Validated
 * patterns stay in a static cache keyed by the text as given.
 */
#include "hex/hexsearch.h"

#include "hex/hexbuffer.h"
#include "hex/hexcursor.h"
#include "hex/hexdocument.h"
#include "hex/hextools.h"
#include "hex/hexwidget.h"

#include <QByteArrayView>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace HexTools {

namespace {

const QString& wildcard()
{
    static const QString token = QStringLiteral("??");
    return token;
}

struct CachedPattern
{
    QString normalised;
    qint64 length = 0;
};

// GUI thread only, like every search.
QHash<QString, CachedPattern>& patternCache()
{
    static QHash<QString, CachedPattern> cache;
    return cache;
}

// This is 1 MiB of candidate offsets per read.
constexpr qint64 kChunk = 1 << 20;

// A compiled search: the bytes to find, and for patterns which of them are wildcards.
struct Needle
{
    QByteArray bytes;
    QByteArray mask; // empty: every byte counts; otherwise 1 where the byte counts
    bool fold = false;
};

// Only ASCII A to Z fold; every other byte, including UTF-8 bytes above 0x7f, compares as it is.
char foldByte(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The data must have as many readable bytes as the needle; masked-out positions are skipped.
bool matchesAt(const char* data, const Needle& needle)
{
    const qsizetype n = needle.bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!needle.mask.isEmpty() && !needle.mask[i])
            continue;
        const char d = needle.fold ? foldByte(data[i]) : data[i];
        if (d != needle.bytes[i])
            return false;
    }
    return true;
}

// The first counting byte of the needle, for a quick scan to candidates; -1 when all are wildcards.
qsizetype anchorOf(const Needle& needle)
{
    // With folding, a needle byte 'a' also matches 'A', so a raw scan for it could skip matches.
    // No anchor is used, and every candidate is tested.
    if (needle.fold)
        return -1;
    if (needle.mask.isEmpty())
        return 0;
    // A mask 0 0 1 gives anchor 2. A mask of all wildcards gives -1, so every candidate is tested.
    return needle.mask.indexOf('\1');
}

// Candidates lo..hi (inclusive) of `chunk`, which starts at `base`, in the walk's order.
qint64 scanChunk(const QByteArray& chunk, qint64 base, qint64 lo, qint64 hi, const Needle& needle, bool backward)
{
    const char* data = chunk.constData();
    const qsizetype anchor = anchorOf(needle);
    if (!backward) {
        for (qint64 o = lo; o <= hi;) {
            if (anchor >= 0) {
                // Jump to the next place the anchor byte occurs.
                const QByteArrayView rest(data + (o - base) + anchor, hi - o + 1);
                const qsizetype at = rest.indexOf(needle.bytes[anchor]);
                if (at < 0)
                    return -1;
                o += at;
            }
            if (matchesAt(data + (o - base), needle))
                return o;
            ++o;
        }
    } else {
        for (qint64 o = hi; o >= lo;) {
            if (anchor >= 0) {
                // The view covers candidates lo to o, and its last hit is the nearest candidate
                // going backward.
                const QByteArrayView rest(data + (lo - base) + anchor, o - lo + 1);
                const qsizetype at = rest.lastIndexOf(needle.bytes[anchor]);
                if (at < 0)
                    return -1;
                o = lo + at;
            }
            if (matchesAt(data + (o - base), needle))
                return o;
            --o;
        }
    }
    return -1;
}

// Walks candidate offsets first..last in chunks; a candidate needs all its bytes in the document.
qint64 scanRange(HexDocument* doc, qint64 first, qint64 last, const Needle& needle, bool backward)
{
    const qint64 n = needle.bytes.size();
    if (first > last)
        return -1;
    if (!backward) {
        for (qint64 lo = first; lo <= last; lo += kChunk) {
            const qint64 hi = std::min(last, lo + kChunk - 1);
            // The read covers the chunk's candidates plus n - 1 bytes: lo 0, hi 1048575 and n 4
            // read 1048579 bytes. A match at the last candidate is then complete, and chunks share
            // bytes but no candidates.
            const QByteArray chunk = doc->read(lo, int(hi - lo + n));
            if (chunk.size() < hi - lo + n)
                return -1; // the document shrank under us
            const qint64 found = scanChunk(chunk, lo, lo, hi, needle, false);
            if (found >= 0)
                return found;
        }
    } else {
        for (qint64 hi = last; hi >= first; hi -= kChunk) {
            const qint64 lo = std::max(first, hi - kChunk + 1);
            const QByteArray chunk = doc->read(lo, int(hi - lo + n));
            if (chunk.size() < hi - lo + n)
                return -1;
            const qint64 found = scanChunk(chunk, lo, lo, hi, needle, true);
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

qint64 scanOffsets(HexDocument* doc, qint64 offset, HexSearchDirection direction, const Needle& needle)
{
    const qint64 length = doc->length();
    const qint64 n = needle.bytes.size();
    // An empty needle, an offset outside the document or a needle longer than the document finds
    // nothing.
    if (n <= 0 || offset < 0 || offset >= length || n > length)
        return -1;
    // Length 10 and n 4 give candidates 0 to 6.
    const qint64 lastCandidate = length - n;
    switch (direction) {
    case HexSearchDirection::TowardStart:
        return scanRange(doc, 0, std::min(offset, lastCandidate), needle, true);
    case HexSearchDirection::TowardEnd:
        return scanRange(doc, offset, lastCandidate, needle, false);
    case HexSearchDirection::WrapAround: {
        const qint64 found = scanRange(doc, offset, lastCandidate, needle, false);
        // Both legs go forward: offset to the end, then the start to offset - 1. Each candidate is
        // tested at most once.
        return found >= 0 ? found : scanRange(doc, 0, std::min(offset - 1, lastCandidate), needle, false);
    }
    }
    return -1;
}

Needle compilePattern(const QString& normalised)
{
    Needle needle;
    const qsizetype pairs = normalised.size() / 2;
    needle.bytes.resize(pairs);
    needle.mask = QByteArray(pairs, '\1');
    for (qsizetype i = 0; i < pairs; ++i) {
        const QStringView pair = QStringView(normalised).mid(2 * i, 2);
        if (pair == wildcard()) {
            needle.bytes[i] = 0;
            needle.mask[i] = 0;
        } else {
            needle.bytes[i] = char(pair.toUInt(nullptr, 16));
        }
    }
    return needle;
}

template <typename T>
QByteArray bytesOf(T value, bool littleEndian)
{
    QByteArray out(sizeof(T), Qt::Uninitialized);
    // Bytes are swapped only when the requested order differs from the machine's, so 0x1234 little
    // endian is 34 12 on any host.
    const T ordered = (littleEndian == (std::endian::native == std::endian::little)) ? value : std::byteswap(value);
    std::memcpy(out.data(), &ordered, sizeof(T));
    return out;
}

} // namespace

bool normalizePattern(QString& pattern, qint64& length)
{
    auto& cache = patternCache();
    const auto it = cache.constFind(pattern);
    if (it != cache.constEnd()) {
        pattern = it->normalised;
        length = it->length;
        return true;
    }
    const QString raw = pattern;
    // simplified turns whitespace runs into single spaces and trims, and the removal then drops
    // them: " 4f\t5A " becomes "4f5A". Letters keep their case.
    pattern = pattern.simplified().remove(QLatin1Char(' '));
    if (pattern.isEmpty() || pattern.size() % 2)
        return false;
    for (qsizetype i = 0; i < pattern.size(); i += 2) {
        const QStringView pair = QStringView(pattern).mid(i, 2);
        const bool hex = pair[0].unicode() < 128 && pair[1].unicode() < 128 && isHexDigit(char(pair[0].unicode()))
                         && isHexDigit(char(pair[1].unicode()));
        if (pair != wildcard() && !hex)
            return false;
    }
    length = pattern.size() / 2;
    // Only valid patterns are cached, keyed by the raw text, so the same input later skips
    // validation.
    cache.insert(raw, {pattern, length});
    return true;
}

// The string is taken by value, so validating leaves the caller's string as it is.
bool normalizePattern(QString pattern)
{
    qint64 length = 0;
    return normalizePattern(pattern, length);
}

bool matchesPattern(const QByteArray& data, const QString& pattern)
{
    if (pattern.size() < 2)
        return true;
    for (qsizetype i = 0; 2 * i <= pattern.size() - 2; ++i) {
        // Data shorter than the pattern does not match.
        if (i >= data.size())
            return false;
        const QStringView pair = QStringView(pattern).mid(2 * i, 2);
        if (pair == wildcard())
            continue;
        bool ok = false;
        const uint value = pair.toUInt(&ok, 16);
        if (!ok || value != uchar(data[i]))
            return false;
    }
    return true;
}

QByteArray valueToBytes(const QVariant& value, HexSearchMode mode, unsigned options)
{
    const int type = value.typeId();
    const bool littleEndian = options & HexSearchOption::LittleEndian;
    switch (mode) {
    case HexSearchMode::Text:
        if (type == QMetaType::QString)
            return value.toString().toUtf8();
        if (type == QMetaType::QByteArray)
            return value.toByteArray();
        return {};
    case HexSearchMode::HexPattern: {
        if (type == QMetaType::QByteArray)
            return value.toByteArray();
        if (type != QMetaType::QString)
            return {};
        QString pattern = value.toString();
        qint64 length = 0;
        // A pattern with wildcards stands for no fixed bytes, so it gives none here.
        if (!normalizePattern(pattern, length) || pattern.contains(wildcard()))
            return {};
        return QByteArray::fromHex(pattern.toLatin1());
    }
    case HexSearchMode::Integer: {
        bool ok = false;
        const uint v = value.toUInt(&ok);
        if (!ok)
            return {};
        // The first width flag set, in the order 8, 16, 32, 64, wins. Width 8 keeps only the low
        // byte: 0x1234 gives 34.
        if (options & HexSearchOption::Width8)
            return QByteArray(1, char(v & 0xff));
        if (options & HexSearchOption::Width16)
            return bytesOf<quint16>(quint16(v), littleEndian);
        if (options & HexSearchOption::Width32)
            return bytesOf<quint32>(v, littleEndian);
        if (options & HexSearchOption::Width64)
            return bytesOf<quint64>(v, littleEndian);
        // With no width flag, the smallest of 1, 2 or 4 bytes is used: 300 gives 2C 01 little
        // endian, 01 2C big endian.
        if (v <= 0xff)
            return QByteArray(1, char(v));
        if (v <= 0xffff)
            return bytesOf<quint16>(quint16(v), littleEndian);
        return bytesOf<quint32>(v, littleEndian);
    }
    case HexSearchMode::FloatingPoint: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return {};
        // A float is searched as the 4 bytes it is stored in.
        if (options & HexSearchOption::SinglePrecision)
            return bytesOf<quint32>(std::bit_cast<quint32>(float(d)), littleEndian);
        if (options & HexSearchOption::DoublePrecision)
            return bytesOf<quint64>(std::bit_cast<quint64>(d), littleEndian);
        // With neither precision flag set there are no bytes, and the search finds nothing.
        return {};
    }
    }
    return {};
}

HexMatch search(HexWidget* view, const QVariant& value, qint64 offset, HexSearchMode mode, unsigned options,
                HexSearchDirection direction)
{
    HexDocument* doc = view ? view->hexDocument() : nullptr;
    if (!doc)
        return {};
    // An offset of -1 searches from the caret's offset.
    if (offset == -1)
        offset = view->hexCursor()->offset();
    Needle needle;
    // Only a pattern string compiles with a wildcard mask. A QByteArray in pattern mode goes
    // through valueToBytes as literal bytes.
    if (mode == HexSearchMode::HexPattern && value.typeId() == QMetaType::QString) {
        QString pattern = value.toString();
        qint64 length = 0;
        if (!normalizePattern(pattern, length))
            return {};
        needle = compilePattern(pattern);
        // A pattern as long as the document finds nothing.
        if (needle.bytes.size() >= doc->length())
            return {};
    } else {
        needle.bytes = valueToBytes(value, mode, options);
        if (needle.bytes.isEmpty())
            return {};
        // Letters fold to lower case only for text searched without matching case.
        needle.fold = mode == HexSearchMode::Text && !(options & HexSearchOption::MatchCase);
        if (needle.fold)
            std::transform(needle.bytes.begin(), needle.bytes.end(), needle.bytes.begin(), foldByte);
    }
    const qint64 found = scanOffsets(doc, offset, direction, needle);
    return found >= 0 ? HexMatch{found, needle.bytes.size()} : HexMatch{};
}

HexMatch searchAndReplace(HexWidget* view, const QVariant& value, const QVariant& replacement, qint64 offset,
                          HexSearchMode mode, unsigned options, HexSearchDirection direction)
{
    const HexMatch match = search(view, value, offset, mode, options, direction);
    // No match is passed back unchanged.
    if (match.offset < 0 || match.length <= 0)
        return match;
    HexDocument* doc = view->hexDocument();
    const QByteArray bytes = valueToBytes(replacement, mode, options);
    // This is checked after a match is found, so a refused replacement reports no match. A
    // resizable buffer is needed even when the lengths are equal.
    if (bytes.isEmpty() || view->isReadOnly() || !doc->buffer() || !doc->buffer()->canResize())
        return {};
    // Removal comes before insertion at the same offset, so lengths may differ: 2 bytes replaced
    // by 4 give {offset, 4}.
    doc->remove(match.offset, int(match.length));
    doc->insert(match.offset, bytes);
    return {match.offset, bytes.size()};
}

} // namespace HexTools
