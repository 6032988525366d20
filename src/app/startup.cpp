#include "app/startup.h"

#include "app/logging.h"
#include "app/startupplan.h"
#include "app/updatenotice.h"
#include "base/crashreporter.h"
#include "base/logpattern.h"
#include "base/writefailure.h"
#include "context/mainctx.h"
#include "context/holvikfilterfactory.h"
#include "mainwindow/mainwindow.h"
#include "player/player.h"
#include "widgets/installembeddedfonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// The player stops in well under a second; the bound only keeps a wedged engine from
// hanging the quit for ever.
constexpr int kQuitWaitMs = 10000;

void setIdentity()
{
    QCoreApplication::setOrganizationDomain(QStringLiteral("Ardentis"));
    QCoreApplication::setApplicationName(QStringLiteral("Holvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.25.0"));
}

struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption sessionOption{QStringLiteral("session"), QCoreApplication::translate("main", "Session to open"),
                                     QCoreApplication::translate("main", "session")};
    QCommandLineOption videoOption{QStringLiteral("video"), QCoreApplication::translate("main", "Video file to read"),
                                   QCoreApplication::translate("main", "video")};
    QCommandLineOption hwOption{QStringLiteral("hw"), QCoreApplication::translate("main", "Enable hardware acceleration")};
    QCommandLineOption noHwOption{QStringLiteral("no-hw"), QCoreApplication::translate("main", "Disable hardware acceleration")};

    CommandLine()
    {
        parser.setApplicationDescription(QCoreApplication::translate("main", "Holvik"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addPositionalArgument(QCoreApplication::translate("main", "file"),
                                     QCoreApplication::translate("main", "Media or session to open"));
        parser.addOption(sessionOption);
        parser.addOption(videoOption);
        parser.addOption(hwOption);
        parser.addOption(noHwOption);
    }
};

// A request for the help or the version text is answered before the GUI application exists:
// that one needs a display, and these texts are read on terminals that have none. Returns only
// when the command line asks for neither (the parser prints and ends the process otherwise).
void answerTextRequestsWithoutDisplay(int argc, char** argv)
{
    bool mayAsk = false;
    for (int i = 1; i < argc && !mayAsk; ++i) {
        const QByteArray arg(argv[i]);
        mayAsk = arg.startsWith('-') && (arg.contains("help") || arg.contains("version") || arg == "-h" || arg == "-v" || arg == "-?");
    }
    if (!mayAsk)
        return;
    QCoreApplication app(argc, argv);
    setIdentity();
    CommandLine line;
    // Only a clean parse that asks for a text is answered here: anything else (a platform
    // argument for the GUI application, an error) goes the normal way, where the GUI
    // application takes its own arguments first.
    if (!line.parser.parse(QCoreApplication::arguments()))
        return;
    const QStringList asked = line.parser.optionNames();
    const bool textRequest = std::any_of(asked.begin(), asked.end(), [](const QString& name) {
        return name == QLatin1String("h") || name == QLatin1String("?") || name.startsWith(QLatin1String("help"))
               || name == QLatin1String("v") || name == QLatin1String("version");
    });
    if (textRequest)
        line.parser.process(app);
}

// Developer hook for the start-up benchmark (HOLVIK_QUIT_AFTER_FIRST_PAINT): once the window's
// first paint has been flushed to the screen it prints the monotonic clock in nanoseconds
// ("first-paint <ns>") and quits.
class FirstPaintQuit : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued: runs after this paint pass, children and flush included.
            QTimer::singleShot(0, qApp, [] {
                std::printf("first-paint %lld\n", monotonicNs());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static long long monotonicNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }
    bool m_seen = false;
};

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
    writefailure::ignoreFileSizeSignal();

    answerTextRequestsWithoutDisplay(argc, argv);

    QApplication app(argc, argv);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    setIdentity();
    qRegisterMetaType<std::chrono::milliseconds>();

    CommandLine line;
    QCommandLineParser& parser = line.parser;
    const QCommandLineOption& sessionOption = line.sessionOption;
    const QCommandLineOption& videoOption = line.videoOption;
    const QCommandLineOption& hwOption = line.hwOption;
    const QCommandLineOption& noHwOption = line.noHwOption;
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
        if (qEnvironmentVariableIsSet("HOLVIK_QUIT_AFTER_FIRST_PAINT"))
            window.installEventFilter(new FirstPaintQuit(&window));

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
