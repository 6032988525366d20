#pragma once

#include "widgets/toolbox.h"

#include <QString>
#include <QStringList>

#include <gsl/pointers>

#include <functional>
#include <memory>

class AsyncModelFileSaver;
class ExportFrameFilter;
class ExportFrameToolboxPrivate;
class FrameExporter;
class MainCtx;

// The side-panel toolbox that exports decoded frames of the open video, filtered, as image
// files: one frame to a file, a frame range or every frame into a folder. Its settings live in
// an export-frame filter of the chain, so session files keep them; it is at the same time that
// filter's editor. It checks the settings, asks for the destination and starts the exporter;
// the saver shows the progress and lets the user cancel.
//
// GUI thread only.
class ExportFrameToolbox : public ToolBox
{
    Q_OBJECT

public:
    // Asked before an export into a folder replaces image files already there: the folder
    // and the names it would replace; true replaces them.
    using OverwriteAsker = std::function<bool(const QString& directory, const QStringList& existing)>;

    // Edits the chain's export-frame filter, adding one for the frame on screen when the
    // chain has none.
    explicit ExportFrameToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    // Edits this filter; it must carry a context.
    explicit ExportFrameToolbox(ExportFrameFilter* filter, QWidget* parent = nullptr);
    ~ExportFrameToolbox() override;

    // The destination dialog and progress overlay, and the job (tests answer the dialog).
    AsyncModelFileSaver* saver() const;
    FrameExporter* exporter() const;
    // Replaces the question box (tests).
    void setOverwriteAsker(OverwriteAsker asker);

private:
    friend class ExportFrameToolboxPrivate;
    std::unique_ptr<ExportFrameToolboxPrivate> d;
};

// The first export-frame filter of the context's chain; else a new one whose first and last
// frame are the frame on screen, added to the chain (a filter the chain refuses is returned
// all the same, kept alive by its caller alone).
std::shared_ptr<ExportFrameFilter> findOrAddExportFrameFilter(gsl::not_null<MainCtx*> mainCtx);
