#pragma once

#include "analysis/gopanalysis.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QFileDialog;
class QHideEvent;
class QShowEvent;
class GopAnalysisViewPrivate;

// The "GOP" page: the summary (M, N, fixed GOP), the frame counts by picture type and the list
// of GOPs of the video track, with the report's export. Being shown starts or resumes the
// per-frame analysis the GOPs come from, being hidden suspends it; while it runs and the page
// is shown, a progress overlay offers to cancel it.
//
// GUI thread only. The model is not owned; the page never stops an analysis it leaves running.
class GopAnalysisView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(GopAnalysis* model READ model WRITE setModel NOTIFY modelChanged)

public:
    // Runs the export's file dialog and answers its result code; the dialog emits
    // fileSelected for an accepted choice. The default execs it modally; tests answer at once.
    using DialogRunner = std::function<int(QFileDialog& dialog)>;

    explicit GopAnalysisView(QWidget* parent = nullptr);
    ~GopAnalysisView() override;

    GopAnalysis* model() const;
    void setModel(GopAnalysis* model);

    void setDialogRunner(DialogRunner runner);

signals:
    void modelChanged(GopAnalysis* model);
    // A report that was refused or could not be written, for the user.
    void userWarning(const QString& message, const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<GopAnalysisViewPrivate> d;
};
