/*
 * Builds a page that shows only a centred "Hex" label and shares ownership of the main context for
 * as long as it exists.
 */
#include "hex/ui/hexview.h"

#include "context/mainctx.h"

#include <QLabel>
#include <QVBoxLayout>

HexView::HexView(std::shared_ptr<MainCtx> ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(std::move(ctx))
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Hex"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

HexView::~HexView() = default;
