/*
 * Measures and paints the rows of a SectionTreeView. sizeHint starts from the standard height and
 * reshapes it by row kind and row number through the geometry functions. paint copies the option,
 * fills it from the model, forces every text role to the view's textColor and then hands sections
 * to paintSection and items to paintItem. paintItem draws according to the view's hover mode and
 * pressed index. The free helpers draw single-line text with a palette role chosen from the row's
 * state, and fill or stroke rounded pills of a fixed pixel radius.
 */
#include "widgets/sectiontreeviewdelegate.h"

#include "widgets/sectiontreegeometry.h"
#include "widgets/sectiontreeview.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace sectiontreedelegate {

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    // Falls back to the application style when the option carries no widget.
    return option.widget ? option.widget->style() : QApplication::style();
}

void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect, Qt::Alignment alignment,
                  const QString& text)
{
    painter->save();
    painter->setFont(option.font);
    // Disabled rows take the Disabled colour group and selected rows the HighlightedText role.
    // Because paint sets all of these to the view's text colour, the pen colour does not change
    // for rows painted through paint.
    const QPalette::ColorGroup group = option.state.testFlag(QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
    const QPalette::ColorRole role = option.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->setPen(option.palette.color(group, role));
    // With TextSingleLine, line breaks in the text are drawn as spaces.
    painter->drawText(rect, int(alignment | Qt::TextSingleLine), text);
    painter->restore();
}

void fillPill(QPainter* painter, const QRect& rect, const QColor& colour)
{
    // An invalid colour means no fill, so callers can pass QColor() for "nothing", as mode 2 does
    // for items that are not pressed.
    if (!colour.isValid())
        return;
    QPainterPath path;
    // AbsoluteSize makes the corner radius a pixel count rather than a percentage of the
    // rectangle.
    path.addRoundedRect(rect, sectiontreegeometry::kPillRadius, sectiontreegeometry::kPillRadius, Qt::AbsoluteSize);
    painter->fillPath(path, colour);
}

void strokePill(QPainter* painter, const QRect& rect, const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    // A cosmetic pen keeps its width in device pixels under any painter transform.
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(rect, sectiontreegeometry::kPillRadius, sectiontreegeometry::kPillRadius);
}

} // namespace sectiontreedelegate

using namespace sectiontreedelegate;

SectionTreeViewDelegate::SectionTreeViewDelegate(SectionTreeView* view)
    : QStyledItemDelegate(view)
{
}

SectionTreeView* SectionTreeViewDelegate::view() const
{
    // The delegate's parent is the view passed to its constructor. qobject_cast yields null for
    // any other parent, which routes paint and sizeHint to the standard paths.
    return qobject_cast<SectionTreeView*>(parent());
}

QSize SectionTreeViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const SectionTreeView* tree = view();
    if (!tree)
        return size;
    // The row number is passed so that an item that is the first child of its section can get a
    // different height. Rows that are neither sections nor items keep the standard height.
    if (tree->isSection(index))
        size.setHeight(sectiontreegeometry::rowHeight(true, size.height(), index.row()));
    else if (tree->isItem(index))
        size.setHeight(sectiontreegeometry::rowHeight(false, size.height(), index.row()));
    return size;
}

void SectionTreeViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const SectionTreeView* tree = view();
    if (!tree || !index.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // initStyleOption copies the model's text, icon, font and decoration size into the copy.
    // paintSection reads the text and icon from it.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QColor text = tree->textColor(index);
    // Setting the colour for every colour group means selected, inactive and disabled rows all use
    // the view's text colour.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText, QPalette::ButtonText})
        opt.palette.setColor(QPalette::All, role, text);

    if (tree->isSection(index))
        paintSection(painter, opt, index);
    else if (tree->isItem(index))
        paintItem(painter, opt, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

void SectionTreeViewDelegate::paintSection(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QStyle* style = styleOf(option);
    const QRect r = sectiontreegeometry::sectionRect(option.rect);

    // Text and icon are removed so the style draws only the row panel, with its selection and
    // hover look. The icon and text are then placed by hand at the section's own offsets.
    QStyleOptionViewItem panel = option;
    panel.rect = r;
    panel.text.clear();
    panel.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);

    // The value -1 tells sectionTextLeft that there is no icon.
    int iconSize = -1;
    if (!option.icon.isNull()) {
        // An explicit decoration size wins; otherwise the style's small-icon size is used. Only
        // the width is used, and the icon is drawn in a square slot.
        iconSize = option.decorationSize.isValid() ? option.decorationSize.width()
                                                   : style->pixelMetric(QStyle::PM_SmallIconSize, &option, option.widget);
        QIcon::Mode mode = QIcon::Normal;
        if (option.state.testFlag(QStyle::State_Selected))
            mode = QIcon::Selected;
        else if (!option.state.testFlag(QStyle::State_Enabled))
            mode = QIcon::Disabled;
        // An expanded section draws its icon's On state, so one icon can show open and closed
        // looks.
        const QIcon::State state = option.state.testFlag(QStyle::State_Open) ? QIcon::On : QIcon::Off;
        option.icon.paint(painter, sectiontreegeometry::sectionIconRect(r, iconSize), Qt::AlignCenter, mode, state);
    }
    const int x = sectiontreegeometry::sectionTextLeft(r, iconSize);
    // The text runs from x to the section's right edge inclusive. For example, with r spanning x =
    // 0 to 199 and x = 40, the width is 199 - 40 + 1 = 160.
    const QRect textRect(x, r.top(), r.right() - x + 1, r.height());
    drawItemText(painter, option, textRect, Qt::AlignLeft | Qt::AlignVCenter, option.text);
}

void SectionTreeViewDelegate::paintItem(QPainter* painter, QStyleOptionViewItem opt, const QModelIndex& index) const
{
    const SectionTreeView* tree = view();
    QStyle* style = styleOf(opt);
    // The text comes straight from DisplayRole and is measured with the option's font to size the
    // item.
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(opt.font);
    const bool hovered = opt.state.testFlag(QStyle::State_MouseOver);
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    // Compared with the view's persistent pressed index, so only the item the left button went
    // down on and still holds counts as pressed.
    const bool pressed = tree->pressedIndex().isValid() && tree->pressedIndex() == index;

    // With the features cleared, the style lays out no check box, decoration or alternate-row look
    // for the item in modes 0 and 1.
    opt.features = QStyleOptionViewItem::None;
    // The rectangle is cut to the text's width, so eliding is turned off and the text is centred
    // whole.
    opt.textElideMode = Qt::ElideNone;
    opt.displayAlignment = Qt::AlignCenter;
    const int textWidth = metrics.size(Qt::TextSingleLine, text).width();
    // From here on the option's rectangle is the narrowed item area, so the style's panel in modes
    // 0 and 1 hugs the text instead of the full row.
    opt.rect = sectiontreegeometry::itemRect(opt.rect, index.row(), textWidth);
    const QRect rect = opt.rect;
    // Missing check-state data converts to false, so such items get State_Off.
    opt.state.setFlag(QStyle::State_On, index.data(Qt::CheckStateRole).toBool());
    opt.state.setFlag(QStyle::State_Off, !index.data(Qt::CheckStateRole).toBool());

    switch (tree->hoverMode()) {
    case 0:
        // In mode 0 the style draws the whole item, including its own hover and selection looks.
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        break;
    case 1:
        // The grey background appears only under a hovered item that is not selected. Selected
        // items keep the style's selection panel.
        if (hovered && !selected) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor::fromRgb(sectiontreegeometry::kGrey));
            painter->drawRoundedRect(sectiontreegeometry::hoverBackgroundRect(rect), sectiontreegeometry::kPillRadius,
                                     sectiontreegeometry::kPillRadius);
            painter->restore();
        }
        // Clearing the flag keeps the style's own hover highlight from drawing over the grey
        // background.
        opt.state.setFlag(QStyle::State_MouseOver, false);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        break;
    case 2: {
        // In mode 2 the hover state reaches only the outline colour through the copy below. The
        // style is not asked to draw the item.
        opt.state.setFlag(QStyle::State_MouseOver, false);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect pill = sectiontreegeometry::pillRect(rect, metrics.horizontalAdvance(text), metrics.height());
        QStyleOptionViewItem outlined = opt;
        outlined.state.setFlag(QStyle::State_MouseOver, hovered);
        // Only the pressed item gets a dark fill beneath its outline; QColor() makes fillPill skip
        // the fill.
        fillPill(painter, pill, pressed ? QColor::fromRgb(sectiontreegeometry::kDark) : QColor());
        // The outline is 2 px and its colour comes from the view's virtual rowColor, so subclasses
        // can change it.
        strokePill(painter, pill, tree->rowColor(outlined, index), 2.0);
        painter->restore();
        drawItemText(painter, opt, rect, Qt::AlignCenter, text);
        break;
    }
    case 3: {
        // The style's panel is drawn with selection and hover cleared. In this mode those states
        // show only through the pill's fill.
        QStyleOptionViewItem q = opt;
        q.state.setFlag(QStyle::State_Selected, false);
        q.state.setFlag(QStyle::State_MouseOver, false);
        QStyleOptionViewItem panel = q;
        panel.text.clear();
        panel.icon = QIcon();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, q.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect pill = sectiontreegeometry::pillRect(rect, metrics.horizontalAdvance(text), metrics.height());
        const QColor fill = sectiontreegeometry::pillFillColor(pressed, selected, hovered);
        // When there is no fill, meaning neither pressed, selected nor hovered, a thin 1 px dark
        // outline is drawn instead.
        if (fill.isValid())
            fillPill(painter, pill, fill);
        else
            strokePill(painter, pill, QColor::fromRgb(sectiontreegeometry::kDark), 1.0);
        painter->restore();
        // The text is drawn last, over the pill, centred on the narrowed item rectangle.
        drawItemText(painter, q, q.rect, Qt::AlignCenter, text);
        break;
    }
    default:
        // Any other hover mode leaves items unpainted.
        break;
    }
}
