#pragma once

#include "context/toolboxid.h"
#include "filters/imagefilter.h"

#include <QFileDialog>
#include <QObject>
#include <QString>

#include <functional>

#include <gsl/pointers>

class MainCtx;

// What one file dialog is asked for. The name filter is the full ";;"-separated string, the
// first filter selected; the default suffix is given with its dot, as the dialog takes it.
struct FileDialogRequest {
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QString selectedFile;
    QString defaultSuffix;
    QString nameFilter;
    // A save dialog refuses this file (the media under examination) before it would ask
    // whether to replace it.
    QString protectedFile;
};

// Runs a file dialog for a request: calls onSelected with the chosen path while the dialog
// is still up and answers whether the dialog was accepted. The default runs a modal
// QFileDialog; tests put in one that answers at once, so no modal dialog ever opens.
using FileChooser = std::function<bool(const FileDialogRequest& request, const std::function<void(const QString&)>& onSelected)>;

// The program's command hub: the command and page ids, the open and save dialogs for media
// and session files, and the signals through which anything asks the main window for a
// toolbox, a page or a filter's editor. GUI thread only; holds nothing but the context.
class ActionModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MainCtx* mainctx READ mainctx CONSTANT)

public:
    enum ActionId { OpenVideo = 0, OpenSession, SaveSession, OverwriteSession, ExportFrame, ExportVideo, ConvertVideo, Quit };
    Q_ENUM(ActionId)
    enum TabId { TabPlayer = 0, TabMetadata, TabFrameAnalysis, TabGOP, TabHex, TabWheelPointSpeed, TabStreamSelect };
    Q_ENUM(TabId)

    explicit ActionModel(gsl::not_null<MainCtx*> mainctx, QObject* parent = nullptr);
    ~ActionModel() override;

    MainCtx* mainctx() const { return m_mainctx; }

    // An empty chooser restores the modal QFileDialog.
    void setFileChooser(FileChooser chooser);

    bool trigger(ActionId id);
    bool openVideoDialog();
    bool openSessionDialog();
    bool openVideoOrSessionDialog();
    bool saveSessionAs();
    bool overwriteSession();
    bool exportFrame();
    bool exportVideo();
    bool convertVideo();
    void closeMedia();

    // The modal QFileDialog behind the default chooser.
    static bool runFileDialog(const FileDialogRequest& request, const std::function<void(const QString&)>& onSelected);
    // Sets a dialog up for a request (accept and file mode, preselection, default suffix,
    // name filters in the platform's form); shows nothing.
    static void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);
    // The name filter as this platform's dialog needs it: "*.*" means every file on Windows,
    // but only names with a dot elsewhere, so there it becomes "*".
    static QString platformNameFilter(const QString& filter);
    // The path with the default suffix appended when its file name has no suffix, as the
    // dialog does for a typed name; platform dialogs that skip this still save a session file.
    static QString withDefaultSuffix(const QString& path, const QString& defaultSuffix);

signals:
    void showToolbox(Toolboxes::ToolboxId id);
    void showTab(ActionModel::TabId tab);
    void showFilter(ImageFilter::ImageFilterId filterId);
    void quit();

private:
    bool runDialog(const FileDialogRequest& request, const std::function<void(const QString&)>& onSelected);
    FileDialogRequest saveRequest(bool preselectSession) const;

    MainCtx* m_mainctx;
    FileChooser m_chooser;
};
