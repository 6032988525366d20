#pragma once

#include "base/asyncmodel.h"
#include "widgets/savedialog.h"

#include <QFileDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AsyncModelFileSaverPrivate;

// Asks where a background export goes, shows the "Exporting" overlay while its job runs, lets
// the user cancel the job by closing the overlay, and reports the end with the chosen file.
// A view sets it up once (window, model, dialog settings), starts its job from fileSelected
// and writes or announces the result from saveFile / saveFailed. The view keeps the model
// alive while the saver may use it. GUI thread only.
//
// The open media file is never an output: a choice that names it (by path, link or inode) is
// answered with fileRefused and nothing starts.
class AsyncModelFileSaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QWidget* window READ window WRITE setWindow NOTIFY windowChanged)
public:
    // Runs the configured dialog and answers its result code; it emits the dialog's
    // fileSelected for the chosen path before it returns. The default execs the dialog
    // modally; tests put in one that answers at once, so no modal dialog ever opens.
    using DialogRunner = SaveDialogRunner;
    // The path of the media file under examination, asked for when a file is chosen (empty
    // when nothing is open).
    using ProtectedFile = std::function<QString()>;

    explicit AsyncModelFileSaver(QObject* parent = nullptr);
    ~AsyncModelFileSaver() override;

    void setModel(AsyncModel* model);
    AsyncModel* model() const;

    QWidget* window() const;
    void setWindow(QWidget* window);

    void setNameFilter(const QString& filter);
    void setDefaultSuffix(const QString& suffix);
    void setFileMode(QFileDialog::FileMode mode);
    void setDefaultFileName(const QString& name);
    void setDialogRunner(DialogRunner runner);
    void setProtectedFile(ProtectedFile file);
    // When set, closing the "Exporting" overlay also forgets the chosen file: nothing is
    // written for it later, whatever state the cancelled model reaches next.
    void setAbandonOnCancel(bool abandon);

    // Runs the file dialog; returns when it is closed.
    void exec();

    // The file of the export in progress; empty while none is pending.
    QString selectedFile() const;

signals:
    void windowChanged(QWidget* window);
    void fileSelected(const QString& file);
    void saveFile(const QString& file, AsyncModel* model);
    void saveFailed(const QString& file, AsyncModel* model);
    void fileRefused(const QString& file, const QString& message);

private:
    void onFileChosen(const QString& file);
    void onStateChanged(AsyncModel::State state);

    std::unique_ptr<AsyncModelFileSaverPrivate> d;
};
