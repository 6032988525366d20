/*
 * Tests MainWindow built over a QuietContext q. In q, answer sets the reply to the save-session
 * prompt, while questions and chooserCalls record prompts and file-chooser requests. d() reaches
 * the window's private part. Most tests drive the window by emitting ActionModel or context
 * signals, or by sending close, drag and drop events, and then check the page stack, the toolbox
 * panel and the context's url. MainWindowKeysTest shows and activates the window so that its
 * shortcuts fire, and some of its tests play a generated clip and wait on the player thread.
 * Message boxes left over from a test are deleted when the fixture goes.
 */
#include "analysis/trackthumbnailextractor.h"
#include "windowtestsupport.h"

#include "filters/filterstack.h"
#include "filters/sharpenfilter.h"
#include "filters/wheelpointspeedmodel.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/navigationbar.h"
#include "mainwindow/shortcutbindings.h"
#include "mainwindow/statusbar.h"
#include "mainwindow/windowsizemath.h"
#include "utils/picturedata.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "playersettle.h"
#include "toolboxes/actiontoolbox.h"
#include "view/playerrenderer.h"
#include "pages/multistreamselectorview.h"
#include "wheelpoint/wheelpointspeedview.h"
#include "widgets/innerprogressdialog.h"
#include "widgets/toolbox.h"
#include "shownwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QCloseEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    // Message boxes are top-level widgets that can outlive a test, so any left over are deleted
    // here and cannot leak into the next test.
    ~MainWindowTest() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
    }

    QuietContext q;
    // Declared after q so that q.ctx exists when the window is built, because members are
    // initialised in declaration order.
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(q.ctx);
    MainWindowPrivate* d() { return window->privatePart(); }
    ActionModel* actions() { return q.ctx->actionModel(); }
    // Deletes objects queued by deleteLater without running the whole event loop, so a test can
    // check the moment a closed box or toolbox is gone.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(MainWindowTest, BuildsTheNamedWidgetTreeAtTheFirstStartSize)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("MainWindow"));
    // Fitted to the screen, and never below the window's own minimum.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    // The size must match windowsizemath::firstStartSize given the screen's available area and the
    // larger of the two minimums.
    EXPECT_EQ(window->size(), windowsizemath::firstStartSize(window->screen()->availableGeometry().size(), minimum));
    EXPECT_GE(window->width(), minimum.width());
    EXPECT_GE(window->height(), minimum.height());
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->centralWidget()->objectName(), QStringLiteral("centralwidget"));
    for (const char* name : {"menuSplitter", "tabWidget", "menu", "history", "topBar"})
        EXPECT_NE(window->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(qobject_cast<StatusBar*>(window->statusBar()), nullptr);
    ASSERT_TRUE(d()->stack);
    // Seven pages with page 0 in front; pages 5 and 6 are checked by their types.
    EXPECT_EQ(d()->stack->count(), 7);
    EXPECT_EQ(d()->stack->currentIndex(), 0);
    EXPECT_NE(qobject_cast<MultistreamSelectorView*>(d()->stack->widget(5)), nullptr);
    EXPECT_NE(qobject_cast<WheelPointSpeedView*>(d()->stack->widget(6)), nullptr);
    // The toolbox panel starts collapsed to zero width.
    EXPECT_EQ(d()->toolboxPanel->width(), 0);
    EXPECT_FALSE(d()->historyView->showLoadVideo());
}

TEST_F(MainWindowTest, NavigationBarIsTheCaptionWithTheWindowButtons)
{
    ASSERT_TRUE(testsupport::showExposed(*window));
    NavigationBar* bar = d()->navigationBar;
    ASSERT_TRUE(bar);
    // Maps a widget-local point into window coordinates and asks the window's own hit test what
    // lies there.
    const auto at = [&](QWidget* widget, QPoint point) { return window->hitTest(widget->mapTo(window.get(), point)); };
    const auto centreOf = [&](QWidget* widget) { return at(widget, widget->rect().center()); };
    EXPECT_EQ(centreOf(bar->reduceButton()), CSDHelper::HitMinButton);
    EXPECT_EQ(centreOf(bar->maximizeButton()), CSDHelper::HitMaxButton);
    EXPECT_EQ(centreOf(bar->closeButton()), CSDHelper::HitClose);
    // The bar's empty stretch between the tabs and the window buttons moves the window.
    const int gap = (bar->tabBar()->geometry().right() + bar->reduceButton()->mapTo(bar, QPoint(0, 0)).x()) / 2;
    EXPECT_EQ(at(bar, QPoint(gap, bar->height() / 2)), CSDHelper::HitCaption);
    // The pages below are the window's content.
    EXPECT_EQ(centreOf(d()->stack), CSDHelper::HitClient);
}

TEST_F(MainWindowTest, GeometryIsSavedOnCloseEvenWhenCancelledAndRestoredNextTime)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // An open file makes closing ask to save.
    q.ctx->openVideo(file.fileName());
    window->resize(900, 650);
    q.answer = SaveSessionPrompt::Cancel;
    QCloseEvent close;
    QCoreApplication::sendEvent(window.get(), &close);
    // Cancel refuses the close, yet the geometry has already been stored as a QByteArray.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(q.questions.size(), 1);
    const QVariant stored = q.ctx->settings()->value(QStringLiteral("MainWindowGeometry"));
    ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);

    // A second window on the same context reads that geometry back.
    MainWindow second(q.ctx);
    EXPECT_EQ(second.size(), QSize(900, 650));

    q.answer = SaveSessionPrompt::DontSave;
    QCloseEvent again;
    QCoreApplication::sendEvent(window.get(), &again);
    EXPECT_TRUE(again.isAccepted());
}

TEST_F(MainWindowTest, UnrestorableGeometryKeepsTheCreatedSize)
{
    // Bytes that cannot be restored as a geometry.
    q.ctx->settings()->setValue(QStringLiteral("MainWindowGeometry"), QByteArray("not a geometry"));
    MainWindow other(q.ctx);
    EXPECT_NE(other.size(), QSize());
    // The window keeps a size from its own construction instead of failing to one of these.
    EXPECT_NE(other.size(), QSize(800, 600));
}

TEST_F(MainWindowTest, QuitWithCancelSavesGeometryAndKeepsRunning)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    q.ctx->openVideo(file.fileName());
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    q.answer = SaveSessionPrompt::Cancel;
    // Quit asks once; after Cancel the geometry is saved but the application never emits
    // aboutToQuit.
    emit actions()->quit();
    EXPECT_EQ(q.questions.size(), 1);
    EXPECT_TRUE(q.ctx->settings()->contains(QStringLiteral("MainWindowGeometry")));
    EXPECT_EQ(aboutToQuit.count(), 0);
}

TEST_F(MainWindowTest, TabIdsMapToPagesWithTheLastTwoCrossed)
{
    // Tab ids map to pages one to one, except that tab 5 shows page 6 and tab 6 shows page 5.
    const int expected[] = {0, 1, 2, 3, 4, 6, 5};
    for (int tab = 0; tab < 7; ++tab) {
        emit actions()->showTab(ActionModel::TabId(tab));
        EXPECT_EQ(d()->stack->currentIndex(), expected[tab]) << tab;
    }
    emit actions()->showTab(ActionModel::TabId(7)); // outside the pages (the widest value the enum holds)
    // Page 5 is also where tab 6 left the stack.
    EXPECT_EQ(d()->stack->currentIndex(), 5);
}

TEST_F(MainWindowTest, UserMessagesAreModalBoxesWithOneOkButton)
{
    // Each case pairs a context signal, reached through a member pointer, with the icon its box
    // must carry.
    const struct {
        void (MainCtx::*signal)(const QString&, const QString&);
        QMessageBox::Icon icon;
    } cases[] = {{&MainCtx::userError, QMessageBox::Critical},
                 {&MainCtx::userWarning, QMessageBox::Warning},
                 {&MainCtx::userInfo, QMessageBox::Information}};
    for (const auto& c : cases) {
        // The first argument becomes the box text and the second its title.
        emit(q.ctx.get()->*c.signal)(QStringLiteral("No video track found"), QStringLiteral("Failed to open media"));
        auto* box = window->findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Failed to open media"));
        EXPECT_EQ(box->text(), QStringLiteral("No video track found"));
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButton(box->buttons().first()), QMessageBox::Ok);
        EXPECT_TRUE(box->buttons().first()->icon().isNull());
        EXPECT_TRUE(box->isModal());
        EXPECT_TRUE(box->isVisible());
        box->buttons().first()->click();
        flushDeletes();
        // Clicking Ok schedules the box for deletion, so it is gone only after the deferred
        // delete.
        EXPECT_EQ(window->findChild<QMessageBox*>(), nullptr);
    }
}

TEST_F(MainWindowTest, SideToolboxReplacesTheShownOneAndItsCloseCollapsesThePanel)
{
    emit actions()->showToolbox(ActionToolbox::ExportFrame);
    QPointer<ToolBox> first = d()->currentToolbox.data();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), QStringLiteral("Export Frames"));
    // Showing a toolbox opens the panel to 400 pixels.
    EXPECT_EQ(d()->toolboxPanel->width(), 400);

    FilterStack* stack = q.ctx->filterStack();
    ASSERT_TRUE(stack->addFilter(ImageFilter::EXPOSURE));
    ASSERT_TRUE(stack->addFilter(ImageFilter::FLIP));
    // Adding filters leaves one of them as the edited row.
    const int edited = stack->editIndex();
    ASSERT_GE(edited, 0);
    emit actions()->showToolbox(ActionToolbox::About);
    QPointer<ToolBox> about = d()->currentToolbox.data();
    EXPECT_EQ(about->title(), QStringLiteral("About"));
    // Swapping in another toolbox keeps the edited row as it was.
    EXPECT_EQ(stack->editIndex(), edited);
    flushDeletes();
    // The replaced toolbox is deleted only through a deferred delete.
    EXPECT_TRUE(first.isNull());

    // Something is made current in the menu so the test can see that closing the editor clears it.
    d()->menuView->setCurrentIndex(d()->menuView->model()->index(0, 0));
    ASSERT_TRUE(d()->menuView->currentIndex().isValid());
    // Closing starts inside the toolbox's own signal: it must survive until that returns.
    emit about->closeToolbox();
    // Still alive right after the signal, so deletion must be deferred.
    EXPECT_FALSE(about.isNull());
    flushDeletes();
    EXPECT_TRUE(about.isNull());
    EXPECT_EQ(d()->currentToolbox, nullptr);
    EXPECT_EQ(d()->toolboxPanel->width(), 0);
    // Closing also drops the chain's edited row to -1.
    EXPECT_EQ(q.ctx->filterStack()->editIndex(), -1);
    // Closing the editor leaves nothing current in the menu and the history.
    EXPECT_FALSE(d()->menuView->currentIndex().isValid());
    EXPECT_FALSE(d()->historyView->currentIndex().isValid());
}

TEST_F(MainWindowTest, LeavingThePlayerTabClosesTheEditor)
{
    // Puts the session in the LOADED state before the tab change.
    emit q.ctx->sessionStateChanged(MainCtx::LOADED);
    emit actions()->showToolbox(ActionToolbox::Hotkeys);
    ASSERT_TRUE(d()->currentToolbox);
    // Switching the tab bar to another page closes the open editor.
    d()->navigationBar->tabBar()->setCurrentIndex(4);
    EXPECT_EQ(d()->currentToolbox, nullptr);
    EXPECT_EQ(d()->toolboxPanel->width(), 0);
    EXPECT_EQ(d()->stack->currentIndex(), 4);
}

// A filter chain stand-in whose rows carry a filter id and a filter pointer.
class RowsModel : public QAbstractListModel
{
public:
    // Each row holds a display name and a filter id.
    std::vector<std::pair<QString, int>> rows;
    void* pointer = nullptr; // what the rows' indexes carry (the model itself when unset)
    // A flat list: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QModelIndex index(int row, int column, const QModelIndex& = {}) const override
    {
        // Every index carries the given pointer, or the model itself when none is set. Rows out of
        // range give an invalid index.
        return row < 0 || row >= int(rows.size()) ? QModelIndex() : createIndex(row, column, pointer ? pointer : const_cast<RowsModel*>(this));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return rows[size_t(index.row())].first;
        // The filter id is served on role 257 and nothing else is answered.
        if (role == 257)
            return rows[size_t(index.row())].second;
        return {};
    }
};

TEST(FindFilterRow, FirstRowOfTheKindOrNone)
{
    RowsModel model;
    // Duplicate Sharpen rows check that the first one wins: id 3 finds row 1, not row 2, and id 17
    // finds row 3.
    model.rows = {{"Levels", 1}, {"Sharpen", 3}, {"Sharpen", 3}, {"Wheel Point", 17}};
    EXPECT_EQ(findFilterRow(model, 3), 1);
    EXPECT_EQ(findFilterRow(model, 17), 3);
    EXPECT_EQ(findFilterRow(model, 9), -1);
    // An empty model finds nothing.
    EXPECT_EQ(findFilterRow(RowsModel(), 3), -1);
}

TEST_F(MainWindowTest, EditorOfARowOpensInThePanelOnThePlayerPage)
{
    SharpenFilter filter; // the stack's rows carry their filter
    RowsModel model;
    model.rows = {{"Sharpen", 3}};
    model.pointer = &filter;
    // Starting on another page shows that opening an editor brings page 0 to the front.
    emit actions()->showTab(ActionModel::TabHex);
    d()->showEditor(model.index(0, 0));
    ASSERT_TRUE(d()->currentToolbox);
    EXPECT_EQ(d()->currentToolbox->title(), QStringLiteral("Sharpen"));
    EXPECT_EQ(d()->currentToolbox->parentWidget(), d()->toolboxPanel.data());
    EXPECT_EQ(d()->toolboxPanel->width(), 400);
    EXPECT_EQ(d()->stack->currentIndex(), 0);
    // An invalid index closes the editor and collapses the panel.
    d()->showEditor(QModelIndex());
    EXPECT_EQ(d()->currentToolbox, nullptr);
    EXPECT_EQ(d()->toolboxPanel->width(), 0);
    // A filter id no row has changes nothing.
    d()->showFilter(3);
    EXPECT_EQ(d()->currentToolbox, nullptr);
}

TEST_F(MainWindowTest, AnEditorWhoseFilterLeavesTheChainCloses)
{
    FilterStack* filters = q.ctx->filterStack();
    struct Case {
        const char* name;
        std::function<void()> takeAway;
    };
    // Two ways a filter can leave the chain: a full reset, or removal of just its row.
    const Case cases[] = {
        {"the chain emptied (another file)", [&] { filters->reset(); }},
        {"the filter removed", [&] { filters->removeFilter(filters->filterAtRow(findFilterRow(*filters, ImageFilter::SHARPEN)).get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding a filter opens its editor, as the assert checks.
        ASSERT_TRUE(filters->addFilter(ImageFilter::SHARPEN));
        ASSERT_TRUE(d()->currentToolbox);
        // Marked applied before the editor closes; the next assert checks that the row is still in
        // the chain.
        filters->filterAtRow(filters->editIndex())->setIsApplied(true);
        // Shown from the menu rather than by the chain's edited row, as the Analyze menu does.
        d()->closeEditor();
        ASSERT_GE(findFilterRow(*filters, ImageFilter::SHARPEN), 0);
        // Opening by filter id shows the editor without making its row the edited one, as the next
        // assert checks.
        d()->showFilter(ImageFilter::SHARPEN);
        ASSERT_TRUE(d()->currentToolbox);
        ASSERT_EQ(filters->editIndex(), -1);
        c.takeAway();
        // Once the filter has gone from the chain, its editor closes and the panel collapses.
        EXPECT_EQ(d()->currentToolbox, nullptr);
        EXPECT_EQ(d()->toolboxPanel->width(), 0);
    }
    // A home toolbox edits no filter and stays.
    emit actions()->showToolbox(ActionToolbox::About);
    ASSERT_TRUE(d()->currentToolbox);
    filters->reset();
    // A toolbox that edits no filter ignores a reset of the chain.
    EXPECT_TRUE(d()->currentToolbox);
}

TEST_F(MainWindowTest, IndexingOverlayFollowsLoadingAndTheIndexProgress)
{
    InnerProgressDialog* overlay = d()->indexingOverlay;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), window->centralWidget());
    // The overlay offers no close button.
    EXPECT_FALSE(overlay->closable());
    EXPECT_FALSE(overlay->isVisibleTo(window->centralWidget()));
    Player* player = q.ctx->player();
    emit player->loadingStateChanged(Player::LOADING);
    EXPECT_TRUE(overlay->isVisibleTo(window->centralWidget()));
    // LOADING shows the overlay in its busy state.
    EXPECT_TRUE(overlay->isBusy());
    player->packetIndex()->setProgressMax(200);
    player->packetIndex()->setProgress(50);
    EXPECT_EQ(overlay->progressMax(), 200);
    // The packet index's progress maximum and value are passed straight to the overlay.
    EXPECT_EQ(overlay->progress(), 50);
    // The history shows Load Video while a load is running.
    EXPECT_TRUE(d()->historyView->showLoadVideo());
    for (Player::LoadingState state : {Player::LOADED, Player::FAILED, Player::UNLOADED}) {
        emit player->loadingStateChanged(Player::LOADING);
        // LOADING is emitted again on each pass, so each end state is seen hiding an overlay that
        // is shown.
        emit player->loadingStateChanged(state);
        EXPECT_FALSE(overlay->isVisibleTo(window->centralWidget())) << state;
    }
    EXPECT_FALSE(d()->historyView->showLoadVideo());
}

TEST_F(MainWindowTest, TrackChoiceLoadsAndShowsThePlayerCancelCloses)
{
    // An empty path means the fixture could not be made, and the test stops there.
    const QString media = fixtures::path(fixtures::Media::TwoVideoTracks);
    ASSERT_FALSE(media.isEmpty());
    auto* selector = qobject_cast<MultistreamSelectorView*>(d()->stack->widget(5));
    q.ctx->openVideo(media);
    // Two video tracks: the listing's end shows the track choice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d()->stack->currentIndex() == 5; }, 10000));
    QSignalSpy loading(q.ctx->player(), &Player::loadingStateChanged);
    // A choice from the track selector starts the load.
    emit selector->streamSelected(1, 2);
    // Loading runs on the player's own thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loading.count() >= 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d()->stack->currentIndex() == 0; }, 5000));
    // The spy hears the player's thread directly: it stops listening before the next loads.
    QObject::disconnect(q.ctx->player(), nullptr, &loading, nullptr);

    // Cancel on the track choice closes the file and goes back to the player page.
    q.ctx->openVideo(media);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d()->stack->currentIndex() == 5; }, 10000));
    // Cancel closes the file at once and returns to page 0; the player unloads afterwards.
    emit selector->cancel();
    EXPECT_TRUE(q.ctx->url().isEmpty());
    EXPECT_EQ(d()->stack->currentIndex(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::UNLOADED; }, 5000));
}

// A file that opens as nothing (not media) is reported, and the player page stays in front:
// no empty track choice, and no page left behind for the next file to hide behind.
TEST_F(MainWindowTest, AFailedOpenLeavesThePlayerPageAndNothingOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("not media ü.mp4"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a clip\n");
    }
    // Starting on the stream-select page shows that opening a file brings page 0 back.
    emit actions()->showTab(ActionModel::TabStreamSelect);
    QSignalSpy errors(q.ctx.get(), &MainCtx::userError);
    q.ctx->openVideo(path);
    EXPECT_EQ(d()->stack->currentIndex(), 0); // a file on its way shows the player page
    // The error arrives only after the failed open runs, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(d()->stack->currentIndex(), 0);
    EXPECT_TRUE(q.ctx->url().isEmpty());
    EXPECT_EQ(q.ctx->sessionState(), MainCtx::EMPTY);
    // Closes the error box so it cannot stay in front.
    for (QWidget* box : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(box))
            box->close();
}

TEST_F(MainWindowTest, SpeedPageRequestsShowThePlayerAndTheWheelPointEditor)
{
    auto* speed = qobject_cast<WheelPointSpeedView*>(d()->stack->widget(6));
    QSignalSpy filters(actions(), &ActionModel::showFilter);
    emit actions()->showTab(ActionModel::TabWheelPointSpeed);
    // Editing a point and adding one each bring page 0 to the front and emit showFilter, two in
    // all.
    emit speed->editPointRequested(42);
    EXPECT_EQ(d()->stack->currentIndex(), 0);
    emit actions()->showTab(ActionModel::TabWheelPointSpeed);
    emit speed->addPointRequested();
    EXPECT_EQ(d()->stack->currentIndex(), 0);
    ASSERT_EQ(filters.count(), 2);
    EXPECT_EQ(filters[0][0].toInt(), 17);
    auto model = std::make_shared<WheelPointSpeedModel>();
    q.ctx->setWheelPointSpeedModel(model);
    // The view is given the same shared model the context was given.
    EXPECT_EQ(speed->model(), model);
}

// Drops with the given URLs (or plain text) onto the window.
bool dropOn(MainWindow* window, const QList<QUrl>& urls, const QString& text = {})
{
    // Urls and text are set only when present, so a text-only drop carries no urls at all.
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // A refused drag enter means no drop is sent; true only means the drop was delivered, not that
    // anything opened.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return true;
}

TEST_F(MainWindowTest, DroppedFilesOpenAsSessionOrVideoByTheirSuffix)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    // The upper-case suffix is used to tell a video from a session.
    const QString upper = dir.filePath(QStringLiteral("CASE.HOLVIK"));
    for (const QString& path : {video, upper}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Plain text alone is refused at drag enter.
    EXPECT_FALSE(dropOn(window.get(), {}, QStringLiteral("just text")));

    QSignalSpy sessionUrls(q.ctx.get(), &MainCtx::sessionUrlChanged);
    // Of two dropped files, the first opens as a video and no session url is set.
    EXPECT_TRUE(dropOn(window.get(), {QUrl::fromLocalFile(video), QUrl::fromLocalFile(upper)}));
    EXPECT_EQ(q.ctx->url(), video);
    EXPECT_EQ(sessionUrls.count(), 0);

    // DontSave lets the next drop replace the open video.
    q.answer = SaveSessionPrompt::DontSave;
    EXPECT_TRUE(dropOn(window.get(), {QUrl::fromLocalFile(upper)}));
    EXPECT_EQ(q.ctx->url(), upper); // upper-case suffix: a video

    // A lower-case ".holvik" opens as a session (this one cannot be read: the error says so,
    // and the open video stays).
    EXPECT_TRUE(dropOn(window.get(), {QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.holvik")))}));
    EXPECT_EQ(q.ctx->url(), upper);
    EXPECT_NE(window->findChild<QMessageBox*>(), nullptr);
    const QList<QMessageBox*> boxes = window->findChildren<QMessageBox*>();
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const QMessageBox* box) { return box->windowTitle() == "Open Failed"; }));
}

TEST_F(MainWindowTest, DropAsksToSaveFirstAndCancelKeepsTheOpenWork)
{
    QTemporaryFile first;
    QTemporaryFile second;
    ASSERT_TRUE(first.open() && second.open());
    q.ctx->openVideo(first.fileName());
    q.answer = SaveSessionPrompt::Cancel;
    // Cancel at the save prompt leaves the first file open.
    dropOn(window.get(), {QUrl::fromLocalFile(second.fileName())});
    EXPECT_EQ(q.questions.size(), 1);
    EXPECT_EQ(q.ctx->url(), first.fileName());
    // With the answer still Cancel, this drop also leaves the first file open.
    dropOn(window.get(), {QUrl(QStringLiteral("https://example.invalid/clip.mp4"))});
    EXPECT_EQ(q.ctx->url(), first.fileName());
}

TEST(ShortcutBindings, EighteenDistinctKeysInCreationOrder)
{
    // Order matters, because the window creates one shortcut per binding in this order, as the
    // next test checks.
    const std::vector<ShortcutBinding> bindings = shortcutBindings();
    const std::pair<QKeySequence, ShortcutCommand> expected[] = {
        {QKeySequence(Qt::Key_Left), ShortcutCommand::PreviousFrame},
        {QKeySequence(Qt::Key_Right), ShortcutCommand::NextFrame},
        {QKeySequence(Qt::Key_Up), ShortcutCommand::SeekForward},
        {QKeySequence(Qt::Key_Down), ShortcutCommand::SeekBackward},
        {QKeySequence(QStringLiteral("Ctrl+Up")), ShortcutCommand::VolumeUp},
        {QKeySequence(QStringLiteral("Ctrl+Down")), ShortcutCommand::VolumeDown},
        {QKeySequence(QStringLiteral("Ctrl+M")), ShortcutCommand::ToggleMute},
        {QKeySequence(QStringLiteral("F")), ShortcutCommand::ResetZoom},
        {QKeySequence(QKeySequence::Open), ShortcutCommand::Open},
        {QKeySequence(QKeySequence::Save), ShortcutCommand::Save},
        {QKeySequence(), ShortcutCommand::SaveAs},
        {QKeySequence(QStringLiteral("Ctrl+Q")), ShortcutCommand::Quit},
        {QKeySequence(QKeySequence::Cut), ShortcutCommand::ExportFrame},
        {QKeySequence(Qt::Key_Space), ShortcutCommand::TogglePause},
        {QKeySequence(QStringLiteral("=")), ShortcutCommand::NormalSpeed},
        {QKeySequence(QStringLiteral("]")), ShortcutCommand::SpeedUp},
        {QKeySequence(QStringLiteral("[")), ShortcutCommand::SpeedDown},
        {QKeySequence(QStringLiteral("Shift+S")), ShortcutCommand::CopyFrame},
    };
    ASSERT_EQ(bindings.size(), std::size(expected));
    std::set<QString> keys;
    for (size_t i = 0; i < bindings.size(); ++i) {
        EXPECT_EQ(bindings[i].command, expected[i].second) << i;
        // The Save As key depends on the platform, so it is checked on its own at the end.
        if (expected[i].second != ShortcutCommand::SaveAs) {
            EXPECT_EQ(bindings[i].key, expected[i].first) << i;
        }
        EXPECT_FALSE(bindings[i].key.isEmpty()) << i;
        keys.insert(bindings[i].key.toString());
    }
    // Equal set and list sizes prove that all keys differ, compared by their text form.
    EXPECT_EQ(keys.size(), bindings.size());
    // Save As: the platform's binding, or Ctrl+Shift+S where it has none.
    const QKeySequence platform(QKeySequence::SaveAs);
    EXPECT_EQ(bindings[10].key, platform.isEmpty() ? QKeySequence(QStringLiteral("Ctrl+Shift+S")) : platform);
}

TEST_F(MainWindowTest, ShortcutsAreTheWindowsOwnAndRepeatWhileHeld)
{
    // Only direct children count, and they are matched to the bindings by position.
    const QList<QShortcut*> shortcuts = window->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
    const std::vector<ShortcutBinding> bindings = shortcutBindings();
    ASSERT_EQ(size_t(shortcuts.size()), bindings.size());
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        EXPECT_EQ(shortcuts[i]->key(), bindings[size_t(i)].key) << i;
        EXPECT_EQ(shortcuts[i]->context(), Qt::WindowShortcut) << i;
        // A held arrow key keeps stepping.
        EXPECT_TRUE(shortcuts[i]->autoRepeat()) << i;
    }
}

TEST_F(MainWindowTest, UnloadingFromTheHistoryAsksFirstAndCancelKeepsTheVideo)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    q.ctx->openVideo(file.fileName());
    q.answer = SaveSessionPrompt::Cancel;
    emit d()->historyView->unloadVideo();
    EXPECT_EQ(q.questions, QStringList{QStringLiteral("Save session?")});
    EXPECT_EQ(q.ctx->url(), file.fileName());
    q.answer = SaveSessionPrompt::DontSave;
    emit d()->historyView->unloadVideo();
    EXPECT_EQ(q.questions.size(), 2);
    EXPECT_TRUE(q.ctx->url().isEmpty());
}

class MainWindowKeysTest : public MainWindowTest
{
protected:
    // Window-context shortcuts only fire in the active window, so every keys test first shows the
    // window and waits until it is active.
    void SetUp() override
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    }
    void press(const QKeySequence& key)
    {
        // Only the first key combination is pressed; every binding here is a single combination.
        const QKeyCombination combo = key[0];
        QTest::keyClick(window.get(), combo.key(), combo.keyboardModifiers());
    }

    // Opens the clip through the context, as the user would, and waits until the player rests
    // paused on its first picture with the keyboard back on the video view.
    void openClip(const QString& clip)
    {
        // ASSERT in a void helper only returns from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(clip.isEmpty());
        Player* player = q.ctx->player();
        q.ctx->openVideo(clip);
        // Waits up to 30 s for a loaded, paused player with a picture to show.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return player->loadingState() == Player::LOADED && player->state() == Player::PAUSED && player->currentPicture(); },
            30000));
        // The indexing overlay took the activation while it was up.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
        // The read-out fields would take the printable keys as text.
        ASSERT_TRUE(d()->renderer);
        d()->renderer->setFocus();
    }

    // Whether the player comes to rest on frame n, by its number and by its pixels.
    bool showsFrame(int64_t n)
    {
        Player* player = q.ctx->player();
        // The frame must agree three ways: the player's counter, the picture's own number, and the
        // number read back from its pixels.
        return QTest::qWaitFor(
            [&] {
                const PictureDataPtr picture = player->currentPicture();
                return player->frameNumber() == uint64_t(n) && picture && picture->frameNumber == n &&
                       fixtures::readFrameIndex(picture->source.get()) == n;
            },
            10000);
    }
};

// 30 s at 25 fps (ten-second seeks stay inside) carrying the frame number in its grey bars,
// with a band of dark grey below them (y >= 200) on which an overlay blend can show.
QString thirtySecondClip()
{
    // Each 20-pixel column X/20 shows bit floor(X/20) of frame number N: white when set, black
    // when clear. Rows from y 200 down are a flat luma of 64. For example, frame 37 is 100101 in
    // binary, so columns 0, 2 and 5 (x 0-19, 40-59 and 100-119) are white. Trimming at 750 frames
    // at 25 fps gives 30 s, frames 0 to 749.
    const QString graph = QStringLiteral("nullsrc=size=320x240:rate=25,trim=end_frame=750,format=gray,"
                                         "geq=lum='if(gte(Y\\,200)\\,64\\,255*mod(floor(N/pow(2\\,floor(X/20)))\\,2))',"
                                         "format=yuv420p");
    // A keyframe every 25 frames, once a second.
    return fixtures::generate(QStringLiteral("indexed-30s-band.mp4"),
                              {"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-preset", "veryfast", "-g", "25",
                               "-pix_fmt", "yuv420p"});
}

TEST_F(MainWindowKeysTest, KeysReachTheActionModel)
{
    QSignalSpy quit(actions(), &ActionModel::quit);
    QSignalSpy toolboxes(actions(), &ActionModel::showToolbox);
    q.answer = SaveSessionPrompt::Cancel;
    // Cancel keeps the window open after Ctrl+Q reaches the quit signal.
    press(QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(quit.count(), 1);
    // Cut opens the frame-export toolbox, also with nothing loaded.
    press(QKeySequence(QKeySequence::Cut));
    ASSERT_EQ(toolboxes.count(), 1);
    EXPECT_EQ(toolboxes[0][0].value<ActionToolbox::ToolboxId>(), ActionToolbox::ExportFrame);
    EXPECT_EQ(d()->currentToolbox->title(), QStringLiteral("Export Frames"));
    press(QKeySequence(QKeySequence::Open));
    press(shortcutBindings()[10].key);
    press(QKeySequence(QKeySequence::Save));
    // Open, Save As and Save each ask for a file with nothing open: three chooser calls.
    EXPECT_EQ(q.chooserCalls, 3);
}

TEST_F(MainWindowKeysTest, OpenKeyAsksFirstWhenMediaIsOpen)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    q.ctx->openVideo(file.fileName());
    q.answer = SaveSessionPrompt::Cancel;
    press(QKeySequence(QKeySequence::Open));
    EXPECT_EQ(q.questions.size(), 1);
    // With media open, Open asks to save first; Cancel stops it before the chooser.
    EXPECT_EQ(q.chooserCalls, 0);
    q.answer = SaveSessionPrompt::DontSave;
    // DontSave lets Open go on to the chooser.
    press(QKeySequence(QKeySequence::Open));
    EXPECT_EQ(q.chooserCalls, 1);
}

TEST_F(MainWindowKeysTest, PlayerKeysAreQuickAndFResetsZoomAndPan)
{
    Player* player = q.ctx->player();
    player->setZoom(3.0f);
    player->setPan(QPointF(5, 7));
    press(QKeySequence(QStringLiteral("F")));
    EXPECT_FLOAT_EQ(player->zoom(), 1.0f);
    // F sets the zoom back to 1 and the pan to the origin.
    EXPECT_EQ(player->pan(), QPointF(0, 0));
    // The rest only post commands; with nothing loaded they change nothing and never block.
    for (const ShortcutBinding& b : shortcutBindings()) {
        // These four are skipped because they would prompt or open a chooser.
        if (b.command == ShortcutCommand::Open || b.command == ShortcutCommand::Save || b.command == ShortcutCommand::SaveAs
            || b.command == ShortcutCommand::Quit)
            continue;
        press(b.key);
    }
    // A frame step with nothing loaded may pause the player; nothing makes it play.
    ASSERT_TRUE(playertest::settled(*player));
    EXPECT_NE(player->state(), Player::PLAYING);
    EXPECT_EQ(q.chooserCalls, 0);
}

TEST_F(MainWindowKeysTest, CopyFrameWithoutAPictureLeavesTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    press(QKeySequence(QStringLiteral("Shift+S")));
    // With no picture shown, Shift+S leaves the clipboard as it was.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(MainWindowKeysTest, PlayerKeysActOnTheLoadedPlayer)
{
    ASSERT_NO_FATAL_FAILURE(openClip(thirtySecondClip()));
    Player* player = q.ctx->player();
    // 750 frames give a last frame number of 749.
    ASSERT_EQ(player->lastFrame(), 749u);
    // Frame 250 is 10 s at 25 fps.
    player->seekFrame(250, Player::PRECISE); // 10 s
    ASSERT_TRUE(showsFrame(250));
    player->setVolume(0.5f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->volume() == 0.5f; }, 5000));
    ASSERT_FALSE(player->muted());
    ASSERT_EQ(player->speed(), 1.0f);

    // Each row starts where the one before ended.
    struct Row {
        const char* key;
        int frame;
        float volume;
        bool muted;
        float speed;
    };
    // Up and Down seek by 250 frames, 10 s, and stop at 0. Ctrl+Up and Ctrl+Down change the volume
    // by 0.1. ] steps the speed 1, 1.25, 1.5, 2; [ steps 1, 0.75, 0.5; = returns to 1.
    const Row rows[] = {
        {"Up", 500, 0.5f, false, 1.0f},   // 10 s -> 20 s
        {"Down", 250, 0.5f, false, 1.0f}, // 20 s -> 10 s
        {"Down", 0, 0.5f, false, 1.0f},   // 10 s -> 0 s
        {"Up", 250, 0.5f, false, 1.0f},
        {"Ctrl+Up", 250, 0.6f, false, 1.0f},
        {"Ctrl+Up", 250, 0.7f, false, 1.0f},
        {"Ctrl+Down", 250, 0.6f, false, 1.0f},
        {"Ctrl+M", 250, 0.6f, true, 1.0f},
        {"Ctrl+M", 250, 0.6f, false, 1.0f},
        {"Ctrl+M", 250, 0.6f, true, 1.0f},
        {"Ctrl+Up", 250, 0.7f, false, 1.0f}, // a volume step unmutes
        {"]", 250, 0.7f, false, 1.25f},
        {"]", 250, 0.7f, false, 1.5f},
        {"]", 250, 0.7f, false, 2.0f},
        {"=", 250, 0.7f, false, 1.0f},
        {"[", 250, 0.7f, false, 0.75f},
        {"[", 250, 0.7f, false, 0.5f},
        {"=", 250, 0.7f, false, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        press(QKeySequence(QString::fromLatin1(row.key)));
        EXPECT_TRUE(showsFrame(row.frame)) << "on frame " << player->frameNumber();
        const bool settled = QTest::qWaitFor(
            [&] {
                // Volume is compared within 1e-5, because repeated 0.1 steps on a float do not
                // land exactly on 0.6 or 0.7.
                return std::abs(player->volume() - row.volume) < 1e-5f && player->muted() == row.muted &&
                       player->speed() == row.speed;
            },
            5000);
        EXPECT_TRUE(settled) << "volume " << player->volume() << " muted " << player->muted() << " speed "
                             << player->speed();
        // No key in the table starts playback.
        EXPECT_EQ(player->state(), Player::PAUSED);
    }
}

TEST_F(MainWindowKeysTest, ShiftSCopiesTheShownFrameWithItsOverlay)
{
    ASSERT_NO_FATAL_FAILURE(openClip(thirtySecondClip()));
    Player* player = q.ctx->player();
    player->seekFrame(37, Player::PRECISE);
    ASSERT_TRUE(showsFrame(37));
    const PictureDataPtr picture = player->currentPicture();
    // BGRA bytes read as QImage ARGB32 match on a little-endian machine, which the later
    // comparisons rely on.
    ASSERT_EQ(picture->frame->format, AV_PIX_FMT_BGRA);
    ASSERT_EQ(QSize(picture->frame->width, picture->frame->height), QSize(320, 240));
    // What a measuring tool draws on the shown picture: a mark on the grey band.
    picture->ensureOverlay();
    picture->overlay.fill(Qt::transparent);
    // The mark covers x 100-139 and y 210-229, inside the dark band.
    QPainter(&picture->overlay).fillRect(QRect(100, 210, 40, 20), QColor(255, 0, 0));
    // Copies the frame's pixels before Shift+S, so they can be compared after it.
    const QImage frame =
        QImage(picture->frame->data[0], 320, 240, picture->frame->linesize[0], QImage::Format_ARGB32).copy();

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    press(QKeySequence(QStringLiteral("Shift+S")));
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(copied.size(), QSize(320, 240));

    // The frame: its bars still read 37, and away from the mark the pixels are the frame's.
    const QImage luma = copied.convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(fixtures::readFrameIndex(luma.constBits(), int(luma.bytesPerLine()), 320, 240), 37);
    // Bar pixels, a band pixel and the column just left of the mark must match the frame exactly.
    for (const QPoint at : {QPoint(10, 120), QPoint(30, 120), QPoint(200, 220), QPoint(99, 215)})
        EXPECT_EQ(copied.pixel(at), frame.pixel(at)) << at.x() << "," << at.y();
    // The mark: the Overlay blend of red onto the frame's grey, neither of the two.
    QImage blended = frame.copy(120, 220, 1, 1);
    {
        QPainter p(&blended);
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.drawImage(0, 0, picture->overlay.copy(120, 220, 1, 1));
    }
    const QColor got = copied.pixelColor(120, 220);
    const QColor want = blended.pixelColor(0, 0);
    // Allows a difference of 1 per channel for rounding.
    EXPECT_LE(std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                        std::abs(got.blue() - want.blue())}),
              1)
        << got.name().toStdString() << " " << want.name().toStdString();
    EXPECT_NE(copied.pixel(120, 220), frame.pixel(120, 220));
    // The copied pixel is neither the plain frame nor plain red.
    EXPECT_NE(copied.pixel(120, 220), qRgb(255, 0, 0));
    // The shown picture itself was not written.
    EXPECT_EQ(QImage(picture->frame->data[0], 320, 240, picture->frame->linesize[0], QImage::Format_ARGB32), frame);
}

} // namespace
