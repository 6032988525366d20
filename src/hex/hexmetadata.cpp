/*
 * Keeps annotations in two parallel hashes keyed by display line: m_table holds the items, and
 * m_ids holds, index for index, the id of the add each entry copies. addItem and its wrappers give
 * each add a fresh id and let distribute store a whole copy in every line its byte range touches.
 * The remove functions edit one line's lists through removeItemsIf, keeping both lists aligned.
 * redistribute uses the ids to lay each add out once for a new line length, and the edits emit
 * changed() when stored data changes.
 */
#include "hex/hexmetadata.h"

#include "hex/hextools.h"

#include <QSet>

#include <algorithm>

HexMetadata::HexMetadata(const HexOptions* options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
}

HexMetadata::~HexMetadata() = default;

const HexMetadata::ItemList* HexMetadata::lineItems(qint64 line) const
{
    const auto it = m_table.constFind(line);
    return it == m_table.constEnd() ? nullptr : &it.value();
}

QString HexMetadata::commentAt(qint64 line, qint64 column) const
{
    // A negative offset from HexTools::offsetOf is treated as no byte, giving an empty string.
    const qint64 offset = HexTools::offsetOf(m_options, {line, column});
    const ItemList* items = lineItems(line);
    if (offset < 0 || !items)
        return {};
    QStringList comments;
    // Several items can cover one byte; their comments are joined with newlines in list order.
    for (const HexMetadataItem& item : *items) {
        if (item.begin <= offset && offset < item.end && !item.comment.isEmpty())
            comments << item.comment;
    }
    return comments.join(QLatin1Char('\n'));
}

bool HexMetadata::distribute(const HexMetadataItem& item, quint64 id)
{
    // Without options or with a non-positive line length, nothing is stored and the add emits
    // nothing.
    const qint64 length = m_options ? m_options->lineLength : 0;
    if (length <= 0)
        return false;
    const qint64 first = item.begin / length;
    const qint64 last = item.end / length;
    bool stored = false;
    for (qint64 line = first; line <= last; ++line) {
        const qint64 start = line == first ? item.begin % length : 0;
        const qint64 count = line == last ? item.end % length - start : length;
        if (count <= 0)
            continue;
        m_table[line].append(item);
        m_ids[line].append(id);
        stored = true;
    }
    return stored;
}

void HexMetadata::addItem(const HexMetadataItem& item)
{
    // The id is used up even when no line takes the item.
    if (distribute(item, m_nextId++))
        emit changed();
}

// Range forms take an exclusive end and Span forms take a begin and a length; colors left default
// are invalid, which the remove filters read as absent.
void HexMetadata::addRange(qint64 begin, qint64 end, const QColor& fg, const QColor& bg, const QString& comment)
{
    addItem({begin, end, fg, bg, comment});
}

void HexMetadata::addSpan(qint64 begin, qint64 length, const QColor& fg, const QColor& bg, const QString& comment)
{
    addItem({begin, begin + length, fg, bg, comment});
}

void HexMetadata::addForeground(qint64 begin, qint64 end, const QColor& fg) { addItem({begin, end, fg, {}, {}}); }

void HexMetadata::addForegroundSpan(qint64 begin, qint64 length, const QColor& fg)
{
    addItem({begin, begin + length, fg, {}, {}});
}

void HexMetadata::addBackground(qint64 begin, qint64 end, const QColor& bg) { addItem({begin, end, {}, bg, {}}); }

void HexMetadata::addBackgroundSpan(qint64 begin, qint64 length, const QColor& bg)
{
    addItem({begin, begin + length, {}, bg, {}});
}

void HexMetadata::addComment(qint64 begin, qint64 end, const QString& comment) { addItem({begin, end, {}, {}, comment}); }

void HexMetadata::addCommentSpan(qint64 begin, qint64 length, const QString& comment)
{
    addItem({begin, begin + length, {}, {}, comment});
}

void HexMetadata::removeAll()
{
    m_table.clear();
    m_ids.clear();
    // Emits changed() even when the tables were already empty.
    emit changed();
}

void HexMetadata::removeLine(qint64 line)
{
    // A line without items emits nothing.
    if (!m_table.contains(line))
        return;
    m_table.remove(line);
    m_ids.remove(line);
    emit changed();
}

void HexMetadata::removeItemsIf(qint64 line, const Filter& filter)
{
    const auto it = m_table.find(line);
    if (it == m_table.end())
        return;
    ItemList& items = it.value();
    // This entry exists because distribute always appends to both hashes together.
    QList<quint64>& ids = m_ids[line];
    bool altered = false;
    for (qsizetype i = 0; i < items.size();) {
        // Copied first, because the filter may edit the item in place through its reference.
        HexMetadataItem before = items[i];
        if (filter(items[i])) {
            items.removeAt(i);
            // The same index is removed from the ids so both lists stay aligned.
            ids.removeAt(i);
            altered = true;
            continue;
        }
        const HexMetadataItem& after = items[i];
        // An item only changed in place counts too: the view repaints on changed() alone.
        altered = altered || before.foreground != after.foreground || before.background != after.background
                  || before.comment != after.comment;
        ++i;
    }
    // An emptied line is dropped through removeLine, which emits changed() itself.
    if (items.isEmpty())
        removeLine(line);
    else if (altered)
        emit changed();
}

void HexMetadata::removeBackground(qint64 line)
{
    // The remove filters share one rule: an item whose only property is the one removed is
    // dropped, otherwise just that property is cleared, so a background-plus-comment item keeps
    // its comment. Only this line's copy changes; copies of the same item on other lines keep the
    // property.
    removeItemsIf(line, [](HexMetadataItem& item) {
        if (!item.background.isValid())
            return false;
        if (!item.foreground.isValid() && item.comment.isEmpty())
            return true;
        item.background = QColor();
        return false;
    });
}

void HexMetadata::removeForeground(qint64 line)
{
    removeItemsIf(line, [](HexMetadataItem& item) {
        if (!item.foreground.isValid())
            return false;
        if (!item.background.isValid() && item.comment.isEmpty())
            return true;
        item.foreground = QColor();
        return false;
    });
}

void HexMetadata::removeComments(qint64 line)
{
    removeItemsIf(line, [](HexMetadataItem& item) {
        if (item.comment.isEmpty())
            return false;
        if (!item.foreground.isValid() && !item.background.isValid())
            return true;
        item.comment.clear();
        return false;
    });
}

void HexMetadata::unhighlight(qint64 line)
{
    removeItemsIf(line, [](HexMetadataItem& item) {
        if (!item.foreground.isValid() && !item.background.isValid())
            return false;
        if (item.comment.isEmpty())
            return true;
        item.foreground = QColor();
        item.background = QColor();
        return false;
    });
}

void HexMetadata::redistribute()
{
    // Takes both tables and leaves them empty, so distribute fills fresh ones while the old ones
    // are read.
    const QHash<qint64, ItemList> oldTable = std::exchange(m_table, {});
    const QHash<qint64, QList<quint64>> oldIds = std::exchange(m_ids, {});
    // Lines in ascending order, so an item is re-added from its first remaining copy and the
    // result does not depend on the hash's order.
    QList<qint64> lines = oldTable.keys();
    std::sort(lines.begin(), lines.end());
    QSet<quint64> seen;
    for (qint64 line : lines) {
        const ItemList& items = oldTable.value(line);
        const QList<quint64>& ids = oldIds.value(line);
        for (qsizetype i = 0; i < items.size(); ++i) {
            // An id is re-added from its copy on the lowest line; its copies on other lines are
            // not read, so in-place edits made only there are not carried over.
            if (seen.contains(ids.value(i)))
                continue;
            seen.insert(ids.value(i));
            // changed() is emitted once per item a line takes; with a non-positive line length
            // distribute stores nothing, so the tables stay empty and nothing is emitted.
            if (distribute(items[i], ids.value(i)))
                emit changed();
        }
    }
}
