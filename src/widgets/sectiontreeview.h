#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

class QStyleOptionViewItem;

// The two-level tree of the main window's left column: top-level rows are section headings,
// child rows are items painted as rounded pills around their text. The view paints through its
// own delegate, remembers the item under the mouse and the item the left button holds down,
// and has four hover modes that choose how items are painted:
//   0  the style draws items; nothing is tracked
//   1  a grey rounded background under the hovered item, the style draws the rest
//   2  outlined pills, accent when selected, dim accent when hovered (the default)
//   3  filled pills, grey when selected or hovered, outlined otherwise
// Subclasses change colours and row kinds through the virtual operations. GUI thread only.
class SectionTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit SectionTreeView(QWidget* parent = nullptr);
    ~SectionTreeView() override;

    void setHoverMode(int mode);
    int hoverMode() const { return m_hoverMode; }

    QModelIndex hoverIndex() const { return m_hoverIndex; }
    QModelIndex pressedIndex() const { return m_pressedIndex; }

    // Forgets the hovered and pressed items, the selection and the current row.
    void clearCurrent();

    virtual bool isSection(const QModelIndex& index) const;
    virtual bool isItem(const QModelIndex& index) const;
    virtual QColor textColor(const QModelIndex& index) const;
    virtual QColor rowColor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool tracksHover() const { return m_hoverMode >= 1 && m_hoverMode <= 3; }
    void updateItemRect(const QModelIndex& index);
    void setHoverIndex(const QModelIndex& index);
    void setPressedIndex(const QModelIndex& index);

    int m_hoverMode = 2;
    QModelIndex m_hoverIndex;
    QPersistentModelIndex m_pressedIndex;
};
