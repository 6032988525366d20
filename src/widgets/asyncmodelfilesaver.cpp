#include "widgets/asyncmodelfilesaver.h"

#include "widgets/savedialog.h"
#include "widgets/savefiledialog.h"

#include "base/samefile.h"

#include "widgets/innerprogressdialog.h"
#include "widgets/pintoparent.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <sys/stat.h>

class AsyncModelFileSaverPrivate
{
public:
    // Hides the overlay and lets it go once the event that may be running inside it (its own
    // rejection) has returned.
    void dropOverlay()
    {
        if (!overlay)
            return;
        overlay->hide();
        overlay->deleteLater();
        overlay = nullptr;
    }

    QPointer<InnerProgressDialog> overlay;
    QString selectedFile;
    QPointer<AsyncModel> model;
    QString defaultFileName;
    QString nameFilter;
    QString defaultSuffix;
    int fileMode = QFileDialog::AnyFile;
    QPointer<QWidget> window;
    AsyncModelFileSaver::DialogRunner runner;
    AsyncModelFileSaver::ProtectedFile protectedFile;
    bool abandonOnCancel = false;
};

AsyncModelFileSaver::AsyncModelFileSaver(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<AsyncModelFileSaverPrivate>())
{
}

AsyncModelFileSaver::~AsyncModelFileSaver()
{
    delete d->overlay.data();
}

void AsyncModelFileSaver::setModel(AsyncModel* model)
{
    if (d->model)
        disconnect(d->model, nullptr, this, nullptr);
    d->model = model;
    if (model)
        connect(model, &AsyncModel::stateChanged, this, &AsyncModelFileSaver::onStateChanged);
}

AsyncModel* AsyncModelFileSaver::model() const
{
    return d->model;
}

QWidget* AsyncModelFileSaver::window() const
{
    return d->window;
}

void AsyncModelFileSaver::setWindow(QWidget* window)
{
    if (d->window == window)
        return;
    d->window = window;
    emit windowChanged(window);
}

void AsyncModelFileSaver::setNameFilter(const QString& filter)
{
    d->nameFilter = filter;
}

void AsyncModelFileSaver::setDefaultSuffix(const QString& suffix)
{
    d->defaultSuffix = suffix;
}

void AsyncModelFileSaver::setFileMode(QFileDialog::FileMode mode)
{
    d->fileMode = mode;
}

void AsyncModelFileSaver::setDefaultFileName(const QString& name)
{
    d->defaultFileName = name;
}

void AsyncModelFileSaver::setDialogRunner(DialogRunner runner)
{
    d->runner = std::move(runner);
}

void AsyncModelFileSaver::setProtectedFile(ProtectedFile file)
{
    d->protectedFile = std::move(file);
}

void AsyncModelFileSaver::setAbandonOnCancel(bool abandon)
{
    d->abandonOnCancel = abandon;
}

QString AsyncModelFileSaver::selectedFile() const
{
    return d->selectedFile;
}

void AsyncModelFileSaver::exec()
{
    // Refuses the media file before it would ask whether to replace it.
    SaveFileDialog dialog(d->protectedFile);
    const auto mode = static_cast<QFileDialog::FileMode>(d->fileMode);
    if (mode == QFileDialog::Directory) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    dialog.setFileMode(mode);
    if (!d->nameFilter.isEmpty())
        dialog.setNameFilter(d->nameFilter);
    if (!d->defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(d->defaultSuffix);
    if (!d->defaultFileName.isEmpty())
        dialog.selectFile(d->defaultFileName);
    dialog.setModal(true);
    connect(&dialog, &QFileDialog::fileSelected, this, &AsyncModelFileSaver::onFileChosen);
    if (d->runner)
        d->runner(dialog);
    else
        dialog.exec();
}

void AsyncModelFileSaver::onFileChosen(const QString& chosen)
{
    QString file = chosen;
    // Some platform dialogs hand back a typed name without the suffix they were asked to add.
    if (d->fileMode != QFileDialog::Directory && !d->defaultSuffix.isEmpty() && !file.isEmpty()
        && QFileInfo(file).suffix().isEmpty()) {
        QString suffix = d->defaultSuffix;
        if (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        file += QLatin1Char('.') + suffix;
    }
    const QString media = d->protectedFile ? d->protectedFile() : QString();
    if (isSameFile(file, media)) {
        emit fileRefused(file, mediaFileRefusal(file));
        return;
    }
    // The views start their job here, before the file is stored: the model's move to
    // PROCESSING is then ignored, and the call below opens the overlay for the new state.
    emit fileSelected(file);
    d->selectedFile = file;
    if (d->model)
        onStateChanged(d->model->state());
}

void AsyncModelFileSaver::onStateChanged(AsyncModel::State state)
{
    if (d->selectedFile.isEmpty())
        return;
    AsyncModel* model = d->model;
    switch (state) {
    case AsyncModel::UNINITIALIZED:
    case AsyncModel::PROCESSING: {
        d->dropOverlay();
        QWidget* parent = d->window ? d->window->window() : nullptr;
        auto* overlay = new InnerProgressDialog(parent);
        d->overlay = overlay;
        overlay->setTitle(tr("Exporting"));
        overlay->setClosable(true);
        overlay->adjustSize();
        // Without a window there is nothing to centre on; the dialog then places itself.
        if (parent)
            pinToParent(overlay, PinHCenter, PinVCenter);
        // Connected first, so the file is gone before the model hears of the cancel.
        if (d->abandonOnCancel)
            connect(overlay, &QDialog::rejected, this, [this] {
                d->selectedFile.clear();
                d->dropOverlay();
            });
        if (model) {
            connect(overlay, &QDialog::rejected, model, &AsyncModel::cancel);
            if (model->hasProgress()) {
                connect(model, &AsyncModel::progressChanged, overlay, &InnerProgressDialog::setProgress,
                        Qt::UniqueConnection);
                overlay->setProgress(model->progress());
                connect(model, &AsyncModel::progressMaxChanged, overlay, &InnerProgressDialog::setProgressMax,
                        Qt::UniqueConnection);
                overlay->setProgressMax(model->progressMax());
            }
        }
        overlay->show();
        overlay->raise();
        break;
    }
    case AsyncModel::FAILED: {
        d->dropOverlay();
        // Cleared before the signal, so an export started from its handler keeps its file.
        const QString file = std::exchange(d->selectedFile, QString());
        emit saveFailed(file, model);
        break;
    }
    case AsyncModel::DONE: {
        if (d->overlay && model && model->hasProgress())
            d->overlay->setProgress(d->overlay->progressMax());
        d->dropOverlay();
        const QString file = std::exchange(d->selectedFile, QString());
        emit saveFile(file, model);
        break;
    }
    }
}
