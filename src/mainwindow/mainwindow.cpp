#include "mainwindow/mainwindow.h"

#include "core/actionmodel.h"
#include "core/mainctx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QVBoxLayout>

namespace {
constexpr auto kGeometryKey = "MainWindowGeometry";
}

MainWindow::MainWindow(std::shared_ptr<MainCtx> ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(std::move(ctx))
{
    setWindowTitle(QStringLiteral("Holvik"));
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(tr("No media loaded"), this);
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status);
    resize(1280, 720);
    restoreGeometry(m_ctx->settings()->value(QLatin1String(kGeometryKey)).toByteArray());

    connect(m_ctx.get(), &MainCtx::userError, this,
            [this](const QString& m, const QString& t) { showMessage(QMessageBox::Critical, m, t); });
    connect(m_ctx.get(), &MainCtx::userWarning, this,
            [this](const QString& m, const QString& t) { showMessage(QMessageBox::Warning, m, t); });
    connect(m_ctx.get(), &MainCtx::userInfo, this,
            [this](const QString& m, const QString& t) { showMessage(QMessageBox::Information, m, t); });
    connect(m_ctx.get(), &MainCtx::urlChanged, this, [this](const QString& url) {
        m_status->setText(url.isEmpty() ? tr("No media loaded") : url);
    });
    connect(m_ctx->actionModel(), &ActionModel::quit, this, [this] {
        saveGeometrySetting();
        QApplication::exit(0);
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveGeometrySetting();
    event->accept();
}

void MainWindow::showMessage(int icon, const QString& message, const QString& title)
{
    // Modal but not blocking: the event loop (and the player's signals) keep running.
    auto* box = new QMessageBox(QMessageBox::Icon(icon), title, message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
}

void MainWindow::saveGeometrySetting()
{
    m_ctx->settings()->setValue(QLatin1String(kGeometryKey), saveGeometry());
}
