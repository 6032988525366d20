#include "analysis/simpleexternalprocessparser.h"

#include "analysis/logging.h"

#include "analysis/externalprocessparser_p.h"
#include "analysis/externaltoolinvocation.h"
#include "base/childprocessreaper.h"

#include <QLoggingCategory>
#include <QProcess>

#include <gsl/pointers>

#include <memory>

class SimpleExternalProcessParserPrivate final : public ExternalProcessParserPrivate
{
public:
    explicit SimpleExternalProcessParserPrivate(gsl::not_null<SimpleExternalProcessParser*> owner)
        : q(owner)
    {
    }
    ~SimpleExternalProcessParserPrivate() override { stopProcess(); }

    void stopProcess() override;
    void startProcess(const QString& name, const QStringList& arguments);
    void onFinished();
    void onErrorOccurred(QProcess::ProcessError error);
    void failStart();

    // The running or last child process; owned here from its start to its end, the next start,
    // a cancel or a url change. GUI thread.
    std::unique_ptr<QProcess> process;
    // The program of the current run, named in the reason of a failed start.
    QString program;
    // True while QProcess::start runs: a start failure reported inside it is handled after it
    // returns, so no handler runs (and possibly destroys the reader) inside the call.
    bool starting = false;
    bool startFailed = false;
    gsl::not_null<SimpleExternalProcessParser*> q;
};

void SimpleExternalProcessParserPrivate::stopProcess()
{
    // Asked to stop and reaped once it has gone; the GUI thread never waits for it.
    ChildProcessReaper::instance().stop(std::move(process));
}

void SimpleExternalProcessParserPrivate::startProcess(const QString& name, const QStringList& arguments)
{
    stopProcess();
    program = name;
    process = std::make_unique<QProcess>();
    QProcess* p = process.get();
    QObject::connect(p, &QProcess::finished, q, [this] { onFinished(); });
    QObject::connect(p, &QProcess::started, q, [] { qCDebug(lcMetadata) << "started"; });
    QObject::connect(p, &QProcess::errorOccurred, q, [this](QProcess::ProcessError error) { onErrorOccurred(error); });
    p->setProgram(name);
    p->setArguments(arguments);
    p->setProcessEnvironment(toolEnvironment(QProcessEnvironment::systemEnvironment()));
    // A tool that reads its input gets an empty one rather than a pipe left open for ever.
    p->setStandardInputFile(QProcess::nullDevice());
    startFailed = false;
    starting = true;
    p->start(QIODevice::ReadOnly);
    starting = false;
    q->setFailedReason(QString());
    q->setState(AsyncModel::PROCESSING);
    if (startFailed)
        failStart();
}

void SimpleExternalProcessParserPrivate::onErrorOccurred(QProcess::ProcessError error)
{
    // A tool that crashes or is killed still finishes, and what it printed is its report.
    if (error != QProcess::FailedToStart)
        return;
    startFailed = true;
    if (!starting)
        failStart();
}

void SimpleExternalProcessParserPrivate::failStart()
{
    if (!process)
        return;
    const QString reason = SimpleExternalProcessParser::tr("%1 could not be started: %2").arg(program, process->errorString());
    qCWarning(lcMetadata) << reason;
    stopProcess();
    q->setFailedReason(reason);
    q->setState(AsyncModel::FAILED);
}

void SimpleExternalProcessParserPrivate::onFinished()
{
    if (!process)
        return;
    QByteArray output = process->readAllStandardOutput();
    output += process->readAllStandardError();
    // Deleted once its own finished notification has returned.
    process.release()->deleteLater();
    text += QString::fromUtf8(output);
    emit q->textChanged(text);
    q->setState(AsyncModel::DONE);
}

SimpleExternalProcessParser::SimpleExternalProcessParser(QObject* parent)
    : ExternalProcessParser(std::make_unique<SimpleExternalProcessParserPrivate>(this), parent)
{
}

SimpleExternalProcessParser::~SimpleExternalProcessParser() = default;

void SimpleExternalProcessParser::cancel()
{
    auto* d = static_cast<SimpleExternalProcessParserPrivate*>(d_func());
    d->stopProcess();
    d->text.clear();
    setState(UNINITIALIZED);
}

void SimpleExternalProcessParser::startProcess(const QString& program, const QStringList& arguments)
{
    static_cast<SimpleExternalProcessParserPrivate*>(d_func())->startProcess(program, arguments);
}
