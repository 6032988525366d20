/*
 * Shows the given path in a centred label, or "No media loaded" when the path is empty.
 */
#include "analysis/ui/metadataview.h"

#include <QLabel>
#include <QVBoxLayout>

MetadataView::MetadataView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(tr("No media loaded"), this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
}

MetadataView::~MetadataView() = default;

void MetadataView::setUrl(const QString& url)
{
    // An unchanged path leaves the label as it is.
    if (m_url == url)
        return;
    m_url = url;
    m_label->setText(url.isEmpty() ? tr("No media loaded") : url);
}
