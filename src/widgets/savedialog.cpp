/*
 * Configures a SaveFileDialog that guards mediaFile, runs it through the runner or modally, and
 * collects the path from fileSelected. A run that ends without that signal leaves the result
 * empty.
 */
#include "widgets/savedialog.h"

#include "widgets/savefiledialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

QString askSaveFileName(const SaveDialogRunner& runner, const QString& nameFilter, const QString& defaultSuffix,
                        const QString& fileName, const QString& mediaFile)
{
    SaveFileDialog dialog([mediaFile] { return mediaFile; });
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(fileName);
    dialog.setModal(true);
    QString chosen;
    // The dialog lives on the stack until the return, so capturing chosen by reference holds for
    // the connection's whole life.
    QObject::connect(&dialog, &QFileDialog::fileSelected, &dialog, [&chosen](const QString& path) { chosen = path; });
    if (runner)
        runner(dialog);
    else
        dialog.exec();
    return chosen;
}

QString mediaFileRefusal(const QString& path)
{
    return QCoreApplication::translate("SaveDialog",
                                       "%1 is the media file under examination and is never written. Choose another file.")
        .arg(QDir::toNativeSeparators(path));
}
