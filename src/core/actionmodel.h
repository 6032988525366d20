#pragma once

#include "core/actiontoolbox.h"

#include <QObject>

#include <gsl/pointers>

class MainCtx;

// Stand-in for the command hub: the ids and the signals through which the program asks the
// main window for pages and toolboxes. The dialogs arrive with the named actions.
class ActionModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MainCtx* mainctx READ mainctx CONSTANT)

public:
    enum ActionId { OpenVideo = 0, OpenSession, SaveSession, OverwriteSession, ExportFrame, ExportVideo, ConvertVideo, Quit };
    Q_ENUM(ActionId)
    enum TabId { TabPlayer = 0, TabMetadata, TabFrameAnalysis, TabGOP, TabHex, TabWheelPointSpeed, TabStreamSelect };
    Q_ENUM(TabId)

    explicit ActionModel(gsl::not_null<MainCtx*> mainctx, QObject* parent = nullptr);
    ~ActionModel() override;

    MainCtx* mainctx() const { return m_mainctx; }

    bool trigger(ActionId id);
    void closeMedia();

signals:
    void showToolbox(ActionToolbox::ToolboxId id);
    void showTab(ActionModel::TabId tab);
    void showFilter(int filterId);
    void quit();

private:
    MainCtx* m_mainctx;
};
