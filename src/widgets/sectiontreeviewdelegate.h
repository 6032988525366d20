#pragma once

#include <QStyledItemDelegate>

class SectionTreeView;

// Paints and measures the rows of the SectionTreeView that is its parent, asking that view for
// colours, row kinds, the hover mode and the pressed item. Without such a parent it behaves as
// the standard delegate. Holds no state.
class SectionTreeViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SectionTreeViewDelegate(SectionTreeView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    SectionTreeView* view() const;
    void paintSection(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintItem(QPainter* painter, QStyleOptionViewItem opt, const QModelIndex& index) const;
};
