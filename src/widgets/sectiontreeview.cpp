/*
 * Tracks the item under the mouse and the item the left button holds down, and on each change
 * repaints only the old and new item areas instead of the whole viewport. The delegate reads both
 * indexes, the hover mode and the colour and row-kind virtuals while painting. A press records the
 * pressed item, a release clears it after the base handling, a drag off it drops it, and moves and
 * leaving the widget drive the hover index in modes 1 to 3.
 */
#include "widgets/sectiontreeview.h"

#include "widgets/sectiontreegeometry.h"
#include "widgets/sectiontreeviewdelegate.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyleOptionViewItem>

SectionTreeView::SectionTreeView(QWidget* parent)
    : QTreeView(parent)
{
    header()->hide();
    // Tracking on both the view and its viewport makes mouseMoveEvent arrive with no button held,
    // which hover tracking depends on.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Lets the style mark the row under the mouse with State_MouseOver.
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(new SectionTreeViewDelegate(this));
}

SectionTreeView::~SectionTreeView() = default;

void SectionTreeView::setHoverMode(int mode)
{
    // Every visible item's look depends on the mode, so the whole viewport is repainted. Values
    // outside 1 to 3 also stop hover tracking.
    m_hoverMode = mode;
    viewport()->update();
}

void SectionTreeView::clearCurrent()
{
    // Both setters repaint the previously marked items before forgetting them.
    setHoverIndex(QModelIndex());
    setPressedIndex(QModelIndex());
    if (selectionModel()) {
        selectionModel()->clearSelection();
        setCurrentIndex(QModelIndex());
    }
}

bool SectionTreeView::isSection(const QModelIndex& index) const
{
    // Only top-level rows are sections. Any deeper valid index counts as an item, grandchildren
    // included.
    return index.isValid() && !index.parent().isValid();
}

bool SectionTreeView::isItem(const QModelIndex& index) const
{
    return index.isValid() && index.parent().isValid();
}

QColor SectionTreeView::textColor(const QModelIndex&) const
{
    return QColor::fromRgb(sectiontreegeometry::kTextColor);
}

QColor SectionTreeView::rowColor(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // In mode 2 the delegate passes State_MouseOver taken from the hover state, so this colour
    // follows the pointer.
    return sectiontreegeometry::outlineColor(option.state.testFlag(QStyle::State_Selected),
                                             option.state.testFlag(QStyle::State_MouseOver));
}

void SectionTreeView::updateItemRect(const QModelIndex& index)
{
    if (!isItem(index))
        return;
    const QRect rect = visualRect(index);
    // Rows with an invalid visual rect, such as rows inside a collapsed section, are skipped.
    // Otherwise a 2 px wider margin around the row is repainted as well.
    if (rect.isValid())
        viewport()->update(rect.adjusted(-2, -2, 2, 2));
}

void SectionTreeView::setHoverIndex(const QModelIndex& index)
{
    // Repeated moves over the same item return here without scheduling any repaint.
    if (index == m_hoverIndex)
        return;
    updateItemRect(m_hoverIndex);
    m_hoverIndex = index;
    updateItemRect(m_hoverIndex);
}

void SectionTreeView::setPressedIndex(const QModelIndex& index)
{
    if (m_pressedIndex == index)
        return;
    updateItemRect(m_pressedIndex);
    m_pressedIndex = index;
    updateItemRect(m_pressedIndex);
}

void SectionTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // Presses on sections or on empty space clear the pressed index, so only items can get the
        // pressed fill.
        setPressedIndex(isItem(index) ? index : QModelIndex());
    }
    // The pressed item is already recorded when the base class changes the selection and current
    // row.
    QTreeView::mousePressEvent(event);
}

void SectionTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // The view's clicked signal goes out while the pressed item is still set.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        setPressedIndex(QModelIndex());
}

void SectionTreeView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Dragging off the pressed item releases it for good.
    if (event->buttons().testFlag(Qt::LeftButton) && m_pressedIndex.isValid() && m_pressedIndex != index)
        setPressedIndex(QModelIndex());
    // In modes 0 and any other untracked value, the hover index keeps whatever it last held.
    if (tracksHover())
        setHoverIndex(isItem(index) ? index : QModelIndex());
}

void SectionTreeView::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    if (tracksHover())
        setHoverIndex(QModelIndex());
}
