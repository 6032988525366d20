#pragma once

// Placeholders for the widgets the main window hosts that are built elsewhere: the video
// view, the control bar, the menu tree, the filter history and the side-toolbox factory.
// Each has the constructor and the members the window uses of the real class, so the window
// is written against that interface; mainwindowprivate.h maps the real names onto them in
// one block, which goes when the real classes arrive.

#include "core/actionmodel.h"
#include "core/actiontoolbox.h"

#include <QLabel>
#include <QWidget>

class FilterStack;
class MainCtx;
class Player;
class QAbstractItemModel;
class Renderer;
class ToolBox;

// A page or panel that only names what will be there.
class HostedPlaceholder : public QWidget
{
    Q_OBJECT
public:
    HostedPlaceholder(const QString& text, QWidget* parent);
};

class PlayerControlbarPlaceholder : public HostedPlaceholder
{
    Q_OBJECT
public:
    explicit PlayerControlbarPlaceholder(Player* player, QWidget* parent = nullptr);
};

