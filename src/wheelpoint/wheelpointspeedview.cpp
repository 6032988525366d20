#include "wheelpoint/wheelpointspeedview.h"

#include "filters/wheelpointspeedmodel.h"

#include <QLabel>
#include <QVBoxLayout>

WheelPointSpeedView::WheelPointSpeedView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Speed"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

WheelPointSpeedView::~WheelPointSpeedView() = default;

void WheelPointSpeedView::setModel(std::shared_ptr<WheelPointSpeedModel> model)
{
    m_model = std::move(model);
}
