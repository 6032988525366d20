#pragma once

#include "context/actionmodel.h"
#include "context/mainctx.h"
#include "mainwindow/savesessionprompt.h"

#include <QSettings>
#include <QStringList>

#include <memory>
#include <optional>

// A context with no dialogs: the save prompt answers `answer` and records what it was asked;
// the file chooser answers `chosen` (or cancels when it is unset) and counts its calls.
struct QuietContext {
    std::shared_ptr<MainCtx> ctx = std::make_shared<MainCtx>();
    SaveSessionPrompt::Answer answer = SaveSessionPrompt::Cancel;
    QStringList questions;
    QStringList paths;
    std::optional<QString> chosen;
    int chooserCalls = 0;

    QuietContext()
    {
        ctx->settings()->remove(QStringLiteral("MainWindowGeometry"));
        setSaveSessionAsker([this](QWidget*, const QString& question, const QString& path) {
            questions << question;
            paths << path;
            return answer;
        });
        ctx->actionModel()->setFileChooser([this](const FileDialogRequest&, const std::function<void(const QString&)>& onSelected) {
            ++chooserCalls;
            if (!chosen)
                return false;
            onSelected(*chosen);
            return true;
        });
    }
    ~QuietContext() { setSaveSessionAsker({}); }
    QuietContext(const QuietContext&) = delete;
    QuietContext& operator=(const QuietContext&) = delete;
};
