#include "mainwindow/mainwindow.h"

#include "context/actionmodel.h"
#include "context/mainctx.h"
#include "mainwindow/framecopy.h"
#include "mainwindow/logging.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/savesessionprompt.h"
#include "mainwindow/statusbar.h"
#include "mainwindow/windowsizemath.h"
#include "utils/picturedata.h"
#include "player/player.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QUrl>

namespace {
constexpr auto kMainWindowGeometryKey = "MainWindowGeometry";
constexpr auto kSessionSuffix = ".holvik";
} // namespace

MainWindow::MainWindow(std::shared_ptr<MainCtx> ctx, QWidget* parent)
    : QMainWindow(parent)
    , CSDHelper(this)
    , d(std::make_unique<MainWindowPrivate>(this, ctx))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));

    const QVariant geometry = d->ctx->settings()->value(QLatin1String(kMainWindowGeometryKey));
    const bool stored = geometry.canConvert<QByteArray>() && geometry.isValid();
    if (stored)
        restoreGeometry(geometry.toByteArray());

    setAcceptDrops(true);
    QWidget* central = d->buildCentralWidget();
    setCentralWidget(central);
    setStatusBar(new StatusBar(d->ctx->player(), this));
    if (!stored) {
        // A first start fits the screen, once the content's minimum size is known: a fixed
        // size is cramped on a large screen and may not even be the window's minimum.
        const QScreen* display = screen();
        const QRect available = display ? display->availableGeometry() : QRect();
        const QSize size = windowsizemath::firstStartSize(available.size(), minimumSizeHint().expandedTo(minimumSize()));
        setGeometry(available.isValid() ? windowsizemath::centredIn(available, size) : QRect(pos(), size));
    }
    d->createIndexingOverlay(central);
    d->connectContext();
    d->createShortcuts();
}

MainWindow::~MainWindow() = default;

MainCtx* MainWindow::mainCtx() const
{
    return d->ctx.get();
}

bool MainWindow::event(QEvent* event)
{
    if (handleEvent(event))
        return true;
    return QMainWindow::event(event);
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // The frame's hit testing runs in an application event filter here; native messages
    // need nothing of it.
    return QWidget::nativeEvent(eventType, message, result);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    d->saveGeometry();
    if (maybeSaveSession(this, d->ctx->actionModel()))
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    const QString path = urls.first().toLocalFile();
    // A dropped file replaces the open work like any other open does: ask first.
    if (!maybeSaveSession(this, d->ctx->actionModel()))
        return;
    if (path.endsWith(QLatin1String(kSessionSuffix), Qt::CaseSensitive))
        d->ctx->openSession(path);
    else
        d->ctx->openVideo(path);
}

void MainWindow::copyFrameToClipboard(MainWindowPrivate* d, Player* player)
{
    if (!d->renderer || player->state() == Player::STOPPED)
        return;
    const std::shared_ptr<PictureData> picture = player->currentPicture();
    if (!picture)
        return;
    // A key handler must not let the conversion's exceptions escape into the event loop; the
    // clipboard keeps what it had and the user learns why.
    const Expected<QImage> image = tryFrameWithOverlay(*picture);
    if (!image) {
        qCWarning(lcMainWindow) << "copy frame failed:" << image.error();
        emit d->ctx->userWarning(tr("The frame could not be copied: %1").arg(image.error()), tr("Copy Frame"));
        return;
    }
    if (image->isNull())
        return;
    QGuiApplication::clipboard()->setImage(*image, QClipboard::Clipboard);
}
