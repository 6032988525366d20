#pragma once

#include "context/actionmodel.h"
#include "filters/imagefilter.h"
#include "widgets/sectiontreeview.h"

// The tree of commands and filters above the filter history: the menu model's categories are
// the sections, its action and filter entries the items. A click on an action runs it, a
// click on a filter asks for it to be added to the chain, a click on a category opens it; at
// most one category is open at a time. GUI thread only.
class MenuTreeView : public SectionTreeView
{
    Q_OBJECT
public:
    explicit MenuTreeView(QWidget* parent = nullptr);
    ~MenuTreeView() override;

    // Tall enough for every category with the longest one open: whichever the user opens, its
    // entries are reachable without scrolling.
    QSize minimumSizeHint() const override;

signals:
    void runAction(ActionModel::ActionId actionId);
    void addFilter(ImageFilter::ImageFilterId filterId);

private:
    void onClicked(const QModelIndex& index);
    void collapseOtherSections(const QModelIndex& index);
};
