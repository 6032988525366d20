#pragma once

#include "widgets/savedialog.h"
#include <QWidget>

#include <functional>
#include <memory>

class InnerProgressDialog;
class MediaPacketModel;
class PacketAnalysisViewPrivate;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;

// The "Frame Analysis" page: the per-frame table of the video or the audio track of the open
// file, and its export as CSV. The page drives the shown model's analysis: it starts (or
// resumes) it while the page is shown and suspends it when the page is hidden or the other
// track is chosen. While the analysis runs with the page shown, a progress overlay lies over
// the table; closing it cancels the analysis. GUI thread only.
class PacketAnalysisView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(MediaPacketModel* videoModel READ videoModel WRITE setVideoModel NOTIFY videoModelChanged)
    Q_PROPERTY(MediaPacketModel* audioModel READ audioModel WRITE setAudioModel NOTIFY audioModelChanged)
public:
    using DialogRunner = SaveDialogRunner;

    explicit PacketAnalysisView(QWidget* parent = nullptr);
    ~PacketAnalysisView() override;

    MediaPacketModel* videoModel() const;
    MediaPacketModel* audioModel() const;
    void setVideoModel(MediaPacketModel* model);
    void setAudioModel(MediaPacketModel* model);

    void setDialogRunner(DialogRunner runner);

    // Tables up to this many cells (rows times columns written) are exported at once; larger
    // ones on a worker thread while the page shows the progress and a Cancel.
    static constexpr qint64 kInlineExportCells = 20000;
    // Another bound, for tests.
    void setInlineExportCells(qint64 cells);
    // Whether an export is being written on the worker.
    bool isExporting() const;

    // The page's parts, for tests.
    QTableView* table() const;
    InnerProgressDialog* progressDialog() const;
    QMenu* columnChooser() const;
    QProgressBar* exportProgress() const;
    QPushButton* exportCancelButton() const;

signals:
    void videoModelChanged(MediaPacketModel* model);
    void audioModelChanged(MediaPacketModel* model);
    // An export that was refused or could not be written, for the user.
    void userWarning(const QString& message, const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<PacketAnalysisViewPrivate> d;
};
