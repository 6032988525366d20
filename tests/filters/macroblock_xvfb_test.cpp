// Needs a real X display: Analyze -> Macroblock is chosen in the main window's menu over the
// H.264 fixture, and the view is captured (kept as "macroblock-view.png" in the artefact folder).
#include "windowtestsupport.h"

#include "context/menumodel.h"
#include "context/holvikfilterfactory.h"
#include "filters/filterstack.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/menutreeview.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "view/playerrenderer.h"
#include "shownwidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Searches only two levels: each top-level row is taken as a category and its direct children as
// leaves. The first leaf whose node type is a filter and whose filter id is MOTION_VECTOR is
// returned, so the match rests on the id, not on the text shown.
QModelIndex macroblockLeaf(const QAbstractItemModel& menu)
{
    for (int category = 0; category < menu.rowCount(); ++category) {
        const QModelIndex parent = menu.index(category, 0);
        for (int row = 0; row < menu.rowCount(parent); ++row) {
            const QModelIndex leaf = menu.index(row, 0, parent);
            if (leaf.data(MenuModel::NodeTypeRole).toInt() == MenuModel::FilterType
                && leaf.data(MenuModel::FilterIdRole).toInt() == int(ImageFilter::MOTION_VECTOR))
                return leaf;
        }
    }
    // An invalid index when nothing matches, which the test's isValid assertion then reports.
    return {};
}

// Pixels whose colour is clearly not grey.
int colouredPixels(const QImage& image)
{
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Saturation and value are on Qt's 0–255 scale. A grey has saturation 0 and a fully
            // transparent premultiplied pixel has value 0, so neither counts, and the value floor
            // keeps near-black pixels with unstable hue out.
            if (c.hsvSaturation() > 80 && c.value() > 40)
                ++coloured;
        }
    return coloured;
}

TEST(MacroblockOnScreen, TheMenuTurnsThePausedPictureGreyWithColouredBlocks)
{
    // Grabbing the screen needs a real windowing system, so the offscreen platform skips the test.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    // The factory is installed before the window is built and cleared only after the inner scope
    // has destroyed the window and the context, so nothing built from it outlives the installed
    // instance.
    HolvikFilterFactory factory;
    FilterFactory::setInstance(&factory);
    {
        QuietContext q;
        MainWindow window(q.ctx);
        ASSERT_TRUE(testsupport::showExposed(window, QSize(1200, 700)));

        Player* player = q.ctx->player();
        q.ctx->openVideo(fixtures::path(fixtures::Media::IndexedH264));
        QTRY_COMPARE_WITH_TIMEOUT(player->loadingState(), Player::LOADED, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(player->currentPicture() && player->currentPicture()->frameNumber == 0, 10000);
        // A predicted picture: the first one carries no motion.
        player->seekFrame(4, Player::PRECISE);
        QTRY_VERIFY_WITH_TIMEOUT(player->currentPicture() && player->currentPicture()->frameNumber == 4, 10000);
        // Frame 4 must be predicted, otherwise there is no motion side data to draw.
        ASSERT_NE(player->currentPicture()->source->pict_type, AV_PICTURE_TYPE_I);

        auto* menu = window.findChild<MenuTreeView*>(QStringLiteral("menu"));
        ASSERT_NE(menu, nullptr);
        const QModelIndex leaf = macroblockLeaf(*menu->model());
        ASSERT_TRUE(leaf.isValid());
        EXPECT_EQ(leaf.parent().data().toString(), QStringLiteral("Analyze"));
        // Expanding and scrolling first, then processing events, lets the view lay the leaf out so
        // that its visual rectangle is a real on-screen point for the click.
        menu->expand(leaf.parent());
        menu->scrollTo(leaf);
        QApplication::processEvents();
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualRect(leaf).center());

        // The paused picture is drawn again: grey, with the blocks on its overlay.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Success is judged on the player's own picture: it must still be frame 4 and
                // carry an overlay with more than 1000 coloured pixels, showing the filter ran on
                // the paused picture.
                const PictureDataPtr picture = player->currentPicture();
                return picture && picture->frameNumber == 4 && picture->hasOverlay() && colouredPixels(picture->overlay) > 1000;
            }(),
            15000);
        const PictureDataPtr picture = player->currentPicture();
        // Applying the filter must not move playback.
        EXPECT_EQ(player->frameNumber(), 4u);

        ASSERT_TRUE(window.privatePart()->renderer);
        QWidget* view = window.privatePart()->renderer->videoWidget();
        // grabWindow with window id 0 reads the whole screen in global coordinates, hence mapping
        // the widget's origin.
        const QPoint origin = view->mapToGlobal(QPoint(0, 0));
        QPixmap shot;
        // Once painted, the blocks are on the screen.
        const bool drawn = QTest::qWaitFor(
            [&] {
                // Grabbed again on every poll, because the widget paints after the overlay is
                // ready.
                shot = view->screen()->grabWindow(0, origin.x(), origin.y(), view->width(), view->height());
                return !shot.isNull() && colouredPixels(shot.toImage()) > 1000;
            },
            10000);
        ASSERT_FALSE(shot.isNull());
        // Saved before the expectation, so the image is kept whether the check passes or fails.
        shot.save(fixtures::artefactPath(QStringLiteral("macroblock-view.png")));
        EXPECT_TRUE(drawn) << "the blocks are on the screen: " << colouredPixels(shot.toImage()) << " coloured pixels";
    }
    FilterFactory::setInstance(nullptr);
}

} // namespace
