#pragma once

#include "export/videoexporter.h"
#include "widgets/toolbox.h"

#include <gsl/pointers>

#include <memory>

class AsyncModelFileSaver;
class ExportVideoToolboxPrivate;
class MainCtx;

// The side-panel toolbox that exports the player's frame range, with the filter chain
// applied, as a video file: it holds the quality (and the codec, while there is more than
// one), asks for the destination and starts its exporter on the video track being played;
// the saver shows the progress and lets the user cancel. The settings live as long as the
// toolbox. GUI thread only.
class ExportVideoToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit ExportVideoToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    ~ExportVideoToolbox() override;

    // The destination dialog and progress overlay, and the job (tests answer the dialog).
    AsyncModelFileSaver* saver() const;
    VideoExporter* exporter() const;

private:
    std::unique_ptr<ExportVideoToolboxPrivate> d;
};
