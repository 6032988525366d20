#pragma once

#include "context/toolboxid.h"

#include <QObject>
#include <QString>

#include <gsl/pointers>

class MainCtx;
class ToolBox;

// The factory of the side panel's toolboxes. Its ids travel with ActionModel::showToolbox;
// the main window asks it for the toolbox of an id and for its title. GUI thread only.
class ActionToolbox : public QObject
{
    Q_OBJECT
public:
    using ToolboxId = Toolboxes::ToolboxId;
    using enum Toolboxes::ToolboxId;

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
