/*
 * Builds the GOP page as a centred "GOP" label and keeps the model pointer it is given.
 */
#include "analysis/ui/gopanalysisview.h"

#include "analysis/gopanalysis.h"

#include <QLabel>
#include <QVBoxLayout>

GopAnalysisView::GopAnalysisView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("GOP"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

GopAnalysisView::~GopAnalysisView() = default;

void GopAnalysisView::setModel(GopAnalysis* model)
{
    // Stores the pointer without taking ownership.
    m_model = model;
}
