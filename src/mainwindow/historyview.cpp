/*
 * Wraps whatever model it is given in a HistoryProxyModel of its own. It deletes the previous
 * proxy and the old selection model, and reopens the root after each proxy reset. A click writes
 * EditRole, and the Delete key and "Remove node" remove only rows whose UserFilterRole is true.
 * showLoadVideo is stored here and pushed into the current proxy through the showLoadVideoChanged
 * signal.
 */
#include "mainwindow/historyview.h"

#include "mainwindow/filterstackroles.h"
#include "mainwindow/historyproxymodel.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>

class HistoryViewPrivate
{
public:
    // QPointer makes proxy() return null once the proxy has been destroyed.
    QPointer<HistoryProxyModel> proxy;
    // Kept here so that a proxy created later starts with the current value.
    bool showLoadVideo = false;
};

HistoryView::HistoryView(QWidget* parent)
    : SectionTreeView(parent)
    , d(std::make_unique<HistoryViewPrivate>())
{
    // For a filter row, the source decides what writing true means; for "Load Video", the write
    // toggles its check.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (model())
            model()->setData(index, true, filterstackroles::EditRole);
    });
}

HistoryView::~HistoryView() = default;

HistoryProxyModel* HistoryView::proxy() const
{
    return d->proxy;
}

void HistoryView::setModel(QAbstractItemModel* model)
{
    HistoryProxyModel* previous = d->proxy;
    QItemSelectionModel* previousSelection = selectionModel();
    HistoryProxyModel* proxy = nullptr;
    if (model) {
        proxy = new HistoryProxyModel(this);
        proxy->setSourceModel(model);
        // A changed row is repainted at once.
        connect(proxy, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
        // A reset collapses the tree; the root opens again once the reset is through.
        connect(
            proxy, &QAbstractItemModel::modelReset, this,
            [this, proxy] {
                const QModelIndex root = proxy->index(0, 0);
                if (root.isValid())
                    expand(root);
            },
            Qt::QueuedConnection);
        connect(proxy, &HistoryProxyModel::unloadVideo, this, &HistoryView::unloadVideo);
        connect(this, &HistoryView::showLoadVideoChanged, proxy, &HistoryProxyModel::setShowLoadVideo);
        proxy->setShowLoadVideo(d->showLoadVideo);
    }
    d->proxy = proxy;
    // The new proxy is installed before the old one is deleted, so the view never points at a
    // deleted model.
    SectionTreeView::setModel(proxy);
    // The view leaves the old model's selection model to its owner.
    if (previousSelection && previousSelection != selectionModel())
        previousSelection->deleteLater();
    delete previous;
    expandAll();
}

bool HistoryView::showLoadVideo() const
{
    return d->showLoadVideo;
}

void HistoryView::setShowLoadVideo(bool show)
{
    if (d->showLoadVideo == show)
        return;
    d->showLoadVideo = show;
    emit showLoadVideoChanged(show);
}

void HistoryView::keyPressEvent(QKeyEvent* event)
{
    // Only a focused view removes rows.
    if (event->matches(QKeySequence::Delete) && hasFocus()) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && model() && current.data(filterstackroles::UserFilterRole).toBool()) {
            // Removal goes through the proxy, which either removes the source row or emits
            // unloadVideo.
            model()->removeRow(current.row(), current.parent());
            event->accept();
        }
    }
    // The base class still receives the key, accepted or not.
    SectionTreeView::keyPressEvent(event);
}

void HistoryView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !model() || !index.data(filterstackroles::UserFilterRole).toBool())
        return;
    auto* menu = new QMenu(this);
    // The menu frees itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Held as a persistent index: when the history is rebuilt while the menu is open, the row
    // may show another filter by then, and nothing is removed.
    const QPersistentModelIndex target(index);
    QPointer<QAbstractItemModel> targetModel(model());
    connect(menu->addAction(tr("Remove node")), &QAction::triggered, this, [target, targetModel] {
        // Nothing is removed if the model was replaced or the row vanished while the menu was
        // open.
        if (targetModel && target.isValid() && target.model() == targetModel)
            targetModel->removeRow(target.row(), target.parent());
    });
    menu->popup(event->globalPos());
}
