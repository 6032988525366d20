#include "app/startup.h"

#include "app/logging.h"
#include "app/startupplan.h"
#include "app/updatenotice.h"
#include "base/crashreporter.h"
#include "base/logpattern.h"
#include "context/mainctx.h"
#include "context/holvikfilterfactory.h"
#include "mainwindow/mainwindow.h"
#include "player/player.h"
#include "widgets/installembeddedfonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

// The player stops in well under a second; the bound only keeps a wedged engine from
// hanging the quit for ever.
constexpr int kQuitWaitMs = 10000;

} // namespace

bool stopPlayerAndWait(Player* player, int timeoutMs)
{
    QEventLoop loop;
    const QMetaObject::Connection connection =
        QObject::connect(player, &Player::stateChanged, &loop, [&loop](Player::PlayingState state) {
            if (state == Player::STOPPED)
                loop.exit(0);
        });
    bool stopped = true;
    if (player->state() != Player::STOPPED) {
        QTimer::singleShot(0, &loop, [player] {
            qCDebug(lcApp) << "stop player";
            player->stop();
        });
        QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
        stopped = loop.exec() == 0;
        if (!stopped)
            qCWarning(lcApp) << "player did not stop in time";
    }
    QObject::disconnect(connection);
    return stopped;
}

int runHolvik(int argc, char** argv)
{
    logpattern::install();

    QApplication app(argc, argv);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QCoreApplication::setOrganizationDomain(QStringLiteral("Ardentis"));
    QCoreApplication::setApplicationName(QStringLiteral("Holvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.25.0"));
    qRegisterMetaType<std::chrono::milliseconds>();

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("main", "Holvik"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QCoreApplication::translate("main", "file"),
                                 QCoreApplication::translate("main", "Media or session to open"));
    const QCommandLineOption sessionOption(QStringLiteral("session"), QCoreApplication::translate("main", "Session to open"),
                                           QCoreApplication::translate("main", "session"));
    const QCommandLineOption videoOption(QStringLiteral("video"), QCoreApplication::translate("main", "Video file to read"),
                                         QCoreApplication::translate("main", "video"));
    const QCommandLineOption hwOption(QStringLiteral("hw"), QCoreApplication::translate("main", "Enable hardware acceleration"));
    const QCommandLineOption noHwOption(QStringLiteral("no-hw"),
                                       QCoreApplication::translate("main", "Disable hardware acceleration"));
    parser.addOption(sessionOption);
    parser.addOption(videoOption);
    parser.addOption(hwOption);
    parser.addOption(noHwOption);
    parser.process(app);

    if (!CrashReporter::instance().init())
        qCWarning(lcApp) << "Crash reporting is unavailable.";

    QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")});

    if (const Expected<void> fonts = installEmbeddedFonts(); !fonts)
        qCWarning(lcApp).noquote() << fonts.error();
    QFont font(QStringLiteral("Roboto"));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);

    QApplication::setStyle(QStringLiteral("Windows"));
    QFile styleSheet(QStringLiteral(":/css/style.qss"));
    if (styleSheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromLatin1(styleSheet.readAll()));
    else
        qCWarning(lcApp) << "can't open stylesheet";

    HolvikFilterFactory factory;
    FilterFactory::setInstance(&factory);

    auto ctx = std::make_shared<MainCtx>();

    const auto optionValue = [&parser](const QCommandLineOption& option) -> std::optional<QString> {
        if (!parser.isSet(option))
            return std::nullopt;
        return parser.value(option);
    };
    const StartupPlan plan = makeStartupPlan(parser.positionalArguments(), optionValue(videoOption),
                                             optionValue(sessionOption), parser.isSet(hwOption),
                                             parser.isSet(noHwOption));
    if (plan.hardwareAcceleration)
        ctx->setHardwareAccelerationEnabled(*plan.hardwareAcceleration);
    factory.setMainCtx(ctx.get());

    int exitCode = 0;
    {
        MainWindow window(ctx);
        if (!plan.logMessage.isEmpty())
            qCInfo(lcApp).noquote() << plan.logMessage;
        if (plan.open == StartupPlan::Open::Video)
            ctx->openVideo(plan.path);
        else if (plan.open == StartupPlan::Open::Session)
            ctx->openSession(plan.path);
        window.show();
        // Developer hook for scripts, tests and the start-up benchmark: quit on its own. It
        // ends the event loop without closing the window, so no save prompt waits for a user.
        if (const QByteArray autoQuit = qgetenv("HOLVIK_AUTOQUIT_MS"); !autoQuit.isEmpty())
            QTimer::singleShot(autoQuit.toInt(), &app, [] { QCoreApplication::exit(0); });

        QPointer<QMessageBox> notice;
        if (ctx->isNewVersion())
            notice = showUpdateNotice();

        Player* player = ctx->player();
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [player] {
            qCDebug(lcApp) << "about to quit";
            stopPlayerAndWait(player, kQuitWaitMs);
        });
        exitCode = QApplication::exec();
        delete notice.data(); // still open at exit: it has no parent to take it
    }
    factory.setMainCtx(nullptr);
    ctx.reset();
    return exitCode;
}
