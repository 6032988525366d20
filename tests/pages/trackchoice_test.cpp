// The track list and the selection page together with the global context: what a user sees
// when opening files with one, several or no usable video tracks.
#include "context/actionmodel.h"
#include "context/mainctx.h"
#include "fixtures.h"
#include "player/player.h"
#include "../view/trackfixtures.h"
#include "analysis/trackthumbnailextractor.h"
#include "pages/multistreamlistview.h"
#include "pages/multistreamselectorview.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A cover-art file loads at once without the selection tab: its video is stream 1 and its audio
// stream 0, and no error reaches the user.
TEST(TrackChoice, FileWithCoverArtLoadsItsOneTrackAtOnce)
{
    const QString media = trackfixtures::coverArt();
    ASSERT_FALSE(media.isEmpty());
    MainCtx ctx;
    // Counts every request to switch tabs; any emission here would mean the track selection page
    // was asked for.
    QSignalSpy tabs(ctx.actionModel(), &ActionModel::showTab);
    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openVideo(media);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 30000));
    EXPECT_EQ(ctx.player()->videoStreamIndex(), 1);
    EXPECT_EQ(ctx.player()->audioStreamIndex(), 0);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(errors.count(), 0);
}

// Closing right after opening, while tracks may still be listed, must leave the player unloaded
// and emit neither a user error nor a tab switch.
TEST(TrackChoice, ClosingWhileListingRaisesNoFalseError)
{
    const QString media = trackfixtures::lowRateClip(40);
    ASSERT_FALSE(media.isEmpty());
    MainCtx ctx;
    QSignalSpy tabs(ctx.actionModel(), &ActionModel::showTab);
    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openVideo(media);
    ctx.close();
    // Gives any work still running for the closed media time to report before the counts are read.
    QTest::qWait(500);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(ctx.player()->loadingState(), Player::UNLOADED);
}

// A text file named as MP4 fails to open. The user gets exactly one error, whose first argument
// names the path and whose second is the short summary.
TEST(TrackChoice, FileThatIsNotMediaTellsTheUserWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("statement.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("witness statement, typed\n");
    file.close();

    MainCtx ctx;
    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openVideo(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 30000));
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith("Cannot open file: " + path + ": "));
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Failed to open media"));
    EXPECT_EQ(ctx.player()->loadingState(), Player::UNLOADED);
}

// Two video tracks bring up the selection page. Load does nothing until a row is chosen; row 1
// loads video stream 1 with audio stream 2; cancel closes the media and empties the list.
TEST(TrackChoice, PageLoadsTheChosenTrackOrCancelsTheMedia)
{
    const QString media = fixtures::path(fixtures::Media::TwoVideoTracks);
    ASSERT_FALSE(media.isEmpty());
    MainCtx ctx;
    MultistreamSelectorView page;
    page.setModel(ctx.trackThumbnailExtractor());
    // What the main window wires.
    QObject::connect(&page, &MultistreamSelectorView::streamSelected, &ctx, &MainCtx::selectTracks);
    QObject::connect(&page, &MultistreamSelectorView::cancel, &ctx, &MainCtx::close);
    page.resize(640, 900);
    page.show();

    QSignalSpy tabs(ctx.actionModel(), &ActionModel::showTab);
    ctx.openVideo(media);
    // Rows are read only after the tab switch arrives, since the list is filled by then.
    ASSERT_TRUE(tabs.wait(30000));
    auto* list = page.findChild<MultistreamListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Track 1"));

    auto* load = page.findChild<QPushButton*>("multistreamLoad");
    load->click(); // nothing chosen: nothing loads
    QTest::qWait(100);
    EXPECT_EQ(ctx.player()->loadingState(), Player::UNLOADED);

    // Selects through the selection model as a user click would, replacing any earlier choice.
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    load->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 30000));
    EXPECT_EQ(ctx.player()->videoStreamIndex(), 1);
    EXPECT_EQ(ctx.player()->audioStreamIndex(), 2);

    page.findChild<QPushButton*>("multistreamCancel")->click();
    EXPECT_TRUE(ctx.url().isEmpty());
    EXPECT_EQ(list->model()->rowCount(), 0);
    // Unloading runs on the player's own thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.player()->loadingState() == Player::UNLOADED; }, 5000));
}

} // namespace
