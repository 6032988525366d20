#pragma once

#include "widgets/sectiontreeview.h"

#include <memory>

class HistoryProxyModel;
class HistoryViewPrivate;

// The filter history below the menu tree: the filter chain, newest first, under "History",
// with "Load Video" last while a video is open. Clicking a filter makes it the edited one;
// "Remove node" in the context menu or the Delete key removes a filter from the chain, or,
// on "Load Video", asks the owner to unload the video. Whatever model it is given it wraps
// in a HistoryProxyModel of its own. GUI thread only.
class HistoryView : public SectionTreeView
{
    Q_OBJECT
    Q_PROPERTY(bool showLoadVideo READ showLoadVideo WRITE setShowLoadVideo NOTIFY showLoadVideoChanged)
public:
    explicit HistoryView(QWidget* parent = nullptr);
    ~HistoryView() override;

    void setModel(QAbstractItemModel* model) override;
    HistoryProxyModel* proxy() const;

    bool showLoadVideo() const;
    void setShowLoadVideo(bool show);

signals:
    void showLoadVideoChanged(bool show);
    void unloadVideo();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::unique_ptr<HistoryViewPrivate> d;
};
