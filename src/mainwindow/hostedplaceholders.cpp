#include "mainwindow/hostedplaceholders.h"

#include "export/exportframetoolbox.h"
#include "export/exportvideotoolbox.h"
#include "export/videoconverttoolbox.h"
#include "widgets/toolbox.h"

#include <QVBoxLayout>

HostedPlaceholder::HostedPlaceholder(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

PlayerRendererPlaceholder::PlayerRendererPlaceholder(MainCtx*, QWidget* parent)
    : HostedPlaceholder(QString(), parent)
{
}

PlayerControlbarPlaceholder::PlayerControlbarPlaceholder(Player*, QWidget* parent)
    : HostedPlaceholder(QString(), parent)
{
    setFixedHeight(48);
}

MenuTreeViewPlaceholder::MenuTreeViewPlaceholder(QWidget* parent)
    : HostedPlaceholder(QString(), parent)
{
}

HistoryViewPlaceholder::HistoryViewPlaceholder(FilterStack*, QWidget* parent)
    : HostedPlaceholder(QString(), parent)
{
}

ToolBox* ActionToolboxPlaceholder::create(ActionToolbox::ToolboxId id) const
{
    switch (id) {
    case ActionToolbox::ExportFrame:
        return new ExportFrameToolbox(m_ctx, nullptr);
    case ActionToolbox::ExportVideo:
        return new ExportVideoToolbox(m_ctx, nullptr);
    case ActionToolbox::ConvertVideo:
        return new VideoConvertToolbox(m_ctx, nullptr);
    case ActionToolbox::Configuration:
    case ActionToolbox::Hotkeys:
    case ActionToolbox::About:
        return new ToolBox(nullptr);
    }
    return nullptr;
}

QString ActionToolboxPlaceholder::title(ActionToolbox::ToolboxId id)
{
    switch (id) {
    case ActionToolbox::ExportFrame:
        return QObject::tr("Export Frame");
    case ActionToolbox::ExportVideo:
        return QObject::tr("Export Video");
    case ActionToolbox::ConvertVideo:
        return QObject::tr("Convert Video");
    case ActionToolbox::Configuration:
        return QObject::tr("Settings");
    case ActionToolbox::Hotkeys:
        return QObject::tr("Hotkeys");
    case ActionToolbox::About:
        return QObject::tr("About");
    }
    return {};
}
