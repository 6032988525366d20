#pragma once

#include <QObject>
#include <QString>

#include <gsl/pointers>

class MainCtx;
class ToolBox;

// The factory of the side panel's toolboxes. Its ids travel with ActionModel::showToolbox;
// the main window asks it for the toolbox of an id and for its title. GUI thread only.
//
// create() makes widgets of the layers above the core (the home toolboxes and the export
// toolboxes), so it is defined with them in the main window's library; everything else of the
// class lives here, beside the action model that names the ids.
class ActionToolbox : public QObject
{
    Q_OBJECT
public:
    enum ToolboxId { ExportFrame = 0, ExportVideo = 1, ConvertVideo = 2, Configuration = 3, Hotkeys = 4, About = 5 };
    Q_ENUM(ToolboxId)

    explicit ActionToolbox(gsl::not_null<MainCtx*> mainctx, QObject* parent = nullptr);
    ~ActionToolbox() override;

    MainCtx* mainctx() const { return m_mainctx; }

    // A new toolbox without parent for one of the six ids; the caller owns it.
    ToolBox* create(ToolboxId id) const;
    // The title the main window gives that toolbox.
    QString title(ToolboxId id) const;

private:
    MainCtx* m_mainctx;
};
