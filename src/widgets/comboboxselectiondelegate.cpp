/*
 * Paints combo popup rows with a check column at the left. sizeHint widens each row by that
 * column. paint draws the style's item panel across the whole row for selected or hovered rows,
 * then the right-aligned text in the rect left after the inset, then the check icon on the combo's
 * current row. checkRect and textInset are static, so sizing and painting share one geometry.
 */
#include "widgets/comboboxselectiondelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>

#include <algorithm>

ComboBoxSelectionDelegate::ComboBoxSelectionDelegate(QComboBox* combo, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_combo(combo)
    , m_checkIcon(QStringLiteral("icons:/white/checklist.svg"))
{
}

QRect ComboBoxSelectionDelegate::checkRect(const QRect& row, int fontHeight)
{
    // The icon is square, font height minus 2 but at least 12 px, 4 px from the row's left and
    // centred vertically; font 16 gives 14 px, font 10 gives 12 px.
    const int s = std::max(fontHeight - 2, 12);
    return {row.left() + 4, row.center().y() - s / 2, s, s};
}

int ComboBoxSelectionDelegate::textInset(int fontHeight)
{
    // The inset is the icon side plus 10: font 14 gives 12 + 10 = 22, which is kExtraWidth; font
    // 20 gives 18 + 10 = 28.
    return checkRect(QRect(), fontHeight).width() + 10;
}

QSize ComboBoxSelectionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for what paint() takes from the row's left: the check mark grows with the font, so
    // for fonts taller than 14 px a fixed allowance would cut the text short.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    size.rwidth() += std::max(kExtraWidth, textInset(opt.fontMetrics.height()));
    return size;
}

void ComboBoxSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Right alignment and normal weight apply whatever font and alignment the model supplies.
    opt.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    opt.font.setWeight(QFont::Normal);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();

    const QRect check = checkRect(opt.rect, opt.fontMetrics.height());
    // The panel is drawn with text and icon cleared so that only the background covers the full
    // row, check column included.
    if (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QStyleOptionViewItem panel(opt);
        panel.text.clear();
        panel.icon = QIcon();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, opt.widget);
    }
    QStyleOptionViewItem text(opt);
    text.rect.setLeft(text.rect.left() + textInset(opt.fontMetrics.height()));
    // Without these states the base paint would draw a second panel covering only the inset text
    // rect.
    text.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    QStyledItemDelegate::paint(painter, text, index);

    // m_combo is a QPointer, so once the combo is gone no check mark is drawn.
    if (m_combo && index.row() == m_combo->currentIndex()) {
        const QIcon::Mode mode = (option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        m_checkIcon.paint(painter, check, Qt::AlignCenter, mode, QIcon::Off);
    }
}
