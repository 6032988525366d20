/*
 * Builds the main window's widget tree and wires it to the context. buildCentralWidget lays out
 * the navigation bar, the menu and history column, the page stack and a toolbox panel that starts
 * at zero width, recording each page's stack position in pages so that showTab requests go through
 * pageForTab. The panel shows one toolbox at a time through setToolbox; showEditor, showFilter and
 * closeEditor drive it from the filter stack's edit index and from action requests, and
 * closeEditorOfAFilterGone closes an editor whose filter has left the chain. connectContext routes
 * the context's messages, quit and toolbox requests, and createShortcuts binds keys to
 * runShortcut. Most widget members are QPointers filled by buildCentralWidget, and setToolbox and
 * closeEditor test them before use.
 */
#include "mainwindow/mainwindowprivate.h"

#include "mainwindow/logging.h"
#include "mainwindow/menufilterroute.h"

#include "pages/gopanalysisview.h"
#include "pages/metadataview.h"
#include "pages/packetanalysisview.h"
#include "context/mainctx.h"
#include "context/menumodel.h"
#include "toolboxes/makefiltereditor.h"
#include "filters/filterstack.h"
#include "pages/hexview.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/navigationbar.h"
#include "mainwindow/savesessionprompt.h"
#include "mainwindow/statusbar.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "analysis/trackthumbnailextractor.h"
#include "pages/multistreamselectorview.h"
#include "wheelpoint/wheelpointspeedview.h"
#include "widgets/innerprogressdialog.h"
#include "widgets/pintoparent.h"
#include "widgets/toolbox.h"
#include "widgets/ui.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QIcon>
#include <QPushButton>
#include <QDebug>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>

namespace {

// Settings key under which saveGeometry stores the window's saved geometry bytes.
constexpr auto kGeometryKey = "MainWindowGeometry";
// Qt::UserRole is 256, so this is UserRole + 1: the item role from which findFilterRow reads a
// row's filter id.
constexpr int kFilterIdRole = 257;
// Panel width while a toolbox is shown; with no toolbox the panel is fixed at 0 so it takes no
// room in the row.
constexpr int kToolboxWidth = 400;

// Modal, but opened rather than run: the emitter and the event loop go on, so the player's
// signals keep arriving and nothing waits on the user inside a signal.
void showUserMessage(QWidget* parent, QMessageBox::Icon icon, const QString& message, const QString& title)
{
    // Parented to the window so the box belongs to it; the fixed-size hint keeps the box from
    // being resized on Windows.
    auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Some desktop themes put an icon on every dialog button; the program's buttons are text.
    for (QAbstractButton* button : box->buttons())
        button->setIcon(QIcon());
    // Nobody keeps the pointer: the box deletes itself once the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Application modality blocks input to every window, but open() returns at once, unlike
    // exec().
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
}

} // namespace

// Linear scan of the top-level rows in column 0. The first match wins, so with ids 3, 7, 7 and
// filterId 7 the result is row 1. An empty model, or one with no such id, gives -1.
int findFilterRow(const QAbstractItemModel& model, int filterId)
{
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row)
        if (model.index(row, 0).data(kFilterIdRole).toInt() == filterId)
            return row;
    return -1;
}

// The shared pointer keeps the context alive at least as long as this object; ctx is declared
// before actionToolbox, so it is destroyed after the toolbox factory that holds the raw pointer.
MainWindowPrivate::MainWindowPrivate(MainWindow* window, const std::shared_ptr<MainCtx>& context)
    : q(window)
    , ctx(context)
    , actionToolbox(context.get())
{
}

MainWindowPrivate::~MainWindowPrivate() = default;

// Called from onQuit before the save prompt.
void MainWindowPrivate::saveGeometry()
{
    ctx->settings()->setValue(QLatin1String(kGeometryKey), q->saveGeometry());
}

// The bounds check guards the seven-entry array. Any id outside it gives -1, as does a tab whose
// page was never built and so kept its -1, and callers skip such tabs.
int MainWindowPrivate::pageForTab(int tab) const
{
    if (tab < 0 || tab >= int(pages.size()))
        return -1;
    return pages[size_t(tab)];
}

QWidget* MainWindowPrivate::buildCentralWidget()
{
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("centralwidget"));
    Player* player = ctx->player();
    ActionModel* actions = ctx->actionModel();
    FilterStack* filters = ctx->filterStack();

    UI<QWidget> root{nullptr, nullptr, central};
    root.vlayout([&](UI<QWidget>& column) {
        column.layout->setSpacing(0);
        // The bar becomes the custom caption: it and its three window buttons are handed to the
        // CSDHelper base. Leaving the player tab closes any open toolbox.
        column.add<NavigationBar>(
            [&](UI<NavigationBar>& nav) {
                NavigationBar* bar = nav.widget;
                navigationBar = bar;
                q->setTitleBar(bar);
                q->setMinimizeButton(bar->reduceButton());
                q->setMaximizeButton(bar->maximizeButton());
                q->setCloseButton(bar->closeButton());
                QObject::connect(bar, &NavigationBar::leftPlayerTab, q, [this] { closeEditor(); });
                // Qualified so that the CSDHelper versions run, not the QWidget ones MainWindow
                // also inherits.
                QObject::connect(bar, &NavigationBar::csdShowNormal, q, [this] { q->CSDHelper::showNormal(); });
                QObject::connect(bar, &NavigationBar::csdShowMaximized, q, [this] { q->CSDHelper::showMaximized(); });
                QObject::connect(bar, &NavigationBar::csdShowMinimized, q, [this] { q->CSDHelper::showMinimized(); });
            },
            ctx.get());

        QWidget* row = column.hbox([&](UI<QWidget>& r) {
            r.layout->setSpacing(0);
            r.add<QSplitter>([&](UI<QSplitter>& s) {
                QSplitter* splitter = s.widget;
                splitter->setObjectName(QStringLiteral("menuSplitter"));
                splitter->setOrientation(Qt::Vertical);
                // Same 300 px as the navigation bar's menu container, so the home button sits
                // above this column.
                splitter->setFixedWidth(300);

                auto* menu = new MenuTreeView(splitter);
                menu->setObjectName(QStringLiteral("menu"));
                // The model is parented to the view and is deleted with it.
                menu->setModel(new MenuModel(menu));
                splitter->addWidget(menu);
                splitter->setStretchFactor(0, 1);
                menuView = menu;
                // Action entries run through the action model; filter entries go to the chain
                // through addFilterFromMenu, with the stack pointer captured by value.
                QObject::connect(menu, &MenuTreeView::runAction, actions, &ActionModel::trigger);
                QObject::connect(menu, &MenuTreeView::addFilter, q,
                                 [filters](ImageFilter::ImageFilterId id) { addFilterFromMenu(filters, id); });

                auto* history = new HistoryView(splitter);
                history->setModel(filters);
                history->setObjectName(QStringLiteral("history"));
                splitter->addWidget(history);
                splitter->setStretchFactor(1, 1);
                historyView = history;
                // The media closes only after maybeSaveSession returns true, that is, once the
                // user has saved or discarded the session rather than cancelled.
                QObject::connect(history, &HistoryView::unloadVideo, q, [this, actions] {
                    if (maybeSaveSession(q, actions))
                        actions->closeMedia();
                });
                // The history offers its unload control while a file is loading or loaded.
                const auto followLoading = [history](Player::LoadingState state) {
                    history->setShowLoadVideo(state == Player::LOADING || state == Player::LOADED);
                };
                QObject::connect(player, &Player::loadingStateChanged, q, followLoading);
                // The signal reports only changes, so the current state is applied once by hand.
                followLoading(player->loadingState());
            });

            // Each page's stack position goes into pages under its tab id, in the order the pages
            // are built.
            QStackedWidget* pageStack = r.add<QStackedWidget>([&](UI<QStackedWidget>& st) {
                st.widget->setObjectName(QStringLiteral("tabWidget"));
                pages[ActionModel::TabPlayer] = st.add<PlayerRenderer>(
                    [&](UI<PlayerRenderer>& page) {
                        renderer = page.widget;
                        page.widget->setPlayer(player);
                    });
                pages[ActionModel::TabMetadata] = st.add<MetadataView>([&](UI<MetadataView>& page) {
                    MetadataView* view = page.widget;
                    view->setUrl(ctx->url());
                    QObject::connect(ctx.get(), &MainCtx::urlChanged, view, &MetadataView::setUrl);
                    QObject::connect(view, &MetadataView::userWarning, ctx.get(), &MainCtx::userWarning);
                });
                // The packet models live as long as the context: they are handed over once.
                pages[ActionModel::TabFrameAnalysis] = st.add<PacketAnalysisView>([&](UI<PacketAnalysisView>& page) {
                    page.widget->setAudioModel(ctx->audioPacketModel());
                    page.widget->setVideoModel(ctx->videoPacketModel());
                    QObject::connect(page.widget, &PacketAnalysisView::userWarning, ctx.get(), &MainCtx::userWarning);
                });
                pages[ActionModel::TabGOP] = st.add<GopAnalysisView>([&](UI<GopAnalysisView>& page) {
                    page.widget->setModel(ctx->gopAnalysis());
                    QObject::connect(page.widget, &GopAnalysisView::userWarning, ctx.get(), &MainCtx::userWarning);
                });
                pages[ActionModel::TabHex] = st.add<HexView>({}, ctx);
                pages[ActionModel::TabStreamSelect] = st.add<MultistreamSelectorView>([&](UI<MultistreamSelectorView>& page) {
                    MultistreamSelectorView* view = page.widget;
                    view->setModel(ctx->trackThumbnailExtractor());
                    // Applies the chosen video and audio tracks, then goes back to the player
                    // page.
                    QObject::connect(view, &MultistreamSelectorView::streamSelected, q, [this, actions](int video, int audio) {
                        ctx->selectTracks(video, audio);
                        emit actions->showTab(ActionModel::TabPlayer);
                    });
                    // Back to the player page whatever state the cancelled open had reached: the
                    // close announces a new state only when there is one.
                    QObject::connect(view, &MultistreamSelectorView::cancel, q, [this, actions] {
                        ctx->close();
                        emit actions->showTab(ActionModel::TabPlayer);
                    });
                });
                pages[ActionModel::TabWheelPointSpeed] = st.add<WheelPointSpeedView>([&](UI<WheelPointSpeedView>& page) {
                    WheelPointSpeedView* view = page.widget;
                    QObject::connect(ctx.get(), &MainCtx::wheelPointSpeedModelChanged, view, &WheelPointSpeedView::setModel);
                    // The open media is evidence: never the target of the table's export.
                    view->setMediaPath(ctx->url());
                    QObject::connect(ctx.get(), &MainCtx::urlChanged, view, &WheelPointSpeedView::setMediaPath);
                    QObject::connect(view, &WheelPointSpeedView::userWarning, ctx.get(), &MainCtx::userWarning);
                    // Opens the wheel point filter's editor through showFilter. If the chain holds
                    // no wheel point filter, findFilterRow gives -1 and no editor opens, but the
                    // player page is still shown.
                    QObject::connect(view, &WheelPointSpeedView::addPointRequested, q, [actions] {
                        emit actions->showTab(ActionModel::TabPlayer);
                        emit actions->showFilter(ImageFilter::WHEEL_POINT);
                    });
                    QObject::connect(view, &WheelPointSpeedView::editPointRequested, q, [actions, player](int frame) {
                        emit actions->showTab(ActionModel::TabPlayer);
                        emit actions->showFilter(ImageFilter::WHEEL_POINT);
                        // Besides opening the editor, seeks precisely to the point's frame.
                        player->seekFrame(frame, Player::PRECISE);
                    });
                });
            });
            r.layout->setStretchFactor(pageStack, 1);
            stack = pageStack;
            // Tab ids without a built page leave the current page as it is.
            QObject::connect(actions, &ActionModel::showTab, pageStack, [this, pageStack](ActionModel::TabId tab) {
                const int page = pageForTab(int(tab));
                if (page >= 0)
                    pageStack->setCurrentIndex(page);
            });
            // The player page is added first, so the window starts on it.
            pageStack->setCurrentIndex(0);
            // With nothing open, or a file on its way, the player page is where the user goes
            // on: a track choice or another page left from a failed or cancelled open would
            // hide the next file's picture.
            QObject::connect(ctx.get(), &MainCtx::sessionStateChanged, pageStack, [actions](MainCtx::SessionState state) {
                // A move to LOADED keeps whatever page is current.
                if (state != MainCtx::LOADED)
                    emit actions->showTab(ActionModel::TabPlayer);
            });

            // An empty column kept for toolboxes. qobject_cast gives null if its layout is not a
            // box layout, which setToolbox checks for.
            QWidget* panel = r.vbox({});
            toolboxPanel = panel;
            toolboxLayout = qobject_cast<QBoxLayout*>(panel->layout());
            panel->setFixedWidth(0);
        });
        // The middle row takes all the spare height; the control bar below keeps its own.
        column.layout->setStretchFactor(row, 1);

        column.add<PlayerControlbar>({}, player);
    });
    return central;
}

void MainWindowPrivate::setToolbox(ToolBox* toolbox, const QString& title)
{
    // The old toolbox may be the one whose close signal is running: it goes once that returns.
    if (currentToolbox) {
        currentToolbox->hide();
        if (toolboxLayout)
            toolboxLayout->removeWidget(currentToolbox);
        currentToolbox->deleteLater();
    }
    // Both flags are reset here for every toolbox. showEditor sets them again after this returns,
    // so toolboxes from the action model stay marked as non-editors and closeEditorOfAFilterGone
    // never closes them.
    currentToolbox = toolbox;
    editedFilter = nullptr;
    editorShown = false;
    // A null toolbox just shrinks the panel back to zero width.
    if (!toolbox) {
        if (toolboxPanel)
            toolboxPanel->setFixedWidth(0);
        return;
    }
    // A toolbox's own close request takes the full closeEditor path, which also clears the edit
    // index and both trees' current items.
    QObject::connect(toolbox, &ToolBox::closeToolbox, q, [this] { closeEditor(); });
    toolbox->setTitle(title);
    if (toolboxLayout)
        toolboxLayout->addWidget(toolbox);
    if (toolboxPanel)
        toolboxPanel->setFixedWidth(kToolboxWidth);
}

void MainWindowPrivate::showEditor(const QModelIndex& index)
{
    // An invalid index, such as the one a row of -1 produces, closes the panel instead of opening
    // an editor.
    if (!index.isValid()) {
        setToolbox(nullptr, QString());
        return;
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    qCDebug(lcMainWindow) << "edit filter" << title << "at row" << index.row();
    // The filter stack's indexes carry their ImageFilter as the internal pointer.
    auto* filter = static_cast<ImageFilter*>(index.internalPointer());
    // makeFilterEditor may return null; setToolbox then leaves the panel closed and editorShown
    // stays false.
    ToolBox* editor = makeFilterEditor(filter, renderer.data(), ctx, toolboxPanel.data());
    setToolbox(editor, title);
    // Set only after setToolbox, which clears both fields.
    editedFilter = filter;
    editorShown = editor != nullptr;
    // Switches to the player page whether or not an editor was made.
    emit ctx->actionModel()->showTab(ActionModel::TabPlayer);
}

void MainWindowPrivate::showFilter(int filterId)
{
    FilterStack* filters = ctx->filterStack();
    const int row = findFilterRow(*filters, filterId);
    if (row >= 0)
        showEditor(filters->index(row, 0));
}

void MainWindowPrivate::closeEditorOfAFilterGone()
{
    // Closes only a shown editor whose filter has been destroyed (the QPointer went null) or is no
    // longer found in the stack.
    if (editorShown && (!editedFilter || ctx->filterStack()->indexOf(editedFilter.data()) < 0))
        closeEditor();
}

void MainWindowPrivate::closeEditor()
{
    // Setting the edit index to -1 leaves the chain marking no filter as edited while the panel
    // closes.
    ctx->filterStack()->setEditIndex(-1);
    setToolbox(nullptr, QString());
    if (historyView)
        historyView->clearCurrent();
    if (menuView)
        menuView->clearCurrent();
}

void MainWindowPrivate::createIndexingOverlay(QWidget* centralWidget)
{
    // The overlay is a child of the central widget, kept centred there. It cannot be closed by the
    // user and stays hidden until a file is loading.
    auto* overlay = new InnerProgressDialog(centralWidget);
    pinToParent(overlay, PinHCenter, PinVCenter);
    overlay->setTitle(QCoreApplication::translate("MainWindow", "Indexing Media"));
    overlay->setClosable(false);
    overlay->resize(overlay->sizeHint());
    overlay->hide();
    indexingOverlay = overlay;

    Player* player = ctx->player();
    const auto follow = [this, overlay](Player::LoadingState state) {
        // Read before the visibility changes, since hiding the overlay takes the focus away from
        // it.
        const bool hadKeyboard = overlay->isActiveWindow();
        overlay->setVisible(state == Player::LOADING);
        // Where no window manager hands the keyboard back, the player's keys would reach no
        // window once the overlay is gone.
        if (hadKeyboard && !overlay->isVisible())
            q->activateWindow();
    };
    QObject::connect(player, &Player::loadingStateChanged, overlay, follow);
    // Applies the current loading state once, because the signal reports only changes.
    follow(player->loadingState());

    PacketIndex* index = player->packetIndex();
    // Seeded from the index's current values, then kept up to date by the two connections.
    overlay->setProgressMax(index->progressMax());
    overlay->setProgress(index->progress());
    QObject::connect(index, &AsyncModel::progressMaxChanged, overlay, &InnerProgressDialog::setProgressMax);
    QObject::connect(index, &AsyncModel::progressChanged, overlay, &InnerProgressDialog::setProgress);
}

void MainWindowPrivate::createShortcuts()
{
    // Each binding gets its own shortcut, owned by the window and active while the window has
    // focus. The command is copied into the lambda by value.
    for (const ShortcutBinding& binding : shortcutBindings()) {
        auto* shortcut = new QShortcut(binding.key, q);
        shortcut->setContext(Qt::WindowShortcut);
        const ShortcutCommand command = binding.command;
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [this, command] { runShortcut(command); });
    }
}

void MainWindowPrivate::runShortcut(ShortcutCommand command)
{
    Player* player = ctx->player();
    ActionModel* actions = ctx->actionModel();
    using std::chrono::milliseconds;
    switch (command) {
    case ShortcutCommand::PreviousFrame:
        player->previousFrame();
        break;
    case ShortcutCommand::NextFrame:
        player->nextFrame();
        break;
    case ShortcutCommand::SeekForward:
        // A relative seek of kShortcutSeekMs from the current time; SeekBackward subtracts the
        // same amount.
        player->seekTime(player->time() + milliseconds(kShortcutSeekMs));
        break;
    case ShortcutCommand::SeekBackward:
        player->seekTime(player->time() - milliseconds(kShortcutSeekMs));
        break;
    case ShortcutCommand::VolumeUp:
        player->incrementVolume(1);
        break;
    case ShortcutCommand::VolumeDown:
        player->incrementVolume(-1);
        break;
    case ShortcutCommand::ToggleMute:
        player->toggleMute();
        break;
    case ShortcutCommand::ResetZoom:
        player->resetZoom();
        break;
    case ShortcutCommand::Open:
        // Like the home menu's Open, asks to save a changed session first.
        if (maybeSaveSession(q, actions))
            actions->openVideoOrSessionDialog();
        break;
    case ShortcutCommand::Save:
        // Save and Save as run without a prompt.
        actions->overwriteSession();
        break;
    case ShortcutCommand::SaveAs:
        actions->saveSessionAs();
        break;
    case ShortcutCommand::Quit:
        // Emits the signal rather than quitting directly, so the shortcut takes the same onQuit
        // path as the menu's Exit.
        emit actions->quit();
        break;
    case ShortcutCommand::ExportFrame:
        actions->exportFrame();
        break;
    case ShortcutCommand::TogglePause:
        player->togglePause();
        break;
    case ShortcutCommand::NormalSpeed:
        player->setSpeed(1.0f);
        break;
    case ShortcutCommand::SpeedUp:
        player->incrementSpeed(1);
        break;
    case ShortcutCommand::SpeedDown:
        player->incrementSpeed(-1);
        break;
    case ShortcutCommand::CopyFrame:
        MainWindow::copyFrameToClipboard(this, player);
        break;
    }
}

// Geometry is saved before the prompt, so it is kept even if the user cancels and the program
// stays open.
void MainWindowPrivate::onQuit()
{
    saveGeometry();
    if (maybeSaveSession(q, ctx->actionModel()))
        QCoreApplication::exit(0);
}

void MainWindowPrivate::connectContext()
{
    ActionModel* actions = ctx->actionModel();
    // Every connection uses the window as its context object, so each one ends when the window is
    // destroyed.
    QObject::connect(actions, &ActionModel::quit, q, [this] { onQuit(); });
    QObject::connect(actions, &ActionModel::showFilter, q, [this](int id) { showFilter(id); });
    FilterStack* filters = ctx->filterStack();
    // A new edit index opens the editor for that row; a row of -1 gives an invalid index, which
    // closes the panel.
    QObject::connect(filters, &FilterStack::editIndexChanged, q,
                     [this, filters](int row) { showEditor(filters->index(row, 0, QModelIndex())); });
    // A reset and a row removal can both take away the edited filter.
    QObject::connect(filters, &QAbstractItemModel::modelReset, q, [this] { closeEditorOfAFilterGone(); });
    QObject::connect(filters, &QAbstractItemModel::rowsRemoved, q, [this] { closeEditorOfAFilterGone(); });
    // The three message levels differ only in the icon given to showUserMessage.
    QObject::connect(ctx.get(), &MainCtx::userError, q,
                     [this](const QString& m, const QString& t) { showUserMessage(q, QMessageBox::Critical, m, t); });
    QObject::connect(ctx.get(), &MainCtx::userWarning, q,
                     [this](const QString& m, const QString& t) { showUserMessage(q, QMessageBox::Warning, m, t); });
    QObject::connect(ctx.get(), &MainCtx::userInfo, q,
                     [this](const QString& m, const QString& t) { showUserMessage(q, QMessageBox::Information, m, t); });
    // Toolboxes from the action model get no edited filter, so a change to the chain leaves them
    // open.
    QObject::connect(actions, &ActionModel::showToolbox, q, [this](ActionToolbox::ToolboxId id) {
        setToolbox(actionToolbox.create(id), actionToolbox.title(id));
    });
}
