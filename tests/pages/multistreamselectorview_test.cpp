/*
 * Tests the page that lists the tracks of a multi-stream file with thumbnails and lets the user
 * pick one. It covers the Load and Cancel buttons, double-click on the list, the list's selection
 * and scrolling setup, the delegate's size hints, and how selected and unselected thumbnails are
 * painted. The fixture fills a QStandardItemModel with rows carrying a title, a thumbnail and
 * video and audio stream indexes under the extractor's roles, gives it to the page, and finds the
 * list view inside it.
 */
#include "analysis/trackthumbnailextractor.h"
#include "pages/multistreamlistview.h"
#include "pages/multistreamselectorview.h"
#include "shownwidget.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One row of test data. An audio value of -1 is passed through unchanged to the signals, as the
// Load test shows.
struct Track {
    QString title;
    int video;
    int audio;
    QImage thumbnail;
};

// A 320x180 image in a single colour, so pixel counts can tell the painted picture apart from the
// frame or the veil.
QImage solidThumbnail(QColor color)
{
    QImage image(320, 180, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

// Appends one row per track, so a second call adds rows after the existing ones.
void fill(QStandardItemModel& model, const std::vector<Track>& tracks)
{
    for (const Track& track : tracks) {
        auto* item = new QStandardItem(track.title);
        item->setData(track.thumbnail, TrackThumbnailExtractor::ThumbnailRole);
        item->setData(track.video, TrackThumbnailExtractor::VideoStreamIndexRole);
        item->setData(track.audio, TrackThumbnailExtractor::AudioStreamIndexRole);
        model.appendRow(item);
    }
}

class MultistreamPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Row 1 has audio -1 and row 2 a null thumbnail. The model is set after the resize.
        fill(model, {{"Front camera", 1, 0, solidThumbnail(Qt::blue)},
                     {"Track 2", 3, -1, solidThumbnail(Qt::blue)},
                     {"Track 3", 4, 0, QImage()}});
        page.resize(640, 900);
        page.setModel(&model);
        // The ASSERT in SetUp stops the test if the page holds no list view.
        list = page.findChild<MultistreamListView*>();
        ASSERT_NE(list, nullptr);
    }

    // Buttons are looked up by object name, not by their text.
    QPushButton* button(const char* name) const { return page.findChild<QPushButton*>(QLatin1String(name)); }

    // Selects one whole row programmatically and replaces any previous selection.
    void select(int row) const
    {
        list->selectionModel()->select(model.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QStandardItemModel model;
    MultistreamSelectorView page;
    MultistreamListView* list = nullptr;
};

TEST_F(MultistreamPageTest, LoadAnnouncesTheSelectedPairAndCancelAnnouncesCancel)
{
    QSignalSpy selected(&page, &MultistreamSelectorView::streamSelected);
    QSignalSpy cancelled(&page, &MultistreamSelectorView::cancel);
    ASSERT_NE(button("multistreamLoad"), nullptr);
    EXPECT_EQ(button("multistreamLoad")->text(), QStringLiteral("Load"));
    EXPECT_EQ(button("multistreamCancel")->text(), QStringLiteral("Cancel"));

    button("multistreamLoad")->click(); // nothing selected yet
    EXPECT_EQ(selected.count(), 0);

    select(1);
    button("multistreamLoad")->click();
    select(0);
    button("multistreamLoad")->click();
    ASSERT_EQ(selected.count(), 2);
    // Each signal carries the selected row's video and audio indexes: row 1 gives (3, -1), then
    // row 0 gives (1, 0).
    EXPECT_EQ(selected.at(0), (QList<QVariant>{3, -1}));
    EXPECT_EQ(selected.at(1), (QList<QVariant>{1, 0}));
    EXPECT_EQ(cancelled.count(), 0);

    button("multistreamCancel")->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(selected.count(), 2);
}

TEST_F(MultistreamPageTest, DoubleClickSelectsAndAnnouncesOpenMedia)
{
    ASSERT_TRUE(testsupport::showExposed(page));
    QSignalSpy open(list, &MultistreamListView::openMedia);
    const QRect rect = list->visualRect(model.index(1, 0));
    // The single click selects row 1 first; the double click on the same point then emits
    // openMedia once with that row's pair.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0), (QList<QVariant>{3, -1}));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));
}

TEST_F(MultistreamPageTest, ListIsSetUpForSingleWholeRowSelectionAndPixelScrolling)
{
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(testsupport::showExposed(page));
    const QRect viewport = list->viewport()->geometry();
    // The viewport is inset 24 pixels at left and top. On the right the inset is 24 plus the
    // scrollbar's width, but only while the scrollbar is visible.
    EXPECT_EQ(viewport.topLeft(), QPoint(24, 24));
    EXPECT_EQ(list->width() - viewport.right() - 1, 24 + (list->verticalScrollBar()->isVisible() ? list->verticalScrollBar()->width() : 0));
    EXPECT_EQ(list->verticalScrollBar()->singleStep(), 8);
}

TEST_F(MultistreamPageTest, ItemSizeReservesTitleThumbnailAndGap)
{
    const QString wide(80, QLatin1Char('W'));
    // Adds rows 3 and 4 after the three from SetUp, so row 3 has the 80-character title and row 4
    // is the last row.
    fill(model, {{wide, 5, 0, solidThumbnail(Qt::white)}, {"Track 5", 6, 0, solidThumbnail(Qt::white)}});
    const QAbstractItemDelegate* delegate = list->itemDelegate();
    const QFontMetrics metrics{QFont()};
    const int line = metrics.height();
    const auto hint = [&](int row) { return delegate->sizeHint(QStyleOptionViewItem(), model.index(row, 0)); };

    // Heights add one font line, 108, 8 and 12; row 4 lacks only the 12, which is the gap below an
    // item. Width is 320 unless the title is wider, as row 3's is.
    EXPECT_EQ(hint(0), QSize(320, line + 108 + 8 + 12));
    EXPECT_EQ(hint(2), QSize(320, line + 108 + 8 + 12)); // a null thumbnail still reserves its box
    EXPECT_EQ(hint(3).width(), metrics.horizontalAdvance(wide));
    EXPECT_EQ(hint(4), QSize(320, line + 108 + 8)); // the last item has no gap below it
}

TEST_F(MultistreamPageTest, SelectedThumbnailIsFramedOthersAreVeiled)
{
    ASSERT_TRUE(testsupport::showExposed(page));
    select(0);
    // Converting to RGB32 makes the pixel() comparisons exact colour matches.
    const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const auto countIn = [&](const QRect& rect, auto predicate) {
        int count = 0;
        // The loops are clamped to the image, so an item rect partly outside the viewport is
        // counted only where it is visible.
        for (int y = std::max(0, rect.top()); y <= std::min(shot.height() - 1, rect.bottom()); ++y)
            for (int x = std::max(0, rect.left()); x <= std::min(shot.width() - 1, rect.right()); ++x)
                count += predicate(QColor(shot.pixel(x, y))) ? 1 : 0;
        return count;
    };
    const auto isFrame = [](QColor c) { return c == QColor(0xCE, 0xF5, 0x3A); };
    const auto isBlue = [](QColor c) { return c == QColor(0, 0, 255); };
    // Blue under the veil of black at alpha 90 becomes (0, 0, 165).
    const auto isVeiled = [](QColor c) { return c.red() == 0 && c.green() == 0 && std::abs(c.blue() - 165) <= 2; };
    const QColor highlight = list->palette().color(QPalette::Highlight);
    const auto isHighlight = [&](QColor c) { return c == highlight; };

    const QRect selected = list->visualRect(model.index(0, 0));
    const QRect unselected = list->visualRect(model.index(1, 0));
    // The thresholds are lower bounds. 150 x 90 is less than the 192 x 108 picture, so most of the
    // picture, not all of it, has to match.
    EXPECT_GT(countIn(selected, isFrame), 4 * 150); // a 4-pixel frame around a 192 x 108 picture
    EXPECT_GT(countIn(selected, isBlue), 150 * 90);
    EXPECT_EQ(countIn(selected, isVeiled), 0);
    EXPECT_EQ(countIn(unselected, isFrame), 0);
    EXPECT_EQ(countIn(unselected, isBlue), 0);
    EXPECT_GT(countIn(unselected, isVeiled), 150 * 90);
    // No pixel of the selected item uses the palette's highlight, so selection is shown only by
    // the frame.
    EXPECT_EQ(countIn(selected, isHighlight), 0);
}

} // namespace
