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

class PlayerRendererPlaceholder : public HostedPlaceholder
{
    Q_OBJECT
public:
    explicit PlayerRendererPlaceholder(MainCtx* ctx, QWidget* parent = nullptr);
    void setPlayer(Player* player) { m_player = player; }
    Player* player() const { return m_player; }
    // What filter editors receive as their video view: none until the real view exists.
    Renderer* asRenderer() { return nullptr; }

private:
    Player* m_player = nullptr;
};

class PlayerControlbarPlaceholder : public HostedPlaceholder
{
    Q_OBJECT
public:
    explicit PlayerControlbarPlaceholder(Player* player, QWidget* parent = nullptr);
};

class MenuTreeViewPlaceholder : public HostedPlaceholder
{
    Q_OBJECT
public:
    explicit MenuTreeViewPlaceholder(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) { m_model = model; }
    QAbstractItemModel* model() const { return m_model; }
    void clearCurrent() { ++clearCount; }
    int clearCount = 0;

signals:
    void runAction(ActionModel::ActionId id);
    void addFilter(int filterId);

private:
    QAbstractItemModel* m_model = nullptr;
};

class HistoryViewPlaceholder : public HostedPlaceholder
{
    Q_OBJECT
    Q_PROPERTY(bool showLoadVideo READ showLoadVideo WRITE setShowLoadVideo)
public:
    explicit HistoryViewPlaceholder(FilterStack* stack, QWidget* parent = nullptr);
    bool showLoadVideo() const { return m_showLoadVideo; }
    void setShowLoadVideo(bool show) { m_showLoadVideo = show; }
    void clearCurrent() { ++clearCount; }
    int clearCount = 0;

signals:
    void unloadVideo();

private:
    bool m_showLoadVideo = false;
};

// The side-toolbox factory: held by value, made with the context.
class ActionToolboxPlaceholder
{
public:
    explicit ActionToolboxPlaceholder(MainCtx* ctx)
        : m_ctx(ctx)
    {
    }
    ToolBox* create(ActionToolbox::ToolboxId id) const;
    static QString title(ActionToolbox::ToolboxId id);

private:
    MainCtx* m_ctx;
};
