// The geometry filters in the program's own window: chosen from the menu tree, given their
// values as a session gives them, run by the player on a 1920 × 1080 clip, saved and reopened.
#include "windowtestsupport.h"

#include "context/menumodel.h"
#include "filters/filterstack.h"
#include "filters/perspectiverotation.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/resizefilter.h"
#include "filters/resizefiltersizeparam.h"
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/menutreeview.h"
#include "utils/picturedata.h"
#include "player/player.h"

#include <QApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Five 1920 × 1080 pictures.
QString geometryMenuClip()
{
    // The test treats an empty path as no clip; the arguments ask for five 1920 × 1080 yuv420p
    // frames.
    return fixtures::generate(QStringLiteral("geometry-1080p.mp4"),
                              {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v", "5", "-c:v",
                               "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// The leaf `leaf` under the top-level entry `category` of the window's menu tree.
QModelIndex geometryMenuLeaf(QAbstractItemModel* model, const QString& category, const QString& leaf)
{
    // Only top-level entries and their direct children are searched; the first leaf with a
    // matching text wins, and an invalid index is returned when none matches.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex top = model->index(row, 0);
        if (top.data().toString() != category)
            continue;
        for (int child = 0; child < model->rowCount(top); ++child)
            if (model->index(child, 0, top).data().toString() == leaf)
                return model->index(child, 0, top);
    }
    return {};
}

// Polls for up to 20 seconds and returns false on timeout, so a chain that never yields the size
// fails the caller's assertion rather than hanging.
bool geometryPictureIs(Player* player, QSize size)
{
    return QTest::qWaitFor(
        [&] {
            const PictureDataPtr picture = player->currentPicture();
            return picture && picture->frame && QSize(picture->frame->width, picture->frame->height) == size;
        },
        20000);
}

TEST(GeometryFiltersInTheWindow, ChosenFromTheMenuRunOnTheClipAndComeBackWithTheSession)
{
    QuietContext q;
    MainWindow window(q.ctx);
    // The private part exposes the menu view, whose clicked signal stands in for a user's click on
    // a menu entry.
    MainWindowPrivate* d = window.privatePart();
    const QString clip = geometryMenuClip();
    ASSERT_FALSE(clip.isEmpty());
    Player* player = q.ctx->player();
    q.ctx->openVideo(clip);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player->loadingState() == Player::LOADED && player->currentPicture(); }, 30000));
    ASSERT_TRUE(geometryPictureIs(player, {1920, 1080}));

    FilterStack* stack = q.ctx->filterStack();
    ASSERT_TRUE(d->menuView);
    QAbstractItemModel* menu = d->menuView->model();
    struct Pick {
        const char* category;
        const char* leaf;
        ImageFilter::ImageFilterId id;
        QJsonObject params; // as a session would give them, until the editors set them
    };
    const Pick picks[] = {
        {"Process", "Perspective", ImageFilter::PERSPECTIVE,
         QJsonObject{{"angle", QJsonObject{{"name", "Angle"}, {"enabled", true}, {"value", 4.0}}},
                     {"shiftV", QJsonObject{{"name", "Shift Vertical"}, {"enabled", true}, {"value", 0.125}}},
                     {"shiftH", QJsonObject{{"name", "Shift Horizontal"}, {"enabled", true}, {"value", 0.0}}},
                     {"perspectiveEdit", QJsonObject{{"name", "Edit visual guide"}, {"enabled", true}}}}},
        {"Edit", "Resize", ImageFilter::RESIZE, {}},
        {"Edit", "Rotate", ImageFilter::ROTATE,
         QJsonObject{{"angle", QJsonObject{{"name", "Angle"}, {"enabled", true}, {"value", 30.0}}}}},
    };
    // Each click must append exactly one row, so the new filter is found at the row count taken
    // before the click.
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.leaf);
        const QModelIndex leaf = geometryMenuLeaf(menu, QString::fromLatin1(pick.category), QString::fromLatin1(pick.leaf));
        ASSERT_TRUE(leaf.isValid());
        const int rows = stack->rowCount();
        emit d->menuView->clicked(leaf);
        ASSERT_EQ(stack->rowCount(), rows + 1);
        const std::shared_ptr<ImageFilter> filter = stack->filterAtRow(rows);
        ASSERT_EQ(filter->id(), pick.id);
        // Resize is given no parameters and keeps its defaults, which the test later finds to be
        // the clip's own 1920 × 1080.
        if (!pick.params.isEmpty()) {
            ASSERT_TRUE(filter->paramsFromJson(pick.params));
        }
        // The editor's Apply.
        filter->setIsApplied(true);
    }
    // With no row being edited, all three applied filters run on the next picture.
    stack->setEditIndex(-1);
    ASSERT_EQ(stack->rowCount(), 4); // the clip's conversion first

    // The paused player shows its picture again through the new chain: turned by 30° onto
    // the bounding box.
    player->nextFrame();
    // With a 30° turn, 1920 · cos 30° + 1080 · sin 30° ≈ 1662.8 + 540 = 2202 and 1920 · sin 30° +
    // 1080 · cos 30° ≈ 960 + 935.3 = 1895, truncated to whole pixels.
    ASSERT_TRUE(geometryPictureIs(player, {2202, 1895}));
    // Row 0 is the conversion and row 1 the perspective filter, so the resize sits at row 2.
    const auto resize = std::dynamic_pointer_cast<ResizeFilter>(stack->filterAtRow(2));
    ASSERT_TRUE(resize);
    EXPECT_EQ(resize->sizeParam()->width(), 1920);
    EXPECT_EQ(resize->sizeParam()->height(), 1080);

    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("geometry.holvik"));
    q.ctx->saveSession(session);
    ASSERT_EQ(q.ctx->sessionUrl(), session);
    // Waiting for the player to unload and the stack to empty ensures that everything seen after
    // reopening comes from the saved file.
    q.ctx->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->loadingState() == Player::UNLOADED && stack->rowCount() == 0; }, 10000));

    q.ctx->openSession(session);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player->loadingState() == Player::LOADED && player->currentPicture(); }, 30000));
    ASSERT_TRUE(geometryPictureIs(player, {2202, 1895}));
    ASSERT_EQ(stack->rowCount(), 4);
    EXPECT_EQ(stack->filterAtRow(0)->id(), ImageFilter::COLOR_CONVERT);
    const auto perspective = std::dynamic_pointer_cast<PerspectiveRotation>(stack->filterAtRow(1));
    const auto resizeBack = std::dynamic_pointer_cast<ResizeFilter>(stack->filterAtRow(2));
    const auto rotate = std::dynamic_pointer_cast<RotateFilter>(stack->filterAtRow(3));
    ASSERT_TRUE(perspective && resizeBack && rotate);
    EXPECT_EQ(perspective->angleParam()->value(), 4.0f);
    EXPECT_EQ(perspective->shiftVParam()->value(), 0.125f);
    // The guide comes back empty even though the visual guide entry was given as enabled.
    EXPECT_TRUE(perspective->guide().isEmpty());
    EXPECT_EQ(resizeBack->sizeParam()->width(), 1920);
    EXPECT_EQ(resizeBack->sizeParam()->height(), 1080);
    EXPECT_EQ(rotate->angleParam()->value(), 30.0f);
    // Row 0, the conversion, is left out; only the three chosen filters must return applied.
    for (int row = 1; row < 4; ++row)
        EXPECT_TRUE(stack->filterAtRow(row)->isApplied()) << row;
}

} // namespace
