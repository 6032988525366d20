#pragma once

#include "hex/hexoptions.h"
#include "hex/hexsearch.h"

#include <QByteArray>
#include <QObject>

class HexWidget;

// The caret of a hex view: the active end of the selection (`position`), its fixed end
// (`anchor`) and the insert/overwrite mode. It reads the view's options block for the line
// length and base address and never writes it. GUI thread only.
class HexCursor : public QObject
{
    Q_OBJECT
public:
    enum Mode { Overwrite = 0, Insert = 1 };
    Q_ENUM(Mode)

    explicit HexCursor(const HexOptions* options, QObject* parent = nullptr);

    qint64 positionToOffset(HexPosition p) const;
    HexPosition offsetToPosition(qint64 offset) const;

    HexPosition position() const { return m_position; }
    qint64 line() const { return m_position.line; }
    qint64 column() const { return m_position.column; }
    int mode() const { return m_mode; }
    qint64 offset() const;
    quint64 address() const;
    quint64 lineAddress() const;

    // A negative component leaves that component as it is.
    void select(HexPosition p);
    void select(qint64 line, qint64 column);
    void select(qint64 offset);
    void move(HexPosition p);
    void move(qint64 line, qint64 column);
    void move(qint64 offset);
    void selectSize(qint64 length);

    bool hasSelection() const;
    HexPosition selectionStart() const;
    HexPosition selectionEnd() const;
    qint64 selectionStartOffset() const;
    qint64 selectionEndOffset() const;
    qint64 selectionLength() const;
    bool isSelected(qint64 line, qint64 column) const;
    void setMode(int mode);

    // The view that owns the cursor (its parent), or null.
    HexWidget* hexView() const;
    QByteArray selectedBytes() const;
    qint64 find(const QVariant& value, qint64 startOffset, HexSearchMode mode, unsigned options,
                HexSearchDirection direction);
    qint64 replace(const QVariant& oldValue, const QVariant& newValue, qint64 startOffset, HexSearchMode mode,
                   unsigned options, HexSearchDirection direction);

public slots:
    // Forwarded to the owning view.
    void cut(bool hex);
    void cut() { cut(false); }
    void copy(bool hex);
    void copy() { copy(false); }
    void paste(bool hex);
    void paste() { paste(false); }
    void selectAll();
    void removeSelection();
    void clearSelection();
    void switchMode();

signals:
    void positionChanged();
    void modeChanged();

private:
    static void applyPosition(HexPosition& target, HexPosition p);

    const HexOptions* m_options;
    int m_mode = Overwrite;
    HexPosition m_position{0, 0};
    HexPosition m_anchor{0, 0};
};
