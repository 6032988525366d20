/*
 * Decides whether the user must be asked to save before the open work is replaced or ended, asks,
 * and saves if told to. maybeSaveSession reads the context's session saver and media state and
 * picks the question. It then calls the asker kept in a function-local static or, when that is
 * empty, runs SaveSessionPrompt modally; the dialog records the clicked button as its answer. A
 * Save answer calls the action model's overwriteSession while a temporary connection to the
 * context's userError signal catches errors reported during the write. elidePath fits a session
 * file's path into the dialog's path line.
 */
#include "mainwindow/savesessionprompt.h"

#include "context/actionmodel.h"
#include "context/mainctx.h"
#include "context/sessionsaver.h"
#include "widgets/styleclasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so setSaveSessionAsker and maybeSaveSession share one asker from its
// first use; it starts empty, which selects the modal dialog.
SaveSessionAsker& saveSessionAsker()
{
    static SaveSessionAsker asker;
    return asker;
}

SaveSessionPrompt::Answer askModally(QWidget* parent, const QString& question, const QString& path)
{
    // The prompt lives on the stack: exec blocks in a nested event loop until a button or a close
    // ends it, and the answer is read before the dialog is destroyed.
    SaveSessionPrompt prompt(question, path, parent);
    prompt.exec();
    return prompt.answer();
}

} // namespace

SaveSessionPrompt::SaveSessionPrompt(const QString& question, const QString& path, QWidget* parent)
    : BaseDialog(parent)
{
    setTitle(QStringLiteral("Holvik"));
    setClosable(true);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(0);
    m_question = new QLabel(question);
    layout->addWidget(m_question);
    // With an empty path no path line is made, so m_path stays null and pathText returns an empty
    // string.
    if (!path.isEmpty()) {
        layout->addSpacing(8);
        m_path = new QLabel;
        // Elide with the font the label will really have once styled.
        m_path->ensurePolished();
        // The path line is elided to 400 pixels.
        m_path->setText(elidePath(path, m_path->fontMetrics(), 400));
        layout->addWidget(m_path);
    }
    layout->addSpacing(16);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    // Each button is neither default nor auto-default, so pressing Return presses none of them.
    // The texts use the same "MainWindow" translation context as maybeSaveSession's questions.
    const auto button = [buttons](const char* text, bool outline) {
        auto* b = new QPushButton(QCoreApplication::translate("MainWindow", text));
        b->setMinimumWidth(72);
        b->setAutoDefault(false);
        b->setDefault(false);
        if (outline)
            addClass(b, QStringLiteral("outline"));
        buttons->addWidget(b);
        return b;
    };
    m_save = button("Save", false);
    m_dontSave = button("Don't Save", true);
    m_cancel = button("Cancel", true);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setLayout(layout);

    // Save and Don't Save both accept the dialog and differ only in m_answer; Cancel rejects it,
    // as a close does, leaving the answer at Cancel.
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_answer = Save;
        accept();
    });
    connect(m_dontSave, &QPushButton::clicked, this, [this] {
        m_answer = DontSave;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_answer = Cancel;
        reject();
    });
}

SaveSessionPrompt::~SaveSessionPrompt() = default;

QString SaveSessionPrompt::question() const
{
    return m_question->text();
}

QString SaveSessionPrompt::pathText() const
{
    return m_path ? m_path->text() : QString();
}

void setSaveSessionAsker(SaveSessionAsker asker)
{
    saveSessionAsker() = std::move(asker);
}

bool maybeSaveSession(QWidget* window, ActionModel* actionModel)
{
    MainCtx* ctx = actionModel->mainctx();
    SessionSaver* saver = ctx->session();
    // A file whose load failed is not open either, though its path is still known.
    const bool mediaOpen = !ctx->url().isEmpty() && ctx->sessionState() != MainCtx::EMPTY;
    // Two cases return without asking: a saver exists and is not tainted, or no saver exists and
    // no media is open. A tainted saver, or open media with no saver, goes on to the question.
    if ((saver && !saver->tainted()) || (!saver && !mediaOpen))
        return true;

    QString question;
    QString path;
    // Only a saver with a known session URL gets the project-file question and a path line; a
    // saver without one, or media with no saver, gets the plain question and no path.
    if (saver && !ctx->sessionUrl().isEmpty()) {
        question = QCoreApplication::translate("MainWindow", "Save changes to project file?");
        path = ctx->sessionUrl();
    } else {
        question = QCoreApplication::translate("MainWindow", "Save session?");
    }

    const SaveSessionAsker& asker = saveSessionAsker();
    const SaveSessionPrompt::Answer answer = asker ? asker(window, question, path) : askModally(window, question, path);
    switch (answer) {
    case SaveSessionPrompt::DontSave:
        return true;
    case SaveSessionPrompt::Cancel:
        return false;
    case SaveSessionPrompt::Save:
        break;
    }

    // A failed write is reported to the user through the context's error message; the work
    // must then stay open, so the failure is noticed here too.
    bool failed = false;
    // The lambda holds a reference to a local, so the connection is removed right after the write,
    // whatever overwriteSession returned; only a userError emitted while it runs is counted.
    const QMetaObject::Connection watch =
        QObject::connect(ctx, &MainCtx::userError, ctx, [&failed](const QString&, const QString&) { failed = true; });
    const bool saved = actionModel->overwriteSession();
    QObject::disconnect(watch);
    // A save counts only when overwriteSession returned true and no error was reported meanwhile.
    return saved && !failed;
}

QString elidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    // Example: at width 400 with a name 120 pixels wide, the folder and its trailing separator are
    // elided from the left into 280 pixels, so the part next to the name stays readable. A name
    // 400 pixels or wider leaves no room for the folder and is itself elided in the middle.
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = QDir::toNativeSeparators(info.absolutePath()) + QDir::separator();
    const int nameWidth = metrics.horizontalAdvance(name);
    if (nameWidth < width)
        return metrics.elidedText(folder, Qt::ElideLeft, width - nameWidth) + name;
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}
