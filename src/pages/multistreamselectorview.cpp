/*
 * Lays out the track picker: a header row with the title and the Load and Cancel buttons, a
 * separator, and a MultistreamListView filling the remaining height. Load reads the list's
 * selection and emits streamSelected with the first selected index's video and audio stream roles.
 * Cancel is forwarded as the cancel signal. setModel passes the model straight to the list.
 */
#include "pages/multistreamselectorview.h"

#include "analysis/trackthumbnailextractor.h"
#include "pages/multistreamlistview.h"
#include "widgets/hzseparator.h"
#include "widgets/labelheader.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

class MultistreamSelectorViewPrivate
{
public:
    explicit MultistreamSelectorViewPrivate(MultistreamSelectorView* owner)
        : q(owner)
    {
    }

    // Announces the selected row's track pair; without a selection nothing happens.
    void load()
    {
        const QItemSelectionModel* selection = list->selectionModel();
        if (!selection)
            return;
        const QModelIndexList indexes = selection->selection().indexes();
        if (indexes.isEmpty())
            return;
        // The list selects whole rows, one at a time, so the first index stands for the row.
        // Unlike the list's double-click, the conversions here are not checked: a missing role
        // yields 0.
        const QModelIndex& first = indexes.first();
        emit q->streamSelected(first.data(TrackThumbnailExtractor::VideoStreamIndexRole).toInt(),
                               first.data(TrackThumbnailExtractor::AudioStreamIndexRole).toInt());
    }

    MultistreamSelectorView* q;
    MultistreamListView* list = nullptr;
};

MultistreamSelectorView::MultistreamSelectorView(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<MultistreamSelectorViewPrivate>(this))
{
    setObjectName(QStringLiteral("MultistreamSelectorView"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    auto* title = new LabelHeader(tr("Multistream Import"), this);
    title->setObjectName(QStringLiteral("multistreamHeader"));
    header->addWidget(title);
    header->addStretch();
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("multistreamButtons"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(16);
    auto* load = new QPushButton(tr("Load"), buttons);
    load->setObjectName(QStringLiteral("multistreamLoad"));
    auto* cancel = new QPushButton(tr("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("multistreamCancel"));
    buttonRow->addWidget(load);
    buttonRow->addWidget(cancel);
    header->addWidget(buttons);
    page->addLayout(header);

    auto* separator = new HzSeparator(this);
    separator->setObjectName(QStringLiteral("multistreamSeparator"));
    page->addWidget(separator);

    // Set before the Load button is connected, so load() always finds the list.
    d->list = new MultistreamListView(this);
    // Stretch 1: the list takes all spare height below the header.
    page->addWidget(d->list, 1);

    connect(load, &QPushButton::clicked, this, [this] { d->load(); });
    // Signal to signal: the page's cancel fires on each Cancel click.
    connect(cancel, &QPushButton::clicked, this, &MultistreamSelectorView::cancel);
}

MultistreamSelectorView::~MultistreamSelectorView() = default;

void MultistreamSelectorView::setModel(QAbstractItemModel* model)
{
    d->list->setModel(model);
}
