/*
 * Checks the choice in accept before letting the dialog close. The default suffix is added to a
 * bare name, a choice naming the protected media file is refused, and an existing file is replaced
 * only after a Yes. A refusal keeps an own-widget dialog open for another choice but rejects a
 * platform dialog.
 */
#include "widgets/savefiledialog.h"

#include "base/samefile.h"
#include "widgets/savedialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMessageBox>

SaveFileDialog::SaveFileDialog(ProtectedFile protectedFile, QWidget* parent)
    : QFileDialog(parent)
    , m_protectedFile(std::move(protectedFile))
{
    setAcceptMode(QFileDialog::AcceptSave);
    // The question is asked here, after the media file has been refused.
    setOption(QFileDialog::DontConfirmOverwrite);
}

QString SaveFileDialog::chosenFile() const
{
    const QStringList files = selectedFiles();
    QString file = files.value(0);
    QString suffix = defaultSuffix();
    // A suffix given as ".csv" is treated as "csv", so the name never gets two dots.
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    // Example: "report" with suffix "txt" becomes "report.txt", while "report.csv" and a directory
    // stay as they are.
    if (!file.isEmpty() && !suffix.isEmpty() && QFileInfo(file).suffix().isEmpty() && !QFileInfo(file).isDir())
        file += QLatin1Char('.') + suffix;
    return file;
}

bool SaveFileDialog::showsOwnWidgets() const
{
    return findChild<QDialogButtonBox*>() != nullptr;
}

void SaveFileDialog::accept()
{
    const QString file = chosenFile();
    const QString media = m_protectedFile ? m_protectedFile() : QString();
    // A platform dialog is gone once it accepts: a refusal then ends the run instead of
    // leaving a hidden dialog waiting.
    const auto stay = [this] {
        if (!showsOwnWidgets())
            reject();
    };
    if (!file.isEmpty() && isSameFile(file, media)) {
        QMessageBox::warning(this, windowTitle(), mediaFileRefusal(file));
        return stay();
    }
    const QFileInfo target(file);
    if (fileMode() != QFileDialog::Directory && target.exists() && !target.isDir()) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            this, windowTitle(), tr("%1 already exists.\nDo you want to replace it?").arg(target.fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return stay();
    }
    QFileDialog::accept();
}
