#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>

// A Save-As dialog that never offers to replace the media file under examination: a choice
// that names it (by path, link or inode) is refused with a message before anything else, and
// only a file that may be replaced brings the question whether to replace it. GUI thread only.
class SaveFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    // The media file's path, asked for when a file is chosen (empty: nothing is open).
    using ProtectedFile = std::function<QString()>;

    explicit SaveFileDialog(ProtectedFile protectedFile, QWidget* parent = nullptr);

    // The file the dialog would hand back for its current choice, with the default suffix.
    QString chosenFile() const;

public slots:
    void accept() override;

private:
    // Whether the dialog's own widgets are shown; a platform dialog has closed already when
    // it accepts.
    bool showsOwnWidgets() const;

    ProtectedFile m_protectedFile;
};
