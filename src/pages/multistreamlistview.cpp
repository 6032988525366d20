/*
 * Shows a file's tracks as a list. Each row is its word-wrapped title with the row's ThumbnailRole
 * image beneath, scaled to fit a box 108 pixels high. The delegate both paints and measures rows
 * from the display text and the thumbnail, using the same constants so each row reserves the room
 * it paints. The view installs the delegate, allows a single row to be selected, scrolls by pixel,
 * and turns a double-click on a row holding both stream index roles into openMedia.
 */
#include "pages/multistreamlistview.h"

#include "analysis/trackthumbnailextractor.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace multistreamlist {

// Space left under every row but the last; counted in sizeHint and cut from the rect paint draws
// in.
constexpr int kGapBelowItem = 12;
constexpr int kTitleToThumbnail = 8;
constexpr int kThumbnailBoxHeight = 108;
// The width sizeHint wraps the title and scales the thumbnail to; the width actually painted comes
// from the row's rect.
constexpr int kMeasureWidth = 320;
constexpr QRgb kTitleColor = 0xFFFFFFFF;
constexpr QRgb kSelectionFrameColor = 0xFFCEF53A;
constexpr int kSelectionFrameWidth = 4;
// Half the pen width: a 4-pixel pen centred on a rect moved 2 pixels inward keeps the whole stroke
// inside the thumbnail.
constexpr int kSelectionFrameInset = 2;
// The alpha of the black laid over unselected thumbnails, out of 255.
constexpr int kVeilAlpha = 90;
constexpr int kViewportMargin = 24;
constexpr int kScrollStep = 8;

bool hasGapBelow(const QModelIndex& index)
{
    // True for every row but the last under its parent: with 3 rows, rows 0 and 1 get the gap and
    // row 2 does not. An index without a model gets none.
    return index.model() && index.row() < index.model()->rowCount(index.parent()) - 1;
}

QImage thumbnailOf(const QModelIndex& index)
{
    // Null when the row has no image in that role; callers then draw or reserve no picture.
    return index.data(TrackThumbnailExtractor::ThumbnailRole).value<QImage>();
}

// The title's height word-wrapped to `width`, never less than one line.
int titleHeight(const QFontMetrics& metrics, const QString& title, int width)
{
    // A zero-height rect lets boundingRect grow downward to the wrapped height; the max keeps one
    // line's height for an empty title.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, title);
    return std::max(bounds.height(), metrics.height());
}

} // namespace multistreamlist

// Paints one track: its title, then its thumbnail, framed when selected and veiled otherwise.
// The style paints hover but never the selection colour.
class MultistreamItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using namespace multistreamlist;
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // The selection is remembered and cleared from the option, so the style draws the
        // background and hover only; the selection is shown by the frame instead.
        const bool selected = item.state & QStyle::State_Selected;
        item.state &= ~QStyle::State_Selected;

        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, option.widget);

        QRect rect = item.rect;
        // Paints above the gap, so the gap stays empty.
        if (hasGapBelow(index))
            rect.setBottom(rect.bottom() - kGapBelowItem);

        const QString title = index.data(Qt::DisplayRole).toString();
        const QImage thumbnail = thumbnailOf(index);

        painter->setPen(QColor::fromRgba(kTitleColor));
        const QFontMetrics metrics(option.font);
        // The same wrapped height sizeHint reserves, here at the row's real width.
        const QRect textRect(rect.topLeft(), QSize(rect.width(), titleHeight(metrics, title, rect.width())));
        painter->setFont(option.font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);

        if (!thumbnail.isNull()) {
            // Fits inside the row width and 108 pixels, keeping the shape: a 1920x1080 image in a
            // 320-wide row becomes 192x108.
            const QSize size = thumbnail.size().scaled(rect.width(), kThumbnailBoxHeight, Qt::KeepAspectRatio);
            const QRect target(QPoint(rect.left(), textRect.bottom() + kTitleToThumbnail), size);
            painter->drawImage(target, thumbnail);
            if (selected) {
                painter->setPen(QPen(QColor::fromRgba(kSelectionFrameColor), kSelectionFrameWidth));
                painter->setBrush(Qt::NoBrush);
                // Drawn after the image, on top of it, with no fill, so the picture stays visible
                // inside the frame.
                painter->drawRect(target.adjusted(kSelectionFrameInset, kSelectionFrameInset, -kSelectionFrameInset,
                                                  -kSelectionFrameInset));
            } else {
                // Darkens unselected thumbnails, so the selected one stands out.
                painter->fillRect(target, QColor(0, 0, 0, kVeilAlpha));
            }
        }
        // Undoes the pen, brush, font and antialiasing set here, so the next item starts from the
        // view's painter state.
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using namespace multistreamlist;
        const QVariant fontValue = index.data(Qt::FontRole);
        // Measures with the row's FontRole font, or a default QFont when the row gives none.
        const QFont font = fontValue.canConvert<QFont>() ? fontValue.value<QFont>() : QFont();
        const QFontMetrics metrics(font);
        const QString title = index.data(Qt::DisplayRole).toString();
        const int textHeight = titleHeight(metrics, title, kMeasureWidth);
        const int pictureHeight = thumbnailOf(index).size().scaled(kMeasureWidth, kThumbnailBoxHeight, Qt::KeepAspectRatio).height();
        // At least 320, wider when the unwrapped title is longer.
        const int width = std::max(kMeasureWidth, metrics.horizontalAdvance(title));
        // For a one-line title of 17 pixels, a 108-pixel picture and a row below: 17 + 108 + 8 +
        // 12 = 145.
        const int height = textHeight + pictureHeight + kTitleToThumbnail + (hasGapBelow(index) ? kGapBelowItem : 0);
        return {width, height};
    }
};

class MultistreamListViewPrivate
{
public:
    MultistreamListViewPrivate(MultistreamListView* owner)
        : q(owner)
        , delegate(new MultistreamItemDelegate(owner))
    {
    }

    void onDoubleClicked(const QModelIndex& index)
    {
        // Ignores invalid indexes, such as a double-click on empty space.
        if (index.row() < 0 || index.column() < 0 || !index.model())
            return;
        bool videoOk = false;
        bool audioOk = false;
        const int video = index.data(TrackThumbnailExtractor::VideoStreamIndexRole).toInt(&videoOk);
        const int audio = index.data(TrackThumbnailExtractor::AudioStreamIndexRole).toInt(&audioOk);
        // Both roles must convert to int; a row lacking either emits nothing.
        if (videoOk && audioOk)
            emit q->openMedia(video, audio);
    }

    MultistreamListView* q;
    MultistreamItemDelegate* delegate; // owned by the view as its QObject child
};

MultistreamListView::MultistreamListView(QWidget* parent)
    : QListView(parent)
    , d(std::make_unique<MultistreamListViewPrivate>(this))
{
    using namespace multistreamlist;
    setObjectName(QStringLiteral("MultistreamListView"));
    setItemDelegate(d->delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows differ in height with their title and thumbnail, so each is measured on its own.
    setUniformItemSizes(false);
    setWordWrap(true);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(kViewportMargin, kViewportMargin, kViewportMargin, kViewportMargin);
    setSpacing(0);
    // Rows are tall, so per-pixel scrolling with 8-pixel steps moves through them smoothly rather
    // than a whole row at a time.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(kScrollStep);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { d->onDoubleClicked(index); });
}

MultistreamListView::~MultistreamListView() = default;
