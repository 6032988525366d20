/*
 * Turns command ids into file dialogs and toolbox requests on the main context. Every dialog goes
 * through runDialog, which uses an injected chooser when one is set and a modal QFileDialog
 * otherwise; the chosen path is delivered through a callback while the dialog is still open. Saved
 * paths gain the session suffix when their name has none, and the save dialog is given the open
 * media path so it can refuse it.
 */
#include "context/actionmodel.h"

#include "context/mainctx.h"
#include "widgets/savefiledialog.h"

#include <QFileInfo>

#include <memory>

namespace {

// Session files are told apart from media by this suffix, compared case-sensitively where one
// dialog opens either kind.
constexpr auto kSessionSuffix = ".holvik";

} // namespace

ActionModel::ActionModel(gsl::not_null<MainCtx*> mainctx, QObject* parent)
    : QObject(parent)
    , m_mainctx(mainctx.get())
{
}

ActionModel::~ActionModel() = default;

void ActionModel::setFileChooser(FileChooser chooser)
{
    m_chooser = std::move(chooser);
}

// Answers whether the action was carried out: dialog actions return whether the dialog was
// accepted, the others return true, and an id outside the enum returns false.
bool ActionModel::trigger(ActionId id)
{
    switch (id) {
    case OpenVideo:
        return openVideoDialog();
    case OpenSession:
        return openSessionDialog();
    case SaveSession:
        return saveSessionAs();
    case OverwriteSession:
        return overwriteSession();
    case ExportFrame:
        return exportFrame();
    case ExportVideo:
        return exportVideo();
    case ConvertVideo:
        return convertVideo();
    case Quit:
        emit quit();
        return true;
    }
    return false;
}

bool ActionModel::openVideoDialog()
{
    FileDialogRequest request;
    request.nameFilter = tr("Video file (*.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv);;Any file (*.*)");
    return runDialog(request, [this](const QString& path) { m_mainctx->openVideo(path); });
}

bool ActionModel::openSessionDialog()
{
    FileDialogRequest request;
    request.defaultSuffix = QLatin1String(kSessionSuffix);
    request.nameFilter = tr("Holvik session (*.holvik)");
    return runDialog(request, [this](const QString& path) { m_mainctx->openSession(path); });
}

bool ActionModel::openVideoOrSessionDialog()
{
    FileDialogRequest request;
    request.nameFilter = tr("Video or Holvik session (*.holvik *.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv);;"
                            "Video file (*.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv);;"
                            "Holvik session (*.holvik);;"
                            "Any file (*.*)");
    return runDialog(request, [this](const QString& path) {
        // A name ending in ".HOLVIK" differs in case and so opens as a video.
        if (path.endsWith(QLatin1String(kSessionSuffix), Qt::CaseSensitive))
            m_mainctx->openSession(path);
        else
            m_mainctx->openVideo(path);
    });
}

// With preselectSession the current session path is put in the dialog; an empty one selects
// nothing, since configureFileDialog skips it.
FileDialogRequest ActionModel::saveRequest(bool preselectSession) const
{
    FileDialogRequest request;
    request.acceptMode = QFileDialog::AcceptSave;
    request.fileMode = QFileDialog::AnyFile;
    if (preselectSession)
        request.selectedFile = m_mainctx->sessionUrl();
    request.defaultSuffix = QLatin1String(kSessionSuffix);
    request.nameFilter = tr("Holvik session (*.holvik)");
    request.protectedFile = m_mainctx->url();
    return request;
}

bool ActionModel::saveSessionAs()
{
    const FileDialogRequest request = saveRequest(true);
    return runDialog(request, [this, suffix = request.defaultSuffix](const QString& path) {
        m_mainctx->saveSession(withDefaultSuffix(path, suffix));
    });
}

bool ActionModel::overwriteSession()
{
    // With no current session file there is nothing to overwrite, so it falls back to a save
    // dialog without preselection.
    const QString current = m_mainctx->sessionUrl();
    if (!current.isEmpty()) {
        // The context reports a failed write itself; a target was known, so this is done.
        m_mainctx->saveSession(current);
        return true;
    }
    const FileDialogRequest request = saveRequest(false);
    return runDialog(request, [this, suffix = request.defaultSuffix](const QString& path) {
        m_mainctx->saveSession(withDefaultSuffix(path, suffix));
    });
}

bool ActionModel::exportFrame()
{
    emit showToolbox(Toolboxes::ExportFrame);
    return true;
}

bool ActionModel::exportVideo()
{
    emit showToolbox(Toolboxes::ExportVideo);
    return true;
}

bool ActionModel::convertVideo()
{
    emit showToolbox(Toolboxes::ConvertVideo);
    return true;
}

void ActionModel::closeMedia()
{
    m_mainctx->close();
}

bool ActionModel::runDialog(const FileDialogRequest& request, const std::function<void(const QString&)>& onSelected)
{
    // An empty std::function tests false, so setFileChooser({}) returns to the modal dialog.
    if (m_chooser)
        return m_chooser(request, onSelected);
    return runFileDialog(request, onSelected);
}

bool ActionModel::runFileDialog(const FileDialogRequest& request, const std::function<void(const QString&)>& onSelected)
{
    // A save refuses the media file before it would ask whether to replace it.
    std::unique_ptr<QFileDialog> dialog;
    if (request.acceptMode == QFileDialog::AcceptSave)
        dialog = std::make_unique<SaveFileDialog>([media = request.protectedFile] { return media; });
    else
        dialog = std::make_unique<QFileDialog>();
    configureFileDialog(*dialog, request);
    // The path is handed on inside the modal run, before exec returns.
    QObject::connect(dialog.get(), &QFileDialog::fileSelected, dialog.get(),
                     [&onSelected](const QString& path) { onSelected(path); });
    // The lambda holds onSelected by reference; the dialog and its connection are destroyed when
    // this function returns, so it is never called afterwards.
    return dialog->exec() == QDialog::Accepted;
}

void ActionModel::configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setAcceptMode(request.acceptMode);
    dialog.setFileMode(request.fileMode);
    if (!request.selectedFile.isEmpty())
        dialog.selectFile(request.selectedFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilter(platformNameFilter(request.nameFilter));
}

QString ActionModel::platformNameFilter(const QString& filter)
{
#ifdef Q_OS_WIN
    return filter;
#else
    QString result = filter;
    // Example: "Any file (*.*)" becomes "Any file (*)".
    result.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
    return result;
#endif
}

QString ActionModel::withDefaultSuffix(const QString& path, const QString& defaultSuffix)
{
    // An empty path (nothing chosen) or no suffix to add returns the path unchanged.
    if (path.isEmpty() || defaultSuffix.isEmpty())
        return path;
    // Any existing suffix wins: "clip.mp4" stays as it is, so a session saved under that name
    // keeps ".mp4".
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    QString suffix = defaultSuffix;
    // The suffix is stored with its dot, so ".holvik" is trimmed to "holvik" before joining.
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    // Example: "case." becomes "case.holvik", not "case..holvik"; "case" becomes "case.holvik".
    if (path.endsWith(QLatin1Char('.')))
        return path + suffix;
    return path + QLatin1Char('.') + suffix;
}

#include "moc_actionmodel.cpp"
