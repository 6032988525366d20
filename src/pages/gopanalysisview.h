#pragma once

#include "widgets/savedialog.h"
#include "analysis/gopanalysis.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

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
    using DialogRunner = SaveDialogRunner;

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
