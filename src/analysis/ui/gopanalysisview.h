#pragma once

#include <QPointer>
#include <QWidget>

#include "analysis/gopanalysis.h"

// Stand-in for the GOP page until the GOP view exists: it keeps the analysis it was given.
class GopAnalysisView : public QWidget
{
    Q_OBJECT
public:
    explicit GopAnalysisView(QWidget* parent = nullptr);
    ~GopAnalysisView() override;

    GopAnalysis* model() const { return m_model; }
    void setModel(GopAnalysis* model);

private:
    QPointer<GopAnalysis> m_model;
};
