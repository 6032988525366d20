#pragma once

#include "hex/hexoptions.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// One annotation of the bytes begin ≤ offset < end (document offsets, not columns).
struct HexMetadataItem
{
    qint64 begin = 0;
    qint64 end = 0;
    QColor foreground;
    QColor background;
    QString comment;
};

// The annotations a hex view draws over its document, stored per display line so that painting
// a line costs one lookup. An item touching several lines is stored whole in each of them.
// GUI thread only.
class HexMetadata : public QObject
{
    Q_OBJECT
public:
    using ItemList = QList<HexMetadataItem>;

    explicit HexMetadata(const HexOptions* options, QObject* parent = nullptr);
    ~HexMetadata() override;

    // The line's items without a copy, or null when it has none.
    const ItemList* lineItems(qint64 line) const;
    QString commentAt(qint64 line, qint64 column) const;

    void addItem(const HexMetadataItem& item);
    void addRange(qint64 begin, qint64 end, const QColor& fg, const QColor& bg, const QString& comment);
    void addSpan(qint64 begin, qint64 length, const QColor& fg, const QColor& bg, const QString& comment);
    void addForeground(qint64 begin, qint64 end, const QColor& fg);
    void addForegroundSpan(qint64 begin, qint64 length, const QColor& fg);
    void addBackground(qint64 begin, qint64 end, const QColor& bg);
    void addBackgroundSpan(qint64 begin, qint64 length, const QColor& bg);
    void addComment(qint64 begin, qint64 end, const QString& comment);
    void addCommentSpan(qint64 begin, qint64 length, const QString& comment);

    void removeAll();
    void removeLine(qint64 line);
    void removeBackground(qint64 line);
    void removeForeground(qint64 line);
    void removeComments(qint64 line);
    void unhighlight(qint64 line);
    // Lays every item out again for the current line length, each exactly once.
    void redistribute();

signals:
    void changed();
    void cleared();

private:
    using Filter = std::function<bool(HexMetadataItem&)>;
    void removeItemsIf(qint64 line, const Filter& filter);
    // Stores the item under `id` (its copies in several lines share it); true when a line took it.
    bool distribute(const HexMetadataItem& item, quint64 id);

    const HexOptions* m_options;
    QHash<qint64, ItemList> m_table;
    // Beside each line's list, the id of the added item each entry is a copy of.
    QHash<qint64, QList<quint64>> m_ids;
    quint64 m_nextId = 0;
};
