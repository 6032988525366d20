/*
 * A combo box whose size hint fits its widest text and whose popup is at least as wide as its
 * widest delegate row. Both widths are cached. Model signals and font, style or direction changes
 * mark the cache dirty through invalidateSizeHint, and updateSizeHint refills it lazily when
 * sizeHint() or showPopup() asks. trackModel moves the connections to whichever model is current.
 * The delegate marks the current row, so the popup viewport is repainted when the index changes.
 */
#include "widgets/hkcombobox.h"

#include "widgets/comboboxselectiondelegate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

HKComboBox::HKComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setItemDelegate(new ComboBoxSelectionDelegate(this, this));
    trackModel();
    // The repaint moves the delegate's check mark to the newly current row while the popup is
    // open.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (QAbstractItemView* popup = view())
            popup->viewport()->update();
    });
}

HKComboBox::~HKComboBox()
{
    // The plain combo box deletes its own model and view after this part is gone: their
    // signals must no longer reach it.
    if (m_trackedModel)
        m_trackedModel->disconnect(this);
    // Drops the currentIndexChanged lambda, which would otherwise run on a half-destroyed object.
    disconnect(this, nullptr, this, nullptr);
}

bool HKComboBox::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Each of these can change text metrics or the style's margins, and so the size hint.
        invalidateSizeHint();
        break;
    default:
        break;
    }
    return QComboBox::event(event);
}

void HKComboBox::invalidateSizeHint()
{
    m_sizeHintDirty = true;
    updateGeometry();
}

void HKComboBox::trackModel()
{
    QAbstractItemModel* current = model();
    // When the model has not changed, the call returns early, so the call made from updateSizeHint
    // each time is cheap.
    if (current == m_trackedModel)
        return;
    if (m_trackedModel)
        m_trackedModel->disconnect(this);
    m_trackedModel = current;
    if (current) {
        const auto invalidate = [this] { invalidateSizeHint(); };
        connect(current, &QAbstractItemModel::dataChanged, this, invalidate);
        connect(current, &QAbstractItemModel::modelReset, this, invalidate);
        connect(current, &QAbstractItemModel::rowsInserted, this, invalidate);
        connect(current, &QAbstractItemModel::rowsRemoved, this, invalidate);
        connect(current, &QAbstractItemModel::columnsInserted, this, invalidate);
        connect(current, &QAbstractItemModel::columnsRemoved, this, invalidate);
        connect(current, &QAbstractItemModel::layoutChanged, this, invalidate);
        // A destroyed model also marks the hint dirty, so the next size request tracks whatever
        // model is current by then.
        connect(current, &QObject::destroyed, this, invalidate);
    }
    invalidateSizeHint();
}

int HKComboBox::textWidth() const
{
    const QFontMetrics metrics(font());
    // The current text and the placeholder count too, so the box fits whichever is widest, even
    // with no items.
    int width = std::max(metrics.horizontalAdvance(currentText()), metrics.horizontalAdvance(placeholderText()));
    for (int i = 0; i < count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(itemText(i)));
    return width;
}

int HKComboBox::popupContentWidth() const
{
    QAbstractItemView* popup = view();
    QAbstractItemModel* items = model();
    QAbstractItemDelegate* delegate = itemDelegate();
    if (!popup || !items || !delegate)
        return m_cachedSizeHint.width();
    // As the view initialises its own rows: with the view as widget, so the style sheet's item
    // rules (padding, minimum height) count in the rows' size hints.
    QStyleOptionViewItem option;
    option.initFrom(popup);
    option.widget = popup;
    option.font = popup->font();
    option.fontMetrics = QFontMetrics(option.font);
    int width = 0;
    // Only the rows under the combo's root index in its model column are measured, which are the
    // rows the popup shows.
    const int rows = items->rowCount(rootModelIndex());
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = items->index(row, modelColumn(), rootModelIndex());
        width = std::max(width, delegate->sizeHint(option, index).width());
    }
    width += 2 * popup->frameWidth();
    const QMargins margins = popup->contentsMargins();
    width += margins.left() + margins.right();
    // Scroll bar width is added only when there are more items than visible rows, that is, when
    // the popup scrolls.
    if (count() > maxVisibleItems())
        width += popup->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, popup);
    return width;
}

void HKComboBox::updateSizeHint()
{
    // Picks up a model installed since the last call; a change marks the hint dirty.
    trackModel();
    if (!m_sizeHintDirty)
        return;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The contents are the widest text by one line of height; the style adds frame, arrow and
    // padding.
    const QSize contents(textWidth(), fontMetrics().height());
    QSize hint = style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
    // The height never drops below the plain QComboBox's height.
    hint.setHeight(std::max(hint.height(), QComboBox::sizeHint().height()));
    m_cachedSizeHint = hint;
    m_popupWidth = std::max(m_cachedSizeHint.width(), popupContentWidth());
    m_sizeHintDirty = false;
}

QSize HKComboBox::sizeHint() const
{
    // const_cast lets the const override fill the cache that both hint methods read.
    const_cast<HKComboBox*>(this)->updateSizeHint();
    return m_cachedSizeHint;
}

QSize HKComboBox::minimumSizeHint() const
{
    // Making the minimum equal to the hint stops layouts from squeezing the box below its widest
    // item.
    return sizeHint();
}

void HKComboBox::showPopup()
{
    updateSizeHint();
    QAbstractItemView* popup = view();
    if (popup) {
        // Minimum widths are set on both the view and its container before QComboBox lays out the
        // popup, so its geometry respects them.
        popup->setMinimumWidth(m_popupWidth);
        popup->window()->setMinimumWidth(m_popupWidth);
    }
    QComboBox::showPopup();
    if (popup) {
        QWidget* container = popup->window();
        // The container is widened again if the base placement left it narrower than the computed
        // width.
        container->resize(std::max(container->width(), m_popupWidth), container->height());
    }
}
