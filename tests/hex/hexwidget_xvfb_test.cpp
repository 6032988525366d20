/*
 * Checks on a shown window that a hex view over a sparse 40 GiB file reaches its last line both by
 * Ctrl+End and by dragging the vertical scroll bar's slider past the bottom. The file is sized to
 * 40 << 30 bytes with a 16-byte marker written at its very end, so the last dump line starts at
 * offset 0x9FFFFFFF0 and shows the marker in hex and as text. A screenshot of the view is saved as
 * an artefact after both checks.
 */
#include "hex/hexcursor.h"
#include "hex/hexdocument.h"
#include "hex/hexwidget.h"

#include "fixtures.h"
#include "shownwidget.h"

#include <QFile>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fills a style option with the bar's current range, position and steps so the style reports where
// it draws the slider; its centre is where the drag begins.
QPoint sliderCentre(QScrollBar* bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
}

} // namespace

TEST(HexWidgetOnScreen, AFortyGibibyteFileShowsItsLastLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("forty.bin"));
    // 40 << 30 is 42,949,672,960 bytes, 0xA00000000, so the marker at size - 16 starts at
    // 0x9FFFFFFF0, the offset expected on the last line.
    const qint64 size = qint64(40) << 30;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        ASSERT_TRUE(f.seek(size - 16));
        ASSERT_EQ(f.write("END-OF-EVIDENCE!"), 16);
    }
    HexDocument* document = HexDocument::fromLargeFile(path, nullptr);
    ASSERT_TRUE(document);
    HexWidget view;
    view.setDocument(document);
    view.setReadOnly(true);
    ASSERT_TRUE(testsupport::showExposed(view, QSize(900, 600)));
    view.setFocus();

    // Ctrl+End takes the cursor to the last byte, which must scroll the page so its last line is
    // the file's last 16 bytes.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QStringList page = view.pageText();
    EXPECT_EQ(page.last(), QStringLiteral(" 9FFFFFFF0  45 4E 44 2D 4F 46 2D 45 56 49 44 45 4E 43 45 21  END-OF-EVIDENCE!"));

    // Back to offset 0 so the drag below starts from the top and the end is reached only through
    // the scroll bar.
    view.hexCursor()->move(0);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QPoint from = sliderCentre(bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // Moves in 40-pixel steps to 40 pixels below the bar, so the slider is pushed past its end and
    // must settle at the maximum.
    for (int y = from.y(); y <= bar->height() + 40; y += 40)
        QTest::mouseMove(bar, QPoint(from.x(), y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(from.x(), bar->height() + 40));
    EXPECT_EQ(bar->value(), bar->maximum());
    page = view.pageText();
    EXPECT_TRUE(page.last().endsWith(QStringLiteral("END-OF-EVIDENCE!"))) << page.last().toStdString();
    EXPECT_TRUE(page.last().startsWith(QStringLiteral(" 9FFFFFFF0 ")));

    // A short wait lets pending paints finish before the view is grabbed.
    QTest::qWait(50);
    view.grab().save(fixtures::artefactPath(QStringLiteral("hexwidget-forty-gibibytes.png")));
}
